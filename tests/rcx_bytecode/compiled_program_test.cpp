// Whole programs: checked, compiled into the recording control, then run side by side on
// the virtual brick's byte-code machine. Tasks that run at once must not disturb each
// other's loops, and odd lines before STARTPROG must still give a program that runs.
#include "brick_vm.h"

#include "document/task_table.h"
#include "language/checker.h"
#include "language/compiler.h"
#include "rcx/bytecode_recorder.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace
{

struct ProgramCase {
    const char *name;
    std::vector<QStringList> tasks; // slot 1 first
    int beeps;                      // sound 0 played, all tasks together
};

std::vector<ProgramCase> cases()
{
    return {
        {"TasksLoopingTogether",
         {{"STARTPROG", "GOTO;1", "GOTO;2", "LOOP;2", "LOOP;300", "BEEP", "WAIT;1", "ENDLOOP",
           "ENDLOOP", "ENDPROG"},
          {"LOOP;300", "LOOP;2", "BEEP", "WAIT;1", "ENDLOOP", "ENDLOOP"},
          {"LOOP;3", "LOOP;4", "LOOP;5", "BEEP", "WAIT;2", "ENDLOOP", "ENDLOOP", "ENDLOOP"}},
         600 + 600 + 60},
        {"OddLinesBeforeStartprog",
         {{"ENDLOOP", "LOOP;2", "ARM;P;9", "LOOP;-1", "ENDLOOP", "STARTPROG", "BEEP", "ENDPROG"}},
         2},
        {"LoopOf1000", {{"STARTPROG", "LOOP;1000", "BEEP", "ENDLOOP", "ENDPROG"}}, 1000},
    };
}

void PrintTo(const ProgramCase &c, std::ostream *os)
{
    *os << c.name;
}

class CompiledProgram : public ::testing::TestWithParam<ProgramCase>
{
};

TEST_P(CompiledProgram, RunsOnTheVirtualBrick)
{
    const ProgramCase &c = GetParam();
    TaskTable table;
    for (size_t i = 0; i < c.tasks.size(); ++i) {
        table.Tasks(static_cast<int>(i) + 1).Name =
            i == 0 ? QStringLiteral("Main") : QStringLiteral("T%1").arg(i);
        table.Tasks(static_cast<int>(i) + 1).Text = c.tasks[i].join(QStringLiteral("\r\n"));
    }
    const MotorWiring wiring;
    ASSERT_EQ(CheckProgram(table, wiring), QStringLiteral("Correct§"));

    ByteCodeRecorder recorder;
    CompileProgram(table, wiring, recorder, 0);
    ASSERT_TRUE(recorder.errors().isEmpty()) << recorder.errors().join('\n').toStdString();
    ASSERT_EQ(recorder.tasks().size(), c.tasks.size());

    std::array<QByteArray, BrickVm::kTasks> program;
    for (const ByteCodeRecorder::Task &task : recorder.tasks())
        program[task.number] = task.code;
    int beeps = 0;
    BrickVm vm;
    vm.setTraceSink([&](const QString &line) {
        if (line.endsWith(QLatin1String(" sound 0")))
            ++beeps;
    });
    vm.setProgram(&program);
    vm.startTask(0);
    constexpr qint64 kLimit = 10 * 60 * 1000; // brick milliseconds; far beyond any case
    while (vm.anyTaskRunning() && vm.now() < kLimit)
        vm.runUntil(vm.now() + 1000);
    EXPECT_FALSE(vm.anyTaskRunning());
    EXPECT_EQ(beeps, c.beeps);
}

INSTANTIATE_TEST_SUITE_P(Programs, CompiledProgram, ::testing::ValuesIn(cases()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
