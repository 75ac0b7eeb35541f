/*
 * Checks the arm model against short virtual RCX traces. Each pose case reads trace text into a
 * BrickRun through RunOf and hands it to an ArmModel built with the case's motor wiring, then
 * compares the pose at one moment with angles worked by hand. Further tests feed a run in two
 * pieces to show that the model follows a run that grows. They also check that TraceReader names
 * the malformed line by its number, and that LiveFeed stamps published brick lines with the gaps
 * of the brick's own clock, not with their arrival times.
 */
#include "arm/arm_model.h"
#include "arm/run_sources.h"
#include "rcx/brick_listeners.h"

#include "arm_test_support.h"

#include <QThread>
#include <gtest/gtest.h>

namespace
{

using arm::ArmModel;
using arm::BrickRun;
using arm::Pose;

// One parameterised case: a label for test output, the trace text, the moment in milliseconds at
// which the pose is read, and the expected pose; a value-initialised MotorWiring gives the default
// A, B, C layout.
struct PoseCase {
    const char *what;
    const char *trace;
    double atMs;
    Pose expected; // base, arm, claw in degrees
    MotorWiring wiring = {};
};

// gtest uses PrintTo to show a parameter, so a failing case is named by its label instead of a
// dump of the struct.
void PrintTo(const PoseCase &c, std::ostream *out)
{
    *out << c.what;
}

// Sets only the base and arm outputs, as text: the cases use "0" for A, "1" for B and "X" for a
// motor wired to nothing; the claw and the base inversion keep MotorWiring's defaults.
MotorWiring Wiring(const char *base, const char *arm, bool armInv = false)
{
    MotorWiring w;
    w.BaseMotor = QString::fromLatin1(base);
    w.ArmMotor = QString::fromLatin1(arm);
    w.ArmInv = armInv;
    return w;
}

class PoseCases : public testing::TestWithParam<PoseCase>
{
};

// Default wiring: base on A, arm on B, claw on C. Full speed at power 7: base 60 deg/s,
// arm 30 deg/s, claw 45 deg/s; power 1 is half of that. The arm rests level (0) between
// -30 and 60, the claw half open (30) between 0 and 60. A floating motor slows at 240 deg/s²
// (base, arm) or 360 deg/s² (claw): the base coasting from 60 deg/s stops after 0.25 s and
// 60²/(2·240) = 7.5 deg, and 0.125 s in it has gone 60·0.125 − 240·0.125²/2 = 5.625 deg.
TEST_P(PoseCases, GiveThePose)
{
    const PoseCase &c = GetParam();
    ArmModel model(c.wiring);
    // The whole run is given before the pose is read, so poseAt sees every change, including those
    // after atMs.
    model.update(RunOf(c.trace));
    const Pose pose = model.poseAt(c.atMs);
    // The expected angles are exact sums of the rates given above, so 1e-9 only absorbs floating
    // rounding.
    EXPECT_NEAR(pose.base, c.expected.base, 1e-9);
    EXPECT_NEAR(pose.arm, c.expected.arm, 1e-9);
    EXPECT_NEAR(pose.claw, c.expected.claw, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Arm, PoseCases,
    testing::Values(PoseCase{"rest pose", "", 5000, {0, 0, 30}},
                    PoseCase{"raise 1 s at power 7",
                             "0 motor B on fwd 7\n1000 motor B off fwd 7\n",
                             3000,
                             {0, 30, 30}},
                    PoseCase{"raise 1 s at power 1",
                             "0 motor B float fwd 1\n0 motor B on fwd 1\n1000 motor B off fwd 1\n",
                             3000,
                             {0, 15, 30}},
                    PoseCase{"halfway through a raise",
                             "0 motor B on fwd 7\n1000 motor B off fwd 7\n",
                             500,
                             {0, 15, 30}},
                    PoseCase{"a long raise holds at the end stop",
                             "0 motor B on fwd 7\n5000 motor B off fwd 7\n",
                             6000,
                             {0, 60, 30}},
                    PoseCase{"lowering leaves the stop at once",
                             "0 motor B on fwd 7\n5000 motor B on rev 7\n6000 motor B off rev 7\n",
                             7000,
                             {0, 30, 30}},
                    PoseCase{
                        "the claw closes onto its stop", "0 motor C on rev 7\n", 2000, {0, 0, 0}},
                    PoseCase{"brake stops at once",
                             "0 motor A on fwd 7\n1000 motor A off fwd 7\n",
                             3000,
                             {60, 0, 30}},
                    PoseCase{"float coasts to a stop",
                             "0 motor A on fwd 7\n1000 motor A float fwd 7\n",
                             3000,
                             {67.5, 0, 30}},
                    PoseCase{"coasting, part of the way",
                             "0 motor A on fwd 7\n1000 motor A float fwd 7\n",
                             1125,
                             {65.625, 0, 30}},
                    PoseCase{"the base turns freely past a turn",
                             "0 motor A on rev 7\n7000 motor A off rev 7\n",
                             8000,
                             {-420, 0, 30}},
                    PoseCase{"power off lets the motors coast",
                             "0 motor A on fwd 7\n1000 power-off\n",
                             3000,
                             {67.5, 0, 30}},
                    PoseCase{"inverted wiring lowers on forward",
                             "0 motor B float fwd 1\n0 motor B on fwd 1\n1000 motor B off fwd 1\n",
                             3000,
                             {0, -15, 30},
                             Wiring("0", "1", true)},
                    PoseCase{"a motor set to X never moves",
                             "0 motor B on fwd 7\n1000 motor B off fwd 7\n",
                             3000,
                             {60, 0, 30},
                             Wiring("1", "X")},
                    PoseCase{
                        "two motors on one output both move",
                        "0 motor A on fwd 7\n1000 motor A off fwd 7\n",
                        3000,
                        {60, 30, 30},
                        Wiring("0", "0"),
                    }));

// The first chunk ends inside a line, so only the first complete line reaches the run: at 400 ms
// the arm is still moving. Once the rest of the line arrives, the off at 500 ms stops it at 30
// deg/s × 0.5 s = 15.
TEST(ArmModel, FollowsARunThatGrows)
{
    BrickRun run;
    arm::TraceReader reader;
    ArmModel model{MotorWiring{}};
    ASSERT_TRUE(reader.feed("0 motor B on fwd 7\n500 mot", run, nullptr));
    model.update(run);
    EXPECT_TRUE(model.movingAt(400));
    ASSERT_TRUE(reader.feed("or B off fwd 7\n", run, nullptr));
    model.update(run);
    EXPECT_FALSE(model.movingAt(600));
    EXPECT_NEAR(model.poseAt(600).arm, 15, 1e-9);
}

struct BadLine {
    const char *line;
    const char *reason;
};

TEST(TraceReader, NamesTheMalformedLine)
{
    const BadLine cases[] = {
        {"ARM;U;100", "line 2: does not start with a time"},
        {"5 motor D on fwd 7", "line 2: expected \"motor"},
        {"5 motor A on fwd 8", "line 2: expected \"motor"},
        {"5 motor A spin fwd 7", "line 2: expected \"motor"},
        {"5 sound 6", "line 2: expected \"sound 0-5\""},
        {"5", "line 2: has a time but nothing happens"},
        {"1 sound 1", "line 2: its time is earlier"},
    };
    for (const BadLine &c : cases) {
        BrickRun run;
        arm::TraceReader reader;
        QString error;
        const QByteArray text = QByteArray("2 task 0 started\n") + c.line + '\n';
        // The error text is checked only by its start, so the reader may add detail after the
        // reason.
        EXPECT_FALSE(reader.feed(text, run, &error)) << c.line;
        EXPECT_TRUE(error.startsWith(QLatin1String(c.reason))) << error.toStdString();
    }
}

TEST(TraceReader, SkipsTaskLinesAndKeepsSounds)
{
    // Task lines add no output change, yet the last one's time, 20, becomes endMs; the sound line
    // is kept with its time and number.
    const BrickRun run = RunOf("0 task 0 started\n10 sound 3\n20 task 0 ended\n");
    EXPECT_EQ(run.changeCount(), 0);
    ASSERT_EQ(run.sounds.size(), 1u);
    EXPECT_EQ(run.sounds[0].ms, 10);
    EXPECT_EQ(run.sounds[0].sound, 3);
    EXPECT_EQ(run.endMs, 20);
}

// Live lines keep the brick's own spacing however late they arrive, so the live pose is the
// trace's pose; a brick whose clock starts over continues the run after what came before.
TEST(LiveFeed, StampsLinesWithTheBricksOwnTime)
{
    // take fills run with the lines this feed collected, so it is constructed before the first
    // line is published.
    arm::LiveFeed feed;
    const struct {
        const char *line;
        int arrivesAfterMs; // since the line before
        qint64 gapMs;       // after the line before, in the run; -1: at least 0
    } lines[] = {
        {"5000 motor B on fwd 7", 0, -1},   {"5250 motor B off fwd 7", 40, 250},
        {"5260 motor B on rev 7", 200, 10}, {"5700 motor B off rev 7", 0, 440},
        {"20 motor B on fwd 7", 30, -1}, // a new brick
        {"320 motor B off fwd 7", 0, 300},
    };
    // The sleeps make arrival differ from the brick's spacing: line two arrives 40 ms after line
    // one but is stamped 250 ms later, and line three arrives 200 ms late but stays only 10 ms
    // after.
    for (const auto &l : lines) {
        QThread::msleep(l.arrivesAfterMs);
        sim::PublishBrickLine(QString::fromLatin1(l.line));
    }
    BrickRun run;
    feed.take(run);
    // All six lines drive output B, index 1, so their stamps can be compared in order.
    const std::vector<arm::OutputChange> &changes = run.outputs[1];
    ASSERT_EQ(changes.size(), std::size(lines));
    // Gaps are compared, not absolute times, because the run's start offset is not fixed. At "20
    // motor B on" the brick clock went back from 5700, so only a gap of at least 0 is required,
    // and the next line must still keep the brick's 300 ms.
    for (size_t i = 1; i < changes.size(); ++i) {
        SCOPED_TRACE(lines[i].line);
        const qint64 gap = changes[i].ms - changes[i - 1].ms;
        if (lines[i].gapMs < 0)
            EXPECT_GE(gap, 0);
        else
            EXPECT_EQ(gap, lines[i].gapMs);
    }
}

} // namespace
