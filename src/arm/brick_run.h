// What a virtual RCX run did, as its trace tells it: every change of the three outputs and
// every system sound, with the brick's time. Read from `rcxsim --trace` files or fed line by
// line from a brick running in this process; the arm model and the timeline read it.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <array>
#include <vector>

namespace arm
{

constexpr int kOutputs = 3; // A, B, C

// Off is the brake; Float lets the motor coast.
enum class Drive : quint8 { Off, On, Float };

struct OutputState {
    Drive drive = Drive::Float;
    bool forward = true;
    quint8 power = 7; // 0-7
    friend bool operator==(const OutputState &, const OutputState &) = default;
};

struct OutputChange {
    qint64 ms;
    OutputState state;
};

struct SoundMark {
    qint64 ms;
    quint8 sound; // 0-5
};

// "on fwd 7", "float rev 3", as the trace spells a state.
QString StateText(const OutputState &state);

struct BrickRun {
    // Per output, in time order; before its first change an output floats forward at 7.
    std::array<std::vector<OutputChange>, kOutputs> outputs;
    std::vector<SoundMark> sounds;
    qint64 endMs = 0; // the latest time the trace has reached

    // The output's state at `ms` (the last change at or before it).
    OutputState stateAt(int output, qint64 ms) const;
    qint64 changeCount() const;
};

// Reads trace lines into a run, also in pieces as a file grows: a line is taken only once
// its newline has arrived. Lines of kinds the viewer does not draw (tasks) are skipped.
class TraceReader
{
  public:
    // Parses the complete lines in `bytes` (after any piece held back from the last call).
    // On a malformed line stops and returns false with `error` set to a one-line reason.
    bool feed(QByteArrayView bytes, BrickRun &run, QString *error);
    // Takes a last line that has no newline; false when it is malformed.
    bool finish(BrickRun &run, QString *error);
    // Parses one line without its newline.
    bool feedLine(QByteArrayView line, BrickRun &run, QString *error);
    void reset();

  private:
    QByteArray m_partial;
    qint64 m_line = 0;
};

// Far more than hours of a run write; keeps a stray huge file from exhausting memory.
constexpr qint64 kMaxTraceBytes = 256 * 1024 * 1024;

// Reads a whole trace file; false with `error` set (naming the file) when it cannot be read
// or holds a malformed line.
bool ReadTraceFile(const QString &path, BrickRun &run, QString *error);

} // namespace arm
