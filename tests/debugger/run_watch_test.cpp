// The run view's model over a run on a virtual brick whose clock the test drives by hand:
// the counters travel through the brick listeners as they do in the window.
#include "arm/run_sources.h"
#include "debugger/run_watch.h"

#include "brick_vm.h"
#include "counter_publisher.h"

#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

struct WatchedRun {
    explicit WatchedRun(const QStringList &main)
    {
        table.Tasks(1).Name = u"Main"_s;
        table.Tasks(1).Text = main.join(u"\r\n"_s);
        program = CompileToByteCode(table, MotorWiring{});
        vm.setProgram(&program.code);
        listener = sim::AddBrickListener([this](const QString &line) {
            if (const auto counters = sim::ParseCounters(line))
                watch.take(*counters);
        });
    }
    ~WatchedRun() { sim::RemoveBrickListener(listener); }
    std::array<QString, 10> texts() const
    {
        std::array<QString, 10> out;
        for (int s = 1; s <= 10; ++s)
            out[s - 1] = table.Tasks(s).Text;
        return out;
    }
    void runTo(qint64 ms)
    {
        vm.runUntil(ms);
        host += 100; // every look is past the publisher's interval
        publisher.poll(vm, [this] { return rcx::ProgramFingerprint(brickProgram); }, host);
    }

    TaskTable table;
    CompiledProgram program;
    std::array<QByteArray, 10> brickProgram; // what the brick holds
    BrickVm vm;
    CounterPublisher publisher;
    RunWatch watch;
    int listener = 0;
    double host = 0;
};

const QStringList kMain = {u"STARTPROG"_s, u"ARM;U;50"_s, u"WAIT;30"_s, u"ENDPROG"_s};

TEST(RunWatch, FollowsTheLineAndLetsGoAtTheEnd)
{
    WatchedRun run(kMain);
    run.brickProgram = run.program.code;
    run.watch.downloaded(run.program, run.texts());
    run.vm.startTask(0);
    const struct {
        qint64 ms;
        int line;
        const char *status;
    } cases[] = {
        {0, 2, "Running: task 0, line 2"},
        {499, 2, "Running: task 0, line 2"},
        {500, 3, "Running: task 0, line 3"},
        {800, 0, ""},
    };
    for (const auto &c : cases) {
        run.runTo(c.ms);
        EXPECT_EQ(run.watch.lineOf(0), c.line) << c.ms;
        EXPECT_EQ(run.watch.statusText(0), QLatin1String(c.status)) << c.ms;
    }
}

TEST(RunWatch, ShowsNothingItCannotVouchFor)
{
    const struct {
        const char *name;
        bool realRcx;
        bool otherProgram;
        bool editAfterDownload;
        RunWatch::State state;
        const char *status;
    } cases[] = {
        {"real RCX", true, false, false, RunWatch::State::RealRcx,
         "A real RCX cannot report which line it runs: the run is not shown"},
        {"not sent", false, true, false, RunWatch::State::NotSent,
         "The brick runs a program this window did not send: the run is not shown"},
        {"text changed", false, false, true, RunWatch::State::TextChanged,
         "The text changed since the download: the run is not shown"},
    };
    for (const auto &c : cases) {
        WatchedRun run(kMain);
        run.brickProgram = run.program.code;
        if (c.otherProgram)
            run.brickProgram[0].append(char(0x81)); // one more byte: not what was sent
        run.watch.downloaded(run.program, run.texts());
        run.watch.setRealRcx(c.realRcx);
        if (c.editAfterDownload) {
            run.table.Tasks(1).Text += u"\r\nBEEP"_s;
            run.watch.setTexts(run.texts());
        }
        run.vm.startTask(0);
        run.runTo(100);
        EXPECT_EQ(run.watch.state(), c.state) << c.name;
        EXPECT_EQ(run.watch.lineOf(0), 0) << c.name;
        EXPECT_EQ(run.watch.statusText(0), QLatin1String(c.status)) << c.name;
    }
}

TEST(RunWatch, PausedNamesTheTaskThatStopped)
{
    WatchedRun run(kMain);
    run.brickProgram = run.program.code;
    run.watch.downloaded(run.program, run.texts());
    std::array<BrickVm::Ranges, BrickVm::kTasks> breakpoints{};
    breakpoints[0] = run.watch.rangesOf(0, 3);
    run.vm.setBreakpoints(breakpoints);
    run.vm.startTask(0);
    run.runTo(600);
    EXPECT_TRUE(run.watch.paused());
    EXPECT_EQ(run.watch.lineOf(0), 3);
    EXPECT_EQ(run.watch.statusText(0), u"Paused: task 0, line 3"_s);
    EXPECT_EQ(run.watch.statusText(1), u"Paused: task 0, line 3 (shown: task 1 is not running)"_s);
}

// The Virtual Arm's clock stands still while the brick is paused and goes on after.
TEST(RunWatch, ArmClockFreezesWhilePaused)
{
    arm::LiveFeed feed;
    sim::BrickCounters counters;
    counters.tasks = {{0, 4}};
    counters.paused = true;
    sim::PublishBrickLine(sim::FormatCounters(counters));
    const double frozen = feed.nowMs();
    QThread::msleep(30);
    EXPECT_EQ(feed.nowMs(), frozen);
    counters.paused = false;
    sim::PublishBrickLine(sim::FormatCounters(counters));
    QThread::msleep(30);
    EXPECT_GT(feed.nowMs(), frozen);
    arm::BrickRun run;
    feed.take(run);
    EXPECT_EQ(run.changeCount(), 0); // counters draw nothing
}

} // namespace
