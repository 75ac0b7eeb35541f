// How the checker and the compiler read a task's text: upper-casing that keeps every
// position, the line reading rule (lines end at CR; the character after a CR is skipped),
// the strict parameter form, progress texts and the three motors' command forms.
#pragma once

#include "language/motor_wiring.h"

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// Upper case per character, so the text keeps its length and every line its columns
// (a character whose upper case would take more room, such as "ß", stays as it is).
QString UpperCaseProgramText(const QString &text);
void UpperCaseProgramTextInPlace(QString &text);

// Number of lines: one more than the number of CR characters.
int CountLines(QStringView text);

// Reads a task's lines one after the other without copying the text.
class LineReader
{
  public:
    explicit LineReader(QStringView text) : m_text(text) {}
    // The next line; past the end of the text every line is empty.
    QStringView next();

  private:
    QStringView m_text;
    qsizetype m_pos = 0;
};

// A parameter in plain decimal that survives a 16-bit round trip: an optional "-", digits
// without leading zeros (so "-0" fails), value -32768..32767. Empty when malformed.
std::optional<int> ReadParameter(QStringView text);

// k / n * 100 rounded to the nearest integer, a half to the even neighbour.
int ProgressPercent(int k, int n);
// "<verb> line k of n (p% done) of task s", e.g. verb "Checking".
QString ProgressText(const QString &verb, int k, int n, int slot);
// A count with its noun in the number it needs: "1 second", "0 seconds", "-1 seconds".
QString CountedText(qint64 count, QStringView one, QStringView many);
// A download's estimate: "1 second remaining", "3 seconds remaining".
QString SecondsRemaining(qint64 seconds);

// The commands of one motor: two timed moves, power and stop, and its wiring.
struct MotorForms {
    QStringView keyword;     // "ARM"
    QStringView forwardMove; // "ARM;U;": set forward direction unless inverted
    QStringView reverseMove; // "ARM;D;": set reverse direction unless inverted
    QStringView power;       // "ARM;P;"
    QStringView stop;        // "ARM;S"
    QString MotorWiring::*motor;
    bool MotorWiring::*inverted;
};

// Arm, base and claw, in the order the checker and the compiler test them.
extern const std::array<MotorForms, 3> kMotorForms;
