// The recording control: tasks between begin and end task, loop variables kept apart
// across the tasks of one download, and what cannot fit reported and never kept.
#include "reference_rcx.h"
#include "step_script.h"

#include "rcx/bytecode_recorder.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace
{

// A download as the compiler makes it: select slot, then per task begin, steps, end.
void download(ByteCodeRecorder &recorder, const std::vector<std::pair<int, QString>> &tasks)
{
    // The slot is selected once per download, and each task is then wrapped in its own begin and
    // end.
    recorder.selectProgramSlot(0);
    for (const auto &[number, script] : tasks) {
        recorder.beginTask(number);
        playScript(script, recorder);
        recorder.endTask();
    }
}

// Loops nested `depth` deep, each counting in a variable; too many passes to run.
QString nested(int depth)
{
    // For example, nested(2) gives "L256 L256 B E E ": two loops around one beep, each closed in
    // turn.
    return QStringLiteral("L256 ").repeated(depth) + QStringLiteral("B ") +
           QStringLiteral("E ").repeated(depth);
}

TEST(ByteCodeRecorder, MainTaskWithItsSecondEndTask)
{
    ByteCodeRecorder recorder;
    QSignalSpy errors(&recorder, &ByteCodeRecorder::errorOccurred);
    download(recorder, {{0, QStringLiteral("fwd:1 on:1 W100 off:1 off:012")}});
    // The extra endTask and the playSound outside any task must add no task, no code and no error,
    // which the checks below hold.
    recorder.endTask();    // follows no begin task
    recorder.playSound(3); // outside a task: acts on nothing
    ASSERT_EQ(recorder.tasks().size(), 1u);
    EXPECT_EQ(recorder.tasks()[0].number, 0);
    EXPECT_EQ(recorder.tasks()[0].code.toHex(' '), "e1 82 21 82 43 02 64 00 21 42 21 47");
    EXPECT_EQ(errors.count(), 0);
}

TEST(ByteCodeRecorder, TasksThatMayRunTogetherShareNoVariable)
{
    ByteCodeRecorder recorder;
    download(recorder, {{0, QStringLiteral("go:1 go:2 L256 L2 L256 B E E E")},
                        {1, QStringLiteral("L256 L256 B E E")},
                        {2, QStringLiteral("L3 L256 B E E")}});
    ASSERT_EQ(recorder.tasks().size(), 3u);
    std::set<int> seen;
    for (const ByteCodeRecorder::Task &task : recorder.tasks()) {
        // A task's variables only count once its run has reached the end without a fault.
        const ReferenceRun run = runReference(task.code);
        ASSERT_TRUE(run.fault.isEmpty()) << run.fault.toStdString();
        for (int v : run.variables)
            EXPECT_TRUE(seen.insert(v).second) << "variable " << v << " shared";
    }
    // Five variables across the three tasks, as many as the scripts have L256 loops, and each one
    // is written by a single task.
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4}));

    // A new download starts from variable 0 again.
    download(recorder, {{0, nested(1)}});
    EXPECT_EQ(runReference(recorder.tasks().back().code).variables, std::set<int>{0});
}

TEST(ByteCodeRecorder, WhatCannotFitIsReportedAndNotKept)
{
    // The expected texts charge two bytes per beep: B*2000 is 4000 bytes, and B*1073 adds 2146 for
    // 6146, two past 6144. nested(20) followed by nested(13) asks for 33 of the 32 variables.
    const struct {
        const char *name;
        std::vector<std::pair<int, QString>> tasks;
        QString error;
    } cases[] = {
        {"too deep", {{2, nested(33)}}, "Task 2 needs 33 loop variables; the RCX has 32"},
        {"variables used up",
         {{0, nested(20)}, {1, nested(13)}},
         "Task 1 needs 13 loop variables; only 12 of the RCX's 32 are left for it"},
        {"too large",
         {{0, QStringLiteral("B*32767")}},
         "Task 0 needs 65534 bytes of byte code; the RCX holds at most 6144"},
        {"program too large",
         {{0, QStringLiteral("B*2000")}, {1, QStringLiteral("B*1073")}},
         "Task 1 needs 2146 bytes of byte code; with the program's other tasks (4000 bytes) "
         "that is more than the RCX's 6144"},
        {"bad motor list",
         {{0, QStringLiteral("on:7")}},
         "Task 0: motors on got the motor list \"7\"; outputs are 0, 1 and 2"},
        {"wait too long",
         {{0, QStringLiteral("W40000")}},
         "Task 0: wait 40000 is more than the RCX's 32767"},
        {"count too large",
         {{3, QStringLiteral("L40000 B E")}},
         "Task 3: begin loop 40000 is more than the RCX's 32767"},
    };
    // In every case the last task listed is the one that fails; the earlier tasks are expected to
    // fit.
    for (const auto &c : cases) {
        ByteCodeRecorder recorder;
        QSignalSpy errors(&recorder, &ByteCodeRecorder::errorOccurred);
        download(recorder, c.tasks);
        ASSERT_EQ(errors.count(), 1) << c.name;
        // The error text is the signal's second argument, and the same text must be the only entry
        // in errors().
        EXPECT_EQ(errors[0][1].toString(), c.error) << c.name;
        EXPECT_EQ(recorder.errors(), QStringList{c.error}) << c.name;
        // Only the failing task is dropped; every task before it stays.
        EXPECT_EQ(recorder.tasks().size(), c.tasks.size() - 1) << c.name;
        for (const ByteCodeRecorder::Task &task : recorder.tasks())
            EXPECT_NE(task.number, c.tasks.back().first) << c.name;
    }
}

TEST(ByteCodeRecorder, LargestProgramThatFitsIsKept)
{
    ByteCodeRecorder recorder;
    download(recorder, {{0, QStringLiteral("B*2000")},
                        {1, QStringLiteral("B*1071 stop stop")},
                        {1, QStringLiteral("B*1072")}}); // sent again: replaces itself
    // Three entries remain, yet only the later task 1 counts against memory: 4000 + 2144 = 6144
    // bytes, exactly the limit, so no error is reported.
    ASSERT_EQ(recorder.tasks().size(), 3u);
    EXPECT_EQ(recorder.tasks()[0].code.size() + recorder.tasks()[2].code.size(),
              rcx::kProgramMemory);
    EXPECT_TRUE(recorder.errors().isEmpty());
}

} // namespace
