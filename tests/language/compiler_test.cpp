/*
 * Tests CompileProgram, which turns a task table into calls on a control. CallLogControl records
 * each call as a string of numbers and arguments. Each case expects "48 <slot>" first, the main
 * task's calls next, and then the calls for each further task. Other tests check the order of the
 * status, events, editor and end-task hooks. They also check that editing the table from the
 * events hook leaves the translation of the current task unchanged.
 */
#include "language/compiler.h"

#include "program_builder.h"
#include "rcx/call_log_control.h"

#include <gtest/gtest.h>

namespace
{

// Expected calls exclude the leading "48 <slot>", which the test adds from programSlot.
struct CompileCase {
    const char *what;
    std::vector<std::pair<QString, QStringList>> tasks;
    QStringList calls; // after "48 <slot>"
    MotorWiring wiring = {};
    int programSlot = 0;
};

void PrintTo(const CompileCase &c, std::ostream *out)
{
    *out << c.what;
}

// Applies a capture-free lambda to a default wiring, so a case table entry can state just the
// field it changes.
MotorWiring Wiring(void (*change)(MotorWiring &))
{
    MotorWiring wiring;
    change(wiring);
    return wiring;
}

class CompilerCases : public testing::TestWithParam<CompileCase>
{
};

TEST_P(CompilerCases, CallsTheControlInOrder)
{
    const CompileCase &c = GetParam();
    TaskTable table = Program(c.tasks);
    CallLogControl control;
    CompileProgram(table, c.wiring, control, c.programSlot);
    EXPECT_EQ(control.calls(), QStringList{u"48 %1"_s.arg(c.programSlot)} + c.calls) << c.what;
}

// The calls that close the main task in most cases here; a main task with no ENDPROG line ends
// with a single "6" instead.
const QStringList kMainEnd = {u"18 012"_s, u"6"_s, u"6"_s};

std::vector<CompileCase> Cases()
{
    const auto main = [](const QStringList &body) {
        return std::vector<std::pair<QString, QStringList>>{{u"Main"_s, Framed(body)}};
    };
    // Shown here: a time of 0 sends no timed calls, inverted wiring swaps the direction call, and
    // GOTO tasks download after the main task in task-number order. Lines before STARTPROG are
    // translated even when malformed: "LOOPX5" sends the same call as "LOOP;5", while
    // "ARM;U;0100", "WAIT" and "GOTO;X" send nothing.
    return {
        {"timed raise", main({u"ARM;U;100"_s}),
         QStringList{u"39 0"_s, u"19 1"_s, u"17 1"_s, u"59 2 100"_s, u"18 1"_s} + kMainEnd},
        {"inverted arm uses reverse", main({u"ARM;U;100"_s, u"ARM;D;5"_s}),
         QStringList{u"39 0"_s, u"20 1"_s, u"17 1"_s, u"59 2 100"_s, u"18 1"_s, u"19 1"_s,
                     u"17 1"_s, u"59 2 5"_s, u"18 1"_s} +
             kMainEnd,
         Wiring([](MotorWiring &w) { w.ArmInv = true; })},
        {"zero keeps running", main({u"ARM;U;0"_s}),
         QStringList{u"39 0"_s, u"19 1"_s, u"17 1"_s} + kMainEnd},
        {"power and stop", main({u"ARM;P;5"_s, u"ARM;S"_s}),
         QStringList{u"39 0"_s, u"21 1 2 5"_s, u"18 1"_s} + kMainEnd},
        {"base and claw directions",
         main({u"BASE;L;1"_s, u"BASE;R;0"_s, u"CLAW;O;0"_s, u"CLAW;C;0"_s}),
         QStringList{u"39 0"_s, u"20 0"_s, u"17 0"_s, u"59 2 1"_s, u"18 0"_s, u"19 0"_s, u"17 0"_s,
                     u"19 2"_s, u"17 2"_s, u"20 2"_s, u"17 2"_s} +
             kMainEnd,
         Wiring([](MotorWiring &w) { w.BaseInv = true; })},
        {"loop, beep, wait, off",
         main({u"LOOP;3"_s, u"BEEP"_s, u"WAIT;7"_s, u"ENDLOOP"_s, u"OFF"_s}),
         QStringList{u"39 0"_s, u"60 2 3"_s, u"24 0"_s, u"59 2 7"_s, u"53"_s, u"38"_s} + kMainEnd},
        {"GOTO starts a task that is downloaded under its number",
         {{u"Main"_s, Framed({u"GOTO;2"_s, u"GOTO;1"_s})},
          {u"A"_s, {u"BEEP"_s}},
          {u"B"_s, {u"OFF"_s, u""_s}}},
         QStringList{u"39 0"_s, u"14 2"_s, u"14 1"_s} + kMainEnd +
             QStringList{u"39 1"_s, u"24 0"_s, u"6"_s, u"39 2"_s, u"38"_s, u"6"_s}},
        {"remarks, blanks and lines after ENDPROG send nothing",
         {{u"Main"_s,
           {u"STARTPROG"_s, u"'BEEP"_s, u""_s, u"STARTPROG"_s, u"ENDPROG"_s, u"BEEP"_s}}},
         QStringList{u"39 0"_s} + kMainEnd},
        {"lines before STARTPROG are translated",
         {{u"Main"_s,
           {u"BEEP"_s, u"LOOPX5"_s, u"ARM;U;0100"_s, u"WAIT"_s, u"GOTO;X"_s, u"ARM;STOP"_s,
            u"STARTPROG"_s, u"ENDPROG"_s}}},
         QStringList{u"39 0"_s, u"24 0"_s, u"60 2 5"_s, u"18 1"_s} + kMainEnd},
        {"an early ENDPROG ends the main task",
         {{u"Main"_s, {u"ENDPROG"_s, u"STARTPROG"_s, u"BEEP"_s}}},
         QStringList{u"39 0"_s} + kMainEnd},
        {"an unconnected motor's list goes to the control as it is",
         {{u"Main"_s, {u"ARM;U;1"_s, u"STARTPROG"_s, u"ENDPROG"_s}}},
         QStringList{u"39 0"_s, u"19 X"_s, u"17 X"_s, u"59 2 1"_s, u"18 X"_s} + kMainEnd,
         Wiring([](MotorWiring &w) { w.ArmMotor = u"X"_s; })},
        {"a main task without an ENDPROG line ends at its last line",
         {{u"Main"_s, {u"STARTPROG"_s, u"BEEP"_s, u"'ENDPROG"_s}}},
         {u"39 0"_s, u"24 0"_s, u"6"_s}},
        {"program slot", main({}), QStringList{u"39 0"_s} + kMainEnd, {}, 2},
    };
}

INSTANTIATE_TEST_SUITE_P(Compiler, CompilerCases, testing::ValuesIn(Cases()));

// The editor hook runs once, first. Each line reports status and then processes events, and
// "Downloading program..." comes before the first end-task hook.
TEST(Compiler, ProgressAndEndTaskHooksComeInOrder)
{
    TaskTable table =
        Program({{u"Main"_s, Framed({u"GOTO;1"_s})}, {u"T"_s, {u"beep"_s, u"OFF"_s}}});
    CallLogControl control;
    QStringList events;
    CompileHooks hooks;
    hooks.status = [&](const QString &text) { events << text; };
    hooks.processEvents = [&] { events << u"events"_s; };
    hooks.upperCaseEditor = [&] { events << u"editor"_s; };
    // Logs how many calls came before each end-task hook, which places the hook in the call
    // stream.
    hooks.beforeEndTask = [&] {
        events << u"end task after %1 calls"_s.arg(control.calls().size());
    };
    CompileProgram(table, {}, control, 0, hooks);
    EXPECT_EQ(events, (QStringList{
                          u"editor"_s,
                          u"Compiling line 1 of 3 (33% done) of task 1"_s,
                          u"events"_s,
                          u"Compiling line 2 of 3 (67% done) of task 1"_s,
                          u"events"_s,
                          u"Compiling line 3 of 3 (100% done) of task 1"_s,
                          u"events"_s,
                          u"Downloading program..."_s,
                          u"end task after 3 calls"_s, // 48 0, 39 0, 14 1
                          u"Downloading task 1..."_s,
                          u"end task after 5 calls"_s, // then 18 012, 6
                          u"Compiling line 1 of 2 (50% done) of task 2"_s,
                          u"events"_s,
                          u"Compiling line 2 of 2 (100% done) of task 2"_s,
                          u"events"_s,
                          u"Downloading task 2..."_s,
                          u"end task after 9 calls"_s,
                      }));
    // The other task's text is also upper-cased in the table, with CRLF between lines.
    EXPECT_EQ(table.Tasks(2).Text, u"BEEP\r\nOFF");
}

// After each line the events hook overwrites the main task's text with X. The calls still match
// BEEP and OFF, so translation works from the text as it stood when the task began.
TEST(Compiler, EditsDuringEventsDoNotChangeTheTaskBeingTranslated)
{
    TaskTable table = Program({{u"Main"_s, Framed({u"BEEP"_s, u"OFF"_s})}});
    CallLogControl control;
    CompileHooks hooks;
    hooks.processEvents = [&] { table.Tasks(1).Text.fill(u'X'); };
    CompileProgram(table, {}, control, 0, hooks);
    EXPECT_EQ(control.calls(), (QStringList{u"48 0"_s, u"39 0"_s, u"24 0"_s, u"38"_s} + kMainEnd));
}

} // namespace
