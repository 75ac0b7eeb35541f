// Steps whose values the brick has no use for (translated unchecked from lines before the
// main task's STARTPROG) emit nothing; calls no compiler makes are errors.
#include "step_script.h"

#include <gtest/gtest.h>

namespace
{

TEST(StepEncoding, ValuesTheBrickIgnoresEmitNothing)
{
    const struct {
        QString script;
        const char *hex;
    } cases[] = {
        {QStringLiteral("pow:0:8 pow:0:-1 pow:1:7"), "13 02 02 07"},
        {QStringLiteral("S6 S-1 S5"), "51 05"},
        {QStringLiteral("go:10 go:-1 go:9"), "71 09"},
        {QStringLiteral("W-5 W0 W1"), "43 02 00 00 43 02 01 00"},
        {QStringLiteral("on:X fwd:XX rev:X off:X pow:X:3 on:X2"), "21 84"},
        {QStringLiteral("on: off:0 fwd:10 rev:012 down stop"), "21 41 e1 83 e1 07 60 50"},
    };
    for (const auto &c : cases) {
        const rcx::AssembledTask task = assembleScript(c.script);
        ASSERT_TRUE(task.ok()) << c.script.toStdString();
        EXPECT_EQ(task.code.toHex(' ').toStdString(), c.hex) << c.script.toStdString();
    }
}

TEST(StepEncoding, OnlyConstantSourcesAreTaken)
{
    // The 4 is the task number, which appears in the error text.
    rcx::TaskAssembler assembler(4);
    // wait, setPower and beginLoop get sources 0, 4 and 1, never the constant source 2.
    assembler.wait(0, 10);
    assembler.setPower(QStringLiteral("0"), 4, 3);
    assembler.beginLoop(1, 3);
    assembler.playSound(1);
    assembler.endLoop();
    const rcx::AssembledTask task = assembler.finish();
    // The three errors come back in call order, the wait's first, and finish returns no code at
    // all.
    ASSERT_EQ(task.errors.size(), 3);
    EXPECT_EQ(task.errors[0].text,
              QStringLiteral("Task 4: wait takes source 2 (a constant), not 0"));
    EXPECT_EQ(task.errors[2].number, rcx::AssemblyErrorNumber::BadStep);
    EXPECT_TRUE(task.code.isEmpty());
}

} // namespace
