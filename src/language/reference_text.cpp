/*
 * Builds the command reference sheet from fixed blocks of CR LF lines: a header, a block for each
 * connected motor in the order base, arm, claw, and a closing block for loops, timing, tasks,
 * program markers and parameter ranges.
 */
#include "language/reference_text.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace
{

// Closes each motor block and separates the groups of the closing block.
const QString kRule = QStringLiteral("------------------------");

// Every line, the last included, ends with CR LF.
QString Lines(const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + "\r\n"_L1;
    return text;
}

} // namespace

QString ReferenceHeaderText()
{
    return Lines({u"Command List"_s, u"------------"_s});
}

QString ReferenceBaseText()
{
    return Lines({u"Turn Left: BASE;L;msec"_s, u"Turn Right: BASE;R;msec"_s, u"Stop Base: BASE;S"_s,
                  u"Base Power: BASE;P;power"_s, kRule});
}

QString ReferenceArmText()
{
    return Lines({u"Raise Arm: ARM;U;msec"_s, u"Lower Arm: ARM;D;msec"_s, u"Stop Arm: ARM;S"_s,
                  u"Arm Power: ARM;P;power"_s, kRule});
}

QString ReferenceClawText()
{
    return Lines({u"Open Claw: CLAW;O;msec"_s, u"Close Claw: CLAW;C;msec"_s, u"Stop Claw: CLAW;S"_s,
                  u"Claw Power: CLAW;P;power"_s, kRule});
}

QString ReferenceCloserText()
{
    return Lines({
        u"Loop: LOOP;numloops"_s,
        u"End Loop: ENDLOOP"_s,
        u"Note: Loops can be nested, but each must be ended!"_s,
        kRule,
        u"Beep: BEEP"_s,
        u"Wait Time: WAIT;msec"_s,
        u"Power Down: OFF"_s,
        kRule,
        u"Go To Task: GOTO;tasknum"_s,
        kRule,
        u"Start Program: STARTPROG"_s,
        u"End Program: ENDPROG"_s,
        kRule,
        u"': Denotes a remark line"_s,
        QString(),
        // The ranges the checker accepts: 0 keeps a motor running, but WAIT and LOOP refuse it.
        u"msec - 10's of milliseconds (100 equals one second)"_s,
        u"       moves: 0 thru 32767 (0 runs until stopped)"_s,
        u"       WAIT: 1 thru 32767"_s,
        u"power - power of motor (0 thru 7)"_s,
        u"tasknum - task number (1 thru 9)"_s,
        u"numloops - number of times to loop (1 thru 32767)"_s,
    });
}

QString BuildReferenceText(const MotorWiring &wiring)
{
    QString text = ReferenceHeaderText();
    // A motor whose output is "X" is not connected, so its commands are left off the sheet; with
    // all three set to "X" only the header and the closer remain.
    if (wiring.BaseMotor != "X"_L1)
        text += ReferenceBaseText();
    if (wiring.ArmMotor != "X"_L1)
        text += ReferenceArmText();
    if (wiring.ClawMotor != "X"_L1)
        text += ReferenceClawText();
    // The closer always comes last, whatever the wiring.
    return text + ReferenceCloserText();
}
