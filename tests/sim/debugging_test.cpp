// The virtual brick under a debugger, on a clock the test drives by hand: where each task
// is (as published to viewers), pause and continue, step, and breakpoints.
#include "brick_commands.h"
#include "brick_vm.h"
#include "counter_publisher.h"

#include "language/compiled_program.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>

using namespace Qt::StringLiterals;

namespace
{

// Task 0 starts tasks 1 and 2, moves the arm for 0.5 s, waits 0.5 s and beeps; task 1 opens
// the claw for 0.3 s, waits 1 s and beeps; task 2 waits 0.2 s and turns the base 0.1 s.
const QStringList kTasks[] = {
    {u"STARTPROG"_s, u"GOTO;1"_s, u"GOTO;2"_s, u"ARM;U;50"_s, u"WAIT;50"_s, u"BEEP"_s,
     u"ENDPROG"_s},
    {u"CLAW;O;30"_s, u"WAIT;100"_s, u"BEEP"_s},
    {u"WAIT;20"_s, u"BASE;L;10"_s},
};

struct DebugRun {
    explicit DebugRun(const std::vector<QStringList> &tasks = {std::begin(kTasks),
                                                               std::end(kTasks)})
    {
        TaskTable table;
        for (size_t t = 0; t < tasks.size(); ++t) {
            table.Tasks(int(t) + 1).Name = t == 0 ? u"Main"_s : u"T%1"_s.arg(t);
            table.Tasks(int(t) + 1).Text = tasks[t].join(u"\r\n"_s);
        }
        program = CompileToByteCode(table, MotorWiring{});
        vm.setProgram(&program.code);
        vm.setTraceSink([this](const QString &line) { trace << line; });
        vm.startTask(0);
        vm.runUntil(0);
    }
    // Running task -> the line it is at, as a viewer reads the published counters.
    std::map<int, int> lines() const
    {
        std::map<int, int> out;
        for (const auto &[task, pc] : CounterPublisher::countersOf(vm).tasks)
            out[task] = program.lines[task].lineAt(pc);
        return out;
    }
    BrickVm::Ranges line(int task, int line) const
    {
        return program.lines[task].rangesOf(line, int(program.code[task].size()));
    }
    // Drives the hand clock on in 10 ms ticks until the brick pauses or `limit`.
    void runToPause(qint64 limit)
    {
        for (qint64 t = host; t <= limit && !vm.paused(); t += 10)
            vm.runUntil(host = t);
    }

    CompiledProgram program;
    BrickVm vm;
    QStringList trace;
    qint64 host = 0;
};

TEST(Debugging, CountersShowEachRunningTasksLine)
{
    const struct {
        qint64 ms;
        std::map<int, int> lines;
    } cases[] = {
        {0, {{0, 4}, {1, 1}, {2, 1}}}, {250, {{0, 4}, {1, 1}, {2, 2}}},
        {600, {{0, 5}, {1, 2}}},       {1200, {{1, 2}}},
        {1400, {}},
    };
    DebugRun run;
    for (const auto &c : cases) {
        run.vm.runUntil(c.ms);
        EXPECT_EQ(run.lines(), c.lines) << c.ms << " ms";
    }
}

TEST(Debugging, PublisherSendsChangesAtOnceAndMovesAtABoundedRate)
{
    DebugRun run;
    QStringList published;
    const int id = sim::AddBrickListener([&](const QString &line) { published << line; });
    CounterPublisher publisher;
    const auto fingerprint = [] { return 0x1234abcdu; };
    const struct {
        double host;   // the host's clock at the look
        qint64 brick;  // the brick ran to this first
        bool published;
        std::optional<double> due; // a held-back change goes out then
    } cases[] = {
        {0, 0, true, {}},       // the first look
        {5, 0, false, {}},      // nothing moved
        {10, 250, false, 20.0}, // task 2 moved on: held back within the interval
        {25, 250, true, {}},    // ... and sent once it is over
        {30, 260, false, {}},   // nothing moved
        {35, 600, true, {}},    // task 2 ended: at once
        {40, 1400, true, {}},   // all ended: at once
    };
    for (const auto &c : cases) {
        run.vm.runUntil(c.brick);
        EXPECT_EQ(publisher.poll(run.vm, fingerprint, c.host), c.published) << c.host;
        EXPECT_EQ(publisher.dueAt(), c.due) << c.host;
    }
    sim::RemoveBrickListener(id);
    ASSERT_EQ(published.size(), 4);
    const std::optional<sim::BrickCounters> first = sim::ParseCounters(published.first());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->fingerprint, 0x1234abcdu);
    EXPECT_EQ(sim::ParseCounters(published.last())->tasks.size(), 0u);
    EXPECT_EQ(sim::ParseCounters(sim::FormatCounters(*first)), first);
}

// A counter report names tasks 0 to 9 only, in its pause as in its task words; what it
// accepts formats back to the same report.
TEST(Debugging, CounterReportsTakeOnlyWhatFormatsBack)
{
    const struct {
        const char *line;
        bool taken;
    } cases[] = {
        {"1300 pcs 0123abcd paused:9 9:12", true},
        {"1300 pcs 0123abcd paused", true},
        {"1300 pcs 0123abcd paused:-4", false},
        {"1300 pcs 0123abcd paused:10", false},
        {"1300 pcs 0123abcd running 10:5", false},
        {"1300 pcs 0123abcd running -1:5", false},
    };
    for (const auto &c : cases) {
        const QString line = QString::fromLatin1(c.line);
        const std::optional<sim::BrickCounters> counters = sim::ParseCounters(line);
        EXPECT_EQ(counters.has_value(), c.taken) << c.line;
        if (counters) {
            EXPECT_EQ(sim::FormatCounters(*counters), line);
        }
    }
}

TEST(Debugging, PauseHoldsMotorsWaitsAndTrace)
{
    DebugRun run;
    run.vm.runUntil(200);
    run.vm.pause();
    const QStringList before = run.trace;
    const auto lines = run.lines();
    run.vm.runUntil(5000); // the host's clock runs on; the brick's does not
    EXPECT_EQ(run.vm.now(), 200);
    EXPECT_EQ(run.trace, before);
    EXPECT_EQ(run.lines(), lines);
    run.vm.resume();
    run.vm.runUntil(5300); // 300 brick ms later the claw's 0.3 s are over
    EXPECT_EQ(run.vm.now(), 500);
    EXPECT_TRUE(run.trace.contains(u"300 motor C off fwd 7"_s)) << run.trace.join(u'\n').toStdString();
}

TEST(Debugging, StepRunsTheShownTaskToItsNextLine)
{
    const struct {
        int task;
        int fromLine, toLine;
        qint64 atMs;
    } cases[] = {
        {0, 4, 5, 500}, // through the arm's move
        {0, 5, 6, 1000},
        {1, 2, 3, 1300}, // meanwhile task 0 ended
    };
    DebugRun run;
    run.vm.pause();
    for (const auto &c : cases) {
        ASSERT_EQ(run.lines()[c.task], c.fromLine);
        run.vm.runToNextLine(c.task, run.line(c.task, c.fromLine));
        run.runToPause(5000);
        EXPECT_TRUE(run.vm.paused());
        EXPECT_EQ(run.vm.pausedBy(), c.task);
        EXPECT_EQ(run.lines()[c.task], c.toLine) << "step from line " << c.fromLine;
        EXPECT_EQ(run.vm.now(), c.atMs);
    }
}

TEST(Debugging, ABreakpointInAnyTaskPausesAllTasks)
{
    const struct {
        int task, line;
        qint64 atMs;
    } cases[] = {{2, 2, 200}, {0, 6, 1000}, {1, 3, 1300}};
    for (const auto &c : cases) {
        DebugRun run;
        std::array<BrickVm::Ranges, BrickVm::kTasks> breakpoints{};
        breakpoints[c.task] = run.line(c.task, c.line);
        run.vm.setBreakpoints(breakpoints);
        run.runToPause(5000);
        ASSERT_TRUE(run.vm.paused()) << "task " << c.task;
        EXPECT_EQ(run.vm.pausedBy(), c.task);
        EXPECT_EQ(run.vm.now(), c.atMs);
        EXPECT_EQ(run.lines()[c.task], c.line);
        const QStringList held = run.trace;
        run.vm.runUntil(run.host + 3000);
        EXPECT_EQ(run.trace, held) << "no task runs while paused";
        run.vm.resume(); // the task runs its breakpoint line instead of stopping there again
        run.vm.runUntil(run.host + 3000 + 2000);
        EXPECT_FALSE(run.vm.anyTaskRunning());
    }
}

TEST(Debugging, StoppingAllTasksEndsAPauseAndAStep)
{
    const struct {
        const char *name;
        bool step;
    } cases[] = {{"paused", false}, {"stepping", true}};
    for (const auto &c : cases) {
        DebugRun run;
        run.vm.runUntil(200);
        run.vm.pause();
        if (c.step)
            run.vm.runToNextLine(0, run.line(0, 4));
        run.vm.stopAllTasks();
        EXPECT_FALSE(run.vm.paused()) << c.name;
        EXPECT_FALSE(CounterPublisher::countersOf(run.vm).paused) << c.name;
        run.vm.startTask(0); // the next start runs, paused by nothing
        run.vm.runUntil(run.host = 5000);
        EXPECT_FALSE(run.vm.paused()) << c.name;
        EXPECT_FALSE(run.vm.anyTaskRunning()) << c.name;
    }
}

// Task 0 waits 1 s, then beeps on line 4, where the breakpoint is; task 1 beeps on line 2
// after 0.2 s and on line 4 after 0.4 s.
const std::vector<QStringList> kWaitThenBreak = {
    {u"STARTPROG"_s, u"GOTO;1"_s, u"WAIT;100"_s, u"BEEP"_s, u"ENDPROG"_s},
    {u"WAIT;20"_s, u"BEEP"_s, u"WAIT;20"_s, u"BEEP"_s},
};

TEST(Debugging, ABreakpointAfterAWaitFiresAfterAnyResume)
{
    using Kind = sim::BrickCommand::Kind;
    const struct {
        const char *name;
        qint64 atMs;           // the hand clock when the debugger acts
        bool breakInOtherTask; // a breakpoint on task 1, line 2, too
        std::vector<Kind> actions;
    } cases[] = {
        {"pause and continue", 500, false, {Kind::Pause, Kind::Continue}},
        {"a step of another task", 100, false, {Kind::Pause, Kind::Step, Kind::Continue}},
        {"a breakpoint in another task", 300, true, {Kind::Continue}},
    };
    for (const auto &c : cases) {
        DebugRun run(kWaitThenBreak);
        sim::BrickCommand breakpoints{Kind::Breakpoints};
        breakpoints.ranges[0] = run.line(0, 4);
        if (c.breakInOtherTask)
            breakpoints.ranges[1] = run.line(1, 2);
        sim::ApplyBrickCommand(run.vm, breakpoints);
        run.runToPause(c.atMs);
        for (const Kind kind : c.actions) {
            run.runToPause(run.host); // a step ends with a pause of its own
            sim::BrickCommand command{kind, 1};
            command.ranges[1] = run.line(1, run.lines()[1]);
            sim::CatchUpAndApply(run.vm, run.host, {command});
            if (kind == Kind::Step)
                run.runToPause(5000);
        }
        run.runToPause(5000);
        ASSERT_TRUE(run.vm.paused()) << c.name;
        EXPECT_EQ(run.vm.pausedBy(), 0) << c.name;
        EXPECT_EQ(run.lines()[0], 4) << c.name;
        EXPECT_EQ(run.vm.now(), 1000) << c.name;
    }
}

TEST(Debugging, PauseAndContinueActAtTheHostsNow)
{
    using Kind = sim::BrickCommand::Kind;
    DebugRun run;
    run.vm.runUntil(0); // the brick last ran at 0; the host's clock is at 700 when it pauses
    sim::CatchUpAndApply(run.vm, 700, {{Kind::Pause}});
    EXPECT_EQ(run.vm.now(), 700);
    sim::CatchUpAndApply(run.vm, 5000, {{Kind::Continue}}); // paused for 4.3 s
    EXPECT_EQ(run.vm.now(), 700);
    run.vm.runUntil(5300); // task 0's wait (500 to 1000) goes on where it stood
    EXPECT_EQ(run.vm.now(), 1000);
    EXPECT_TRUE(std::any_of(run.trace.begin(), run.trace.end(), [](const QString &line) {
        return line.startsWith(u"1000 sound"_s);
    })) << run.trace.join(u'\n').toStdString();
}

} // namespace
