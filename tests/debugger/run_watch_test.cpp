// The run view's model over a run on a virtual brick whose clock the test drives by hand:
// the counters travel through the brick listeners as they do in the window.
#include "arm/run_sources.h"
#include "debugger/run_watch.h"

#include "brick_vm.h"
#include "counter_publisher.h"

#include <QStringList>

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

// Check and compile upper-case what they send; a task not shown may keep its lower case.
TEST(RunWatch, ComparesTheTextsAsTheyWereSent)
{
    const struct {
        const char *name;
        QString sentTask1, nowTask1;
        bool changed;
    } cases[] = {
        {"sent upper-cased", u"wait;10\r\nbeep"_s, u"wait;10\r\nbeep"_s, false},
        {"upper-cased since", u"wait;10"_s, u"WAIT;10"_s, false},
        {"edited", u"WAIT;10"_s, u"WAIT;20"_s, true},
    };
    for (const auto &c : cases) {
        WatchedRun run(kMain);
        run.table.Tasks(2).Name = u"T1"_s;
        run.table.Tasks(2).Text = c.sentTask1;
        std::array<QString, 10> sent = run.texts();
        sent[1] = sent[1].toUpper(); // as the download sent it
        run.watch.downloaded(run.program, sent);
        run.table.Tasks(2).Text = c.nowTask1;
        run.watch.setTexts(run.texts());
        EXPECT_EQ(run.watch.textChanged(), c.changed) << c.name;
    }
}

// Whatever the view can show, it knows the brick is paused, so that it can go on.
TEST(RunWatch, KnowsThePauseOfARunItCannotShow)
{
    WatchedRun run(kMain);
    run.brickProgram = run.program.code;
    run.watch.downloaded(run.program, run.texts());
    run.table.Tasks(1).Text += u"\r\nBEEP"_s;
    run.watch.setTexts(run.texts());
    run.vm.startTask(0);
    run.vm.pause();
    run.runTo(100);
    EXPECT_EQ(run.watch.state(), RunWatch::State::TextChanged);
    EXPECT_TRUE(run.watch.brickPaused());
    run.vm.stopAllTasks();
    run.runTo(200);
    EXPECT_FALSE(run.watch.brickPaused());
    EXPECT_FALSE(run.watch.brickRunning());
}

// The Virtual Arm's clock stands still while the brick is paused and goes on after, without
// the paused time.
TEST(RunWatch, ArmClockFreezesWhilePaused)
{
    double now = 100;
    arm::LiveFeed feed([&now] { return now; });
    EXPECT_EQ(feed.nowMs(), 100.0);
    sim::BrickCounters counters;
    counters.tasks = {{0, 4}};
    counters.paused = true;
    sim::PublishBrickLine(sim::FormatCounters(counters));
    now = 130;
    EXPECT_EQ(feed.nowMs(), 100.0);
    counters.paused = false;
    sim::PublishBrickLine(sim::FormatCounters(counters));
    EXPECT_EQ(feed.nowMs(), 100.0);
    now = 150;
    EXPECT_EQ(feed.nowMs(), 120.0);
    arm::BrickRun run;
    feed.take(run);
    EXPECT_EQ(run.changeCount(), 0); // counters draw nothing
}

// The arm stops at the brick's time of the pause, however late the news of it arrives.
TEST(RunWatch, ArmClockStopsAtTheBricksTimeOfThePause)
{
    arm::LiveFeed feed;
    sim::PublishBrickLine(u"0 motor A on fwd 7"_s);
    arm::BrickRun run;
    feed.take(run);
    ASSERT_EQ(run.outputs[0].size(), 1u);
    const qint64 offset = run.outputs[0][0].ms; // the feed's time of the brick's 0
    sim::BrickCounters counters;
    counters.ms = 700;
    counters.tasks = {{0, 4}};
    counters.paused = true;
    sim::PublishBrickLine(sim::FormatCounters(counters));
    EXPECT_EQ(feed.nowMs(), double(offset + 700));
    counters.paused = false;
    sim::PublishBrickLine(sim::FormatCounters(counters));
    EXPECT_GE(feed.nowMs(), double(offset + 700));
}

} // namespace
