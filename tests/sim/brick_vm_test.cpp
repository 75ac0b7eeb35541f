// Downloaded byte code run on the brick's own clock: exact trace lines in brick ms.
#include "sim_test_support.h"

#include <gtest/gtest.h>
#include <ostream>

namespace
{

// One program to download and run; `name` also names the generated test case, so it must be unique
// and usable as a test name.
struct ProgramCase {
    const char *name;
    // Each entry goes through hex(), so spaces in it only group bytes for reading; an entry's
    // index is the task number it is downloaded as.
    QList<const char *> tasks; // hex byte code of tasks 0, 1, ...
    // Expected trace lines in order, each prefixed with the brick's ms when the change happened.
    QStringList trace;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const ProgramCase &c, std::ostream *os)
{
    *os << c.name;
}

class ProgramRunTest : public ::testing::TestWithParam<ProgramCase>
{
};

TEST_P(ProgramRunTest, TraceShowsEveryChangeAtItsBrickTime)
{
    // A fresh brick per case, so neither clock nor memory carries over between programs.
    TracedBrick b;
    for (int t = 0; t < GetParam().tasks.size(); ++t)
        ASSERT_TRUE(b.download(t, hex(GetParam().tasks[t])));
    // Nothing runs until this request is answered with 8e; the trace then starts with task 0
    // started at brick time 0.
    ASSERT_EQ(b.ask("7100"), "8e");
    // 60 s of brick time is far past the end of every program here; the next check turns a program
    // that never ends into a failure instead of a hang.
    b.brick.vm().runUntil(60000);
    EXPECT_FALSE(b.brick.vm().anyTaskRunning());
    // The whole trace is compared, so a missing, extra or mistimed line fails the case.
    EXPECT_EQ(b.lines, GetParam().trace);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramRunTest,
    ::testing::Values(
        // nqc: OnFwd(A); PlaySound(1); Wait(100); repeat(3){PlaySound(2); Wait(50);}
        //      Off(A); start foo;   foo: SetPower(B,3); OnRev(B); Wait(25); Float(B);
        ProgramCase{"motors_loops_tasks",
                    {"13070207 e187 e181 2181 5101 43026400 820203 3709 5102 43023200 2789 "
                     "2141 7101",
                     "13020203 e102 2182 43021900 2102"},
                    {"0 task 0 started", "0 motor A on fwd 7", "0 sound 1", "1000 sound 2",
                     "1500 sound 2", "2000 sound 2", "2500 motor A off fwd 7",
                     "2500 task 1 started", "2500 task 0 ended", "2500 motor B float fwd 3",
                     "2500 motor B float rev 3", "2500 motor B on rev 3",
                     "2750 motor B float rev 3", "2750 task 1 ended"}},
        // repeat(0) skips its body
        ProgramCase{"zero_repeat",
                    {"820200 3705 5101 2785 5102"},
                    {"0 task 0 started", "0 sound 2", "0 task 0 ended"}},
        // far loop decrement and far branch: repeat(2){PlaySound(1); Wait(1);} PlaySound(3)
        ProgramCase{
            "far_loop",
            {"820202 920b00 5101 43020100 728a00 5103"},
            {"0 task 0 started", "0 sound 1", "10 sound 1", "20 sound 3", "20 task 0 ended"}},
        // nqc's variable loop: var0 = 2; while !(0 >= var0) { var0 -= 1; sound 4; Wait(5) }
        ProgramCase{
            "variable_loop",
            {"1400020200 8542000000000e 3400020100 5104 43020500 2793 5105"},
            {"0 task 0 started", "0 sound 4", "50 sound 4", "100 sound 5", "100 task 0 ended"}},
        // far test-and-branch backwards: x = 5; do x -= 1 while (3 <= x)
        ProgramCase{"far_test_branch",
                    {"1400020500 2706 3400020100 950200030000f5ff 43000000 5101"},
                    {"0 task 0 started", "20 sound 1", "20 task 0 ended"}},
        // a task stopping another: start 1; Wait(10); stop 1
        ProgramCase{"stop_other_task",
                    {"7101 43020a00 8101", "5101 43026400 5102"},
                    {"0 task 0 started", "0 task 1 started", "0 sound 1", "100 task 1 stopped",
                     "100 task 0 ended"}},
        // a task stopping all: start 1; Wait(10); StopAllTasks
        ProgramCase{"stop_all_tasks",
                    {"7101 43020a00 50", "5101 43026400 5102"},
                    {"0 task 0 started", "0 task 1 started", "0 sound 1", "100 task 0 stopped",
                     "100 task 1 stopped"}},
        ProgramCase{"unknown_opcode",
                    {"5101 f7 5102"},
                    {"0 task 0 started", "0 sound 1", "0 task 0 stopped bad opcode f7 at 2"}},
        ProgramCase{"branch_outside_task",
                    {"5101 2710"},
                    {"0 task 0 started", "0 sound 1", "0 task 0 stopped bad branch at 2"}},
        ProgramCase{"truncated_instruction",
                    {"5101 4302"},
                    {"0 task 0 started", "0 sound 1", "0 task 0 stopped bad opcode 43 at 2"}}),
    [](const auto &info) { return std::string(info.param.name); });

// `depth` nested repeat(2) loops around PlaySound(1), laid out as nqc lays out one loop.
QByteArray nestedRepeats(int depth)
{
    // Every byte of `code` is appended in order, so code.size() is always the offset of the next
    // byte.
    QByteArray code;
    // Offset of each loop's two-byte 3700 instruction, which gets patched once the loop's end is
    // known.
    QList<int> decrements;
    for (int i = 0; i < depth; ++i) {
        code += hex("820202");
        decrements << int(code.size());
        // The 00 here is a placeholder, overwritten below with the distance to the loop's end.
        code += hex("3700");
    }
    code += hex("5101");
    // Closes loops innermost first, so each closing instruction lands after the ones of the loops
    // inside it.
    for (int i = depth - 1; i >= 0; --i) {
        // Distance back from the byte after the closing opcode to the loop's 3700. For depth 1 it
        // is 7 + 1 - 3 = 5, giving 2785, and the 00 is patched to 05, matching the zero_repeat
        // program's bytes.
        const int back = int(code.size()) + 1 - decrements[i];
        code += char(0x27);
        code += char(0x80 | back);
        // Patches the placeholder with the distance from it to the current end. For depth 2 the
        // outer one becomes 16 - 4 = 12 and the inner one 14 - 9 = 5.
        code[decrements[i] + 1] = char(code.size() - (decrements[i] + 1));
    }
    return code;
}

TEST(BrickVm, LoopCounterStackHoldsFourLevels)
{
    // Depths one past four check that a fifth counter really breaks the loops, so a stack with
    // more room would fail the test.
    for (int depth : {1, 2, 3, 4, 5}) {
        TracedBrick b;
        ASSERT_TRUE(b.download(0, nestedRepeats(depth)));
        ASSERT_EQ(b.ask("7100"), "8e");
        // 100 brick ms is enough, since PlaySound does not wait.
        b.brick.vm().runUntil(100);
        // Each pass through the innermost body adds one sound 1 line, so depth d should give 2^d
        // lines.
        const qsizetype sounds = b.lines.filter(" sound 1").size();
        if (depth <= 4)
            EXPECT_EQ(sounds, 1 << depth) << depth;
        else // the fifth counter overwrites the fourth and breaks the outer loops
            EXPECT_NE(sounds, 1 << depth) << depth;
        // Even with the counters broken, the task must still end rather than loop forever.
        EXPECT_FALSE(b.brick.vm().anyTaskRunning()) << depth;
    }
}

TEST(BrickVm, ATightLoopStillLetsTheClockRun)
{
    TracedBrick b;
    ASSERT_TRUE(b.download(0, hex("5101 2783"))); // while(true) PlaySound(1);
    ASSERT_EQ(b.ask("7100"), "8e");
    // runUntil is bounded by brick time, not by a count of instructions, so a loop that never
    // waits still returns with the clock at the limit.
    b.brick.vm().runUntil(50);
    EXPECT_EQ(b.brick.vm().now(), 50);
    EXPECT_TRUE(b.brick.vm().taskRunning(0));
    // The stop request is answered even while the task is busy, and it ends the loop at the
    // current brick time.
    EXPECT_EQ(b.ask("50"), "af");
    EXPECT_EQ(b.lines.last(), "50 task 0 stopped");
}

TEST(BrickVm, DirectCommandsDriveTheOutputs)
{
    TracedBrick b;
    // Each request is paired with the trace lines it should add, joined by '|'; an empty string
    // means it must add none.
    const QList<QPair<const char *, const char *>> steps = {
        {"2181", "0 motor A on fwd 7"},
        {"e102", "0 motor B float rev 7"},
        {"13010203", "0 motor A on fwd 3"},
        {"2944", "0 motor C off fwd 7"},
        {"e944", "0 motor C off rev 7"},
        {"2104", "0 motor C float rev 7"},
        {"1b010208", ""}, // power above 7 is ignored
        {"5104", "0 sound 4"},
    };
    for (const auto &[request, line] : steps) {
        // Only the lines added by this request are compared, so earlier steps cannot hide or fake
        // a match.
        const qsizetype before = b.lines.size();
        // "-" means no answer, so every request here must be answered, including the one that
        // changes nothing.
        EXPECT_NE(b.ask(request), "-") << request;
        EXPECT_EQ(b.lines.mid(before).join('|'), QString(line)) << request;
    }
}

} // namespace
