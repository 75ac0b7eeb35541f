// Predicted runs: the end stops the arm model is driven against, with the line that drives
// it there, the run time and each motor's time on.
#include "debugger/run_prediction.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

// Compile puts the first text in table slot 1, named Main, and later texts in slots 2 onwards,
// named T1, T2 and so on, joining lines with CRLF. Warnings number these tasks from 0, so slot 1
// is reported as "Task 0".
CompiledProgram Compile(const std::vector<QStringList> &tasks)
{
    TaskTable table;
    for (size_t i = 0; i < tasks.size(); ++i) {
        table.Tasks(int(i) + 1).Name = i == 0 ? u"Main"_s : u"T%1"_s.arg(i);
        table.Tasks(int(i) + 1).Text = tasks[i].join(u"\r\n"_s);
    }
    return CompileToByteCode(table, MotorWiring{});
}

// One parameterised case: a readable name, the text of each task and the exact warnings expected,
// in order.
struct PredictionCase {
    const char *name;
    std::vector<QStringList> tasks;
    QStringList warnings;
};

// Lets gtest show the case name instead of a byte dump of the struct.
void PrintTo(const PredictionCase &c, std::ostream *os)
{
    *os << c.name;
}

class Prediction : public ::testing::TestWithParam<PredictionCase>
{
};

// Times in the texts are hundredths of a second. In UpperStop, ARM;U;100 lifts the arm to 30
// degrees. ARM;U;400 then needs 1 s to reach 60 and spends the other 3 s against the stop.
// StopsInTime ends with the arm exactly at 30 down (45 up, then 75 down), and the claw at 57 of
// 60. A stop that is reached but not pushed against gives no warning.
TEST_P(Prediction, WarnsOfEveryStopTheArmIsDrivenAgainst)
{
    const PredictionCase &c = GetParam();
    const CompiledProgram program = Compile(c.tasks);
    ASSERT_TRUE(program.ok());
    EXPECT_EQ(PredictRun(program, MotorWiring{}).warnings(), c.warnings);
}

// The arm turns 30 degrees a second at power 7 from level (0) to 60 up and 30 down; the
// claw 45 a second from half open (30) to 0 closed and 60 open.
INSTANTIATE_TEST_SUITE_P(
    Programs, Prediction,
    ::testing::Values(
        PredictionCase{"UpperStop",
                       {{u"STARTPROG"_s, u"ARM;U;100"_s, u"ARM;U;400"_s, u"ENDPROG"_s}},
                       {u"Task 0, line 3: the arm reaches its upper stop after 1.0 s and is "
                        "driven against it for 3.0 s"_s}},
        PredictionCase{"LowerStop",
                       {{u"STARTPROG"_s, u"ARM;D;300"_s, u"ENDPROG"_s}},
                       {u"Task 0, line 2: the arm reaches its lower stop after 1.0 s and is "
                        "driven against it for 2.0 s"_s}},
        PredictionCase{"ClawBothWays",
                       {{u"STARTPROG"_s, u"CLAW;O;200"_s, u"CLAW;C;200"_s, u"ENDPROG"_s}},
                       {u"Task 0, line 2: the claw reaches its open stop after 0.7 s and is "
                        "driven against it for 1.3 s"_s,
                        u"Task 0, line 3: the claw reaches its closed stop after 1.3 s and is "
                        "driven against it for 0.7 s"_s}},
        PredictionCase{"InAnotherTask",
                       {{u"STARTPROG"_s, u"GOTO;1"_s, u"WAIT;300"_s, u"ENDPROG"_s},
                        {u"' down to the table"_s, u"ARM;D;200"_s}},
                       {u"Task 1, line 2: the arm reaches its lower stop after 1.0 s and is "
                        "driven against it for 1.0 s"_s}},
        PredictionCase{
            "LeftRunningAtTheEnd",
            {{u"STARTPROG"_s, u"GOTO;1"_s, u"ENDPROG"_s}, {u"WAIT;10"_s, u"BEEP"_s, u"ARM;U;0"_s}},
            {u"Task 1, line 3: the arm is left running when the program ends and "
             "reaches its upper stop 2.0 s later"_s}},
        PredictionCase{"OnUntilTheMainTaskEnds",
                       {{u"STARTPROG"_s, u"GOTO;1"_s, u"WAIT;300"_s, u"ENDPROG"_s}, {u"ARM;U;0"_s}},
                       {u"Task 1, line 1: the arm reaches its upper stop after 2.0 s and is "
                        "driven against it for 1.0 s"_s}},
        PredictionCase{"NamedByTheLineThatSwitchedItOn",
                       {{u"STARTPROG"_s, u"ARM;U;0"_s, u"WAIT;100"_s, u"ARM;P;3"_s, u"WAIT;300"_s,
                         u"ENDPROG"_s}},
                       {u"Task 0, line 2: the arm reaches its upper stop after 2.5 s and is "
                        "driven against it for 1.5 s"_s}},
        PredictionCase{"StopsInTime",
                       {{u"STARTPROG"_s, u"ARM;U;150"_s, u"ARM;D;250"_s, u"CLAW;O;60"_s,
                         u"BASE;L;1000"_s, u"ENDPROG"_s}},
                       {}}),
    [](const auto &info) { return std::string(info.param.name); });

// BASE;L;150 runs 1.5 s, WAIT;50 runs 0.5 s and ARM;D;20 runs 0.2 s, so the run takes 2.2 s. onMs
// is kept per output A, B, C: the base on A for 1500 ms and the arm on B for 200 ms.
TEST(PredictionTimes, RunTimeAndEachMotorsTimeOn)
{
    const CompiledProgram program =
        Compile({{u"STARTPROG"_s, u"BASE;L;150"_s, u"WAIT;50"_s, u"ARM;D;20"_s, u"ENDPROG"_s}});
    const RunPrediction p = PredictRun(program, MotorWiring{});
    EXPECT_FALSE(p.endless);
    EXPECT_EQ(p.runMs, 2200);
    EXPECT_EQ(p.onMs, (std::array<qint64, 3>{1500, 200, 0}));
    EXPECT_TRUE(p.report(MotorWiring{}).startsWith(u"Run time: 2.2 s\n"_s))
        << p.report(MotorWiring{}).toStdString();
}

// 1000 s of base time passes the limit, so runMs is cut to exactly kPredictionLimitMs. The base
// still counts as on for all but at most 100 ms of it.
TEST(PredictionTimes, AProgramPastTheLimitRunsForever)
{
    // 100 times 10 s: longer than the ten minutes a prediction looks ahead.
    const CompiledProgram program = Compile(
        {{u"STARTPROG"_s, u"LOOP;100"_s, u"BASE;L;1000"_s, u"ENDLOOP"_s, u"ENDPROG"_s}});
    const RunPrediction p = PredictRun(program, MotorWiring{});
    EXPECT_TRUE(p.endless);
    EXPECT_EQ(p.runMs, kPredictionLimitMs);
    EXPECT_GE(p.onMs[0], kPredictionLimitMs - 100);
    EXPECT_TRUE(p.report(MotorWiring{})
                    .startsWith(u"Still running after 10 minutes, predicted that far\n"_s))
        << p.report(MotorWiring{}).toStdString();
}

// With a 60000 ms limit the loop never ends. The base, switched on at 0 and never off, counts
// exactly up to the cut.
TEST(PredictionTimes, AMotorOnAtTheCutCountsUpToTheCut)
{
    const CompiledProgram program = Compile({{u"STARTPROG"_s, u"BASE;L;0"_s, u"LOOP;32767"_s,
                                              u"WAIT;100"_s, u"ENDLOOP"_s, u"ENDPROG"_s}});
    ASSERT_TRUE(program.ok());
    const RunPrediction p = PredictRun(program, MotorWiring{}, 60000);
    EXPECT_TRUE(p.endless);
    EXPECT_EQ(p.onMs[0], 60000);
}

// The arm meets its stop 2 s in and is still against it at the cut. The one warning must not claim
// the program ended, because it never did.
TEST(PredictionTimes, ARunCutAtTheLimitNeverEndsAgainstAStop)
{
    const CompiledProgram program = Compile({{u"STARTPROG"_s, u"ARM;U;0"_s, u"LOOP;32767"_s,
                                              u"WAIT;100"_s, u"ENDLOOP"_s, u"ENDPROG"_s}});
    ASSERT_TRUE(program.ok());
    const QStringList warnings = PredictRun(program, MotorWiring{}, 60000).warnings();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_FALSE(warnings[0].contains(u"program ends"_s)) << warnings[0].toStdString();
}

// 100 waits of 327 s end after 9 hours: not forever, only past what a prediction looks at.
TEST(PredictionTimes, ALongRunIsStillRunningNotEndless)
{
    // 100 × 327 s is finite but past the limit. The run is marked endless, yet the report must not
    // call it a run that goes on forever.
    const CompiledProgram program =
        Compile({{u"STARTPROG"_s, u"LOOP;100"_s, u"WAIT;32700"_s, u"ENDLOOP"_s, u"ENDPROG"_s}});
    const RunPrediction p = PredictRun(program, MotorWiring{});
    EXPECT_TRUE(p.endless);
    EXPECT_FALSE(p.report(MotorWiring{}).contains(u"forever"_s));
}

// A motor switched without pause: each millisecond keeps one change at most, however many
// instructions it ran, so memory and time follow the run's length alone.
TEST(PredictionTimes, ChangesWithinAMillisecondAreCoalesced)
{
    // The inner loop flips the arm up and down with no time between. Under a 2000 ms limit each
    // output may hold at most one change per millisecond from 0 to 2000, hence 2001. The arm still
    // counts as on for the whole 2000 ms.
    const CompiledProgram program =
        Compile({{u"STARTPROG"_s, u"LOOP;32767"_s, u"LOOP;32767"_s, u"ARM;U;0"_s, u"ARM;D;0"_s,
                  u"ENDLOOP"_s, u"ENDLOOP"_s, u"ENDPROG"_s}});
    ASSERT_TRUE(program.ok());
    const RunPrediction p = PredictRun(program, MotorWiring{}, 2000);
    for (const auto &changes : p.run.outputs)
        EXPECT_LE(changes.size(), 2001u);
    EXPECT_EQ(p.onMs[1], 2000); // output B drives the arm
}

TEST(PredictionTimes, ACancelEndsThePredictionEarly)
{
    const CompiledProgram program =
        Compile({{u"STARTPROG"_s, u"LOOP;32767"_s, u"BEEP"_s, u"ENDLOOP"_s, u"ENDPROG"_s}});
    // The flag is already set before the call, so the prediction stops before the limit and
    // reports itself cancelled.
    const std::atomic<bool> cancel{true};
    const RunPrediction p = PredictRun(program, MotorWiring{}, kPredictionLimitMs, &cancel);
    EXPECT_TRUE(p.cancelled);
    EXPECT_LT(p.runMs, kPredictionLimitMs);
}

} // namespace
