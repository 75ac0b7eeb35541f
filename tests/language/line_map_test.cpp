// The compiler's line map: the source line of every instruction of every task, while the
// bytes and the calls on the control stay what they were without it.
#include "program_builder.h"

#include "language/compiled_program.h"
#include "language/compiler.h"
#include "rcx/bytecode_recorder.h"
#include "rcx/call_log_control.h"
#include "rcx/listing.h"

#include <gtest/gtest.h>

namespace
{

struct LineMapCase {
    const char *name;
    std::vector<std::pair<QString, QStringList>> tasks;
    std::vector<std::vector<int>> lines; // by task: the source line of each instruction
};

void PrintTo(const LineMapCase &c, std::ostream *os)
{
    *os << c.name;
}

std::vector<LineMapCase> Cases()
{
    return {
        {"TimedMoveThenBeep",
         {{u"Main"_s, Framed({u"ARM;U;100"_s, u"BEEP"_s})}},
         {{2, 2, 2, 2, 3, 4}}},
        // The loop's head belongs to LOOP, its back branch to ENDLOOP.
        {"Loop", {{u"Main"_s, Framed({u"LOOP;3"_s, u"BEEP"_s, u"ENDLOOP"_s})}}, {{2, 2, 3, 4, 5}}},
        // A loop of a variable (count above 255) inside a counter loop.
        {"NestedLoops",
         {{u"Main"_s, Framed({u"LOOP;2"_s, u"LOOP;300"_s, u"WAIT;1"_s, u"ENDLOOP"_s, u"ENDLOOP"_s})}},
         {{2, 2, 3, 3, 3, 4, 5, 6, 7}}},
        // GOTO starts a task; remarks and blank lines give no code and no line.
        {"GotoAndRemarks",
         {{u"Main"_s, Framed({u"GOTO;1"_s, u"' the claw opens meanwhile"_s, u""_s, u"WAIT;50"_s})},
          {u"Claw"_s, {u"' open it"_s, u"CLAW;O;20"_s}}},
         {{2, 5, 6}, {2, 2, 2, 2}}},
        {"TaskOfRemarksOnly",
         {{u"Main"_s, Framed({u"GOTO;1"_s})}, {u"Notes"_s, {u"' nothing"_s, u"' yet"_s}}},
         {{2, 3}, {}}},
    };
}

class LineMap : public ::testing::TestWithParam<LineMapCase>
{
};

TEST_P(LineMap, GivesEachInstructionItsLine)
{
    const LineMapCase &c = GetParam();
    const CompiledProgram program = CompileToByteCode(Program(c.tasks), MotorWiring{});
    ASSERT_TRUE(program.ok()) << program.errors.join(u'\n').toStdString();
    for (size_t task = 0; task < c.lines.size(); ++task) {
        std::vector<int> lines;
        for (const QString &instruction : rcx::listing(program.code[task]))
            lines.push_back(program.lines[task].lineAt(instruction.left(4).toInt()));
        EXPECT_EQ(lines, c.lines[task]) << "task " << task;
    }
}

// The map rides beside the bytes: the same bytes, and the same calls on the control, as a
// compile that marks no lines.
TEST_P(LineMap, LeavesBytesAndCallsAlone)
{
    const LineMapCase &c = GetParam();
    const CompiledProgram marked = CompileToByteCode(Program(c.tasks), MotorWiring{});
    ByteCodeRecorder plain;
    TaskTable table = Program(c.tasks);
    CompileProgram(table, MotorWiring{}, plain, 0);
    for (const ByteCodeRecorder::Task &task : plain.tasks())
        EXPECT_EQ(marked.code[task.number], task.code) << "task " << task.number;

    CallLogControl before, after;
    TaskTable first = Program(c.tasks), second = Program(c.tasks);
    CompileProgram(first, MotorWiring{}, before, 0);
    CompileHooks hooks;
    int told = 0;
    hooks.lineStarted = [&told](int, int) { ++told; };
    CompileProgram(second, MotorWiring{}, after, 0, hooks);
    EXPECT_EQ(after.calls(), before.calls());
    EXPECT_GT(told, 0);
}

INSTANTIATE_TEST_SUITE_P(Programs, LineMap, ::testing::ValuesIn(Cases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(LineMapRanges, LineOfAnAddressAndTheCodeOfALine)
{
    rcx::LineMap map;
    map.add(0, 2);
    map.add(0, 3); // line 2 made no code
    map.add(4, 5);
    map.add(9, 7);
    EXPECT_EQ(map.lineAt(0), 3);
    EXPECT_EQ(map.lineAt(8), 5);
    EXPECT_EQ(map.lineAt(12), 7);
    EXPECT_EQ(map.firstAddressOf(2), -1);
    EXPECT_EQ(map.firstAddressOf(5), 4);
    EXPECT_EQ(map.rangesOf(7, 11), (std::vector<std::pair<int, int>>{{9, 11}}));
}

} // namespace
