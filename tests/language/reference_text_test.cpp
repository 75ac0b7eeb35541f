/*
 * Tests the command reference sheet built from the motor wiring. The sheet has two header lines,
 * one five-line section for each connected motor in base, arm, claw order, then 21 lines common to
 * every wiring. The lines are joined by CR LF, and the text ends with a CR LF. The last test reads
 * each numeric range out of the sheet's own wording and checks it against CheckProgram by trying
 * both ends and one step beyond each.
 */
#include "language/reference_text.h"

#include "language/checker.h"
#include "program_builder.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace
{

// Each connected motor adds its five lines, in the order base, arm, claw, between the
// header and the closing lines; a motor marked X adds none.
TEST(ReferenceText, SectionsFollowTheConnectedMotors)
{
    // The first and last line of each motor's section, indexed like the bits of the mask: bit 0
    // base, bit 1 arm, bit 2 claw.
    const struct {
        const char *first, *last; // of the motor's section
    } sections[] = {{"Turn Left: BASE;L;msec", "Base Power: BASE;P;power"},
                    {"Raise Arm: ARM;U;msec", "Arm Power: ARM;P;power"},
                    {"Open Claw: CLAW;O;msec", "Claw Power: CLAW;P;power"}};
    // All eight wirings; a cleared bit marks that motor X, which leaves it unconnected.
    for (int mask = 0; mask < 8; ++mask) {
        SCOPED_TRACE(mask);
        MotorWiring wiring;
        if (!(mask & 1))
            wiring.BaseMotor = u"X"_s;
        if (!(mask & 2))
            wiring.ArmMotor = u"X"_s;
        if (!(mask & 4))
            wiring.ClawMotor = u"X"_s;
        // The closing CR LF leaves one empty string at the end of the split, which the size check
        // below counts.
        const QStringList lines = BuildReferenceText(wiring).split(u"\r\n"_s);
        EXPECT_EQ(lines.value(0), u"Command List");
        EXPECT_EQ(lines.value(1), u"------------");
        // "at" walks the sections. It starts after the two header lines and moves on by five for
        // each connected motor.
        int at = 2;
        for (int motor = 0; motor < 3; ++motor) {
            if (!(mask & (1 << motor))) {
                EXPECT_FALSE(lines.contains(QLatin1String(sections[motor].first))) << motor;
                continue;
            }
            // Within a section, the first line is at "at", the last at at + 3, and a row of 24
            // dashes at at + 4.
            EXPECT_EQ(lines.value(at), QLatin1String(sections[motor].first));
            EXPECT_EQ(lines.value(at + 3), QLatin1String(sections[motor].last));
            EXPECT_EQ(lines.value(at + 4), QString(24, u'-'));
            at += 5;
        }
        EXPECT_EQ(lines.value(at), u"Loop: LOOP;numloops");
        EXPECT_EQ(lines.value(at + 13), u"': Denotes a remark line");
        // The 21 common lines plus the empty piece after the final CR LF. With all three motors
        // connected, at is 17, so the split gives 39 strings.
        EXPECT_EQ(lines.size(), at + 21 + 1);
        EXPECT_EQ(lines.value(at + 20), u"numloops - number of times to loop (1 thru 32767)");
    }
}

TEST(ReferenceText, EveryLineEndsWithCrLf)
{
    const QString text = BuildReferenceText({});
    const QStringList lines = text.split(u"\r\n"_s);
    ASSERT_EQ(lines.size(), 2 + 3 * 5 + 21 + 1);
    EXPECT_TRUE(lines.last().isEmpty());
    // No piece holds a CR or LF, so every break in the text was a full CR LF pair.
    EXPECT_EQ(lines.filter(u"\n"_s).size() + lines.filter(u"\r"_s).size(), 0);
    EXPECT_EQ(lines[0], u"Command List");
    EXPECT_EQ(lines[1], u"------------");
    EXPECT_EQ(lines[2], u"Turn Left: BASE;L;msec");
    EXPECT_EQ(lines[6], QString(24, u'-'));
    EXPECT_EQ(lines[7], u"Raise Arm: ARM;U;msec");
    EXPECT_EQ(lines[15], u"Claw Power: CLAW;P;power");
    EXPECT_EQ(lines[17], u"Loop: LOOP;numloops");
    EXPECT_EQ(lines[30], u"': Denotes a remark line");
    EXPECT_EQ(lines[31], u"");
    EXPECT_EQ(lines[32], u"msec - 10's of milliseconds (100 equals one second)");
    EXPECT_EQ(lines[33], u"       moves: 0 thru 32767 (0 runs until stopped)");
    EXPECT_EQ(lines[34], u"       WAIT: 1 thru 32767");
    EXPECT_EQ(lines[37], u"numloops - number of times to loop (1 thru 32767)");
}

// Each range the sheet states is the checker's: both ends are accepted, one step beyond
// either end is refused.
TEST(ReferenceText, StatesTheRangesTheCheckerAccepts)
{
    // Each row pairs a line prefix of the sheet with a command template whose %1 takes the tried
    // value. The LOOP template carries its ENDLOOP so the loop is closed.
    const struct {
        const char *sheetLine; // the start of the line that states the range
        const char *command;   // %1: the value
    } rows[] = {
        {"       moves:", "ARM;U;%1"}, {"       WAIT:", "WAIT;%1"},
        {"power -", "CLAW;P;%1"},     {"numloops -", "LOOP;%1\r\nENDLOOP"},
        {"tasknum -", "GOTO;%1"},
    };
    const QStringList sheet = BuildReferenceText({}).split(u"\r\n"_s);
    // Nine tasks, each started by the main task, so any task number 1 to 9 names one.
    const auto program = [](const QString &line) {
        std::vector<std::pair<QString, QStringList>> tasks{{u"Main"_s, {}}};
        QStringList body;
        for (int task = 1; task <= 9; ++task) {
            body << u"GOTO;%1"_s.arg(task);
            tasks.push_back({u"T%1"_s.arg(task), {u"BEEP"_s}});
        }
        tasks[0].second = Framed(body << line);
        return Program(tasks);
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.sheetLine);
        // The prefix must pick exactly one sheet line; the indented prefixes tell the moves and
        // WAIT lines apart.
        const QStringList stated = sheet.filter(QRegularExpression(
            u"^"_s + QRegularExpression::escape(QLatin1String(row.sheetLine))));
        ASSERT_EQ(stated.size(), 1);
        // The first "N thru M" in the line gives the range. For the WAIT line that is 1 and 32767.
        const QRegularExpressionMatch range =
            QRegularExpression(u"(\\d+) thru (\\d+)"_s).match(stated.first());
        ASSERT_TRUE(range.hasMatch()) << stated.first().toStdString();
        const int low = range.captured(1).toInt(), high = range.captured(2).toInt();
        // For WAIT this tries 1 and 32767, which must pass, and 0 and 32768, which must fail.
        const std::pair<int, bool> tries[] = {
            {low, true}, {high, true}, {low - 1, false}, {high + 1, false}};
        for (const auto &[value, accepted] : tries) {
            TaskTable table = program(QString::fromLatin1(row.command).arg(value));
            // CheckProgram returns kCorrect when it finds no error; any other text is the error
            // report, printed on failure.
            const QString errors = CheckProgram(table, {});
            EXPECT_EQ(errors == kCorrect, accepted) << value << " " << errors.toStdString();
        }
    }
}

} // namespace
