// The assembled code, run by the reference evaluator, does what the steps say: every loop
// runs its count, however deep or long, and no branch lands inside an instruction.
#include "reference_rcx.h"
#include "step_script.h"

#include "rcx/listing.h"

#include <gtest/gtest.h>

namespace
{

struct SemanticsCase {
    const char *name;
    QString script;
};

std::vector<SemanticsCase> cases()
{
    return {
        {"Loop1000", QStringLiteral("L1000 B E")},
        {"Loop32767", QStringLiteral("L32767 B E")},
        {"CounterInsideLoop", QStringLiteral("L3 L1000 B E S1 E")},
        {"NestedSix", QStringLiteral("L2 L3 L2 L3 L2 L3 B E E E E E E")},
        {"NestedTwelve", QStringLiteral("L2*12 B E*12")},
        {"NestedDeepThenShallow", QStringLiteral("L2 L2 L2 L2 L2 B E E E E E L3 B E")},
        {"Body70", QStringLiteral("L3 B*70 E")},
        {"Body200", QStringLiteral("L3 B*200 E")},
        {"Body200Nested", QStringLiteral("L4 L1000 B*200 E E")},
        {"LongBodyAroundNested", QStringLiteral("L5 B*100 L6 B*100 E B*100 E")},
        {"FarInsideFar", QStringLiteral("L2 L300 B*130 L7 W5*80 E B E S3 E")},
        {"Wait32767", QStringLiteral("W32767")},
        {"WaitInLoops", QStringLiteral("L300 W32767 L2 W1 E E")},
        {"StrayEndLoop", QStringLiteral("E B L2 B E E B")},
        {"LoopLeftOpen", QStringLiteral("L3 B L4 B")},
        {"NegativeCount", QStringLiteral("L-5 B L3 B E E B L300 L-1 B E E B")},
        {"EmptyLoops", QStringLiteral("L5 E L300 E L2 L2 E E B")},
        {"UnconnectedMotors", QStringLiteral("L2 on:X off:X fwd:X pow:X:3 B E")},
    };
}

void PrintTo(const SemanticsCase &c, std::ostream *os)
{
    *os << c.script.toStdString();
}

class LoopSemantics : public ::testing::TestWithParam<SemanticsCase>
{
};

TEST_P(LoopSemantics, RunsAsWritten)
{
    const SemanticsCase &c = GetParam();
    const rcx::AssembledTask task = assembleScript(c.script);
    ASSERT_TRUE(task.ok()) << task.errors.first().text.toStdString();
    const ReferenceRun run = runReference(task.code);
    const ScriptEffect expected = expectedEffect(c.script);
    const std::string listing = rcx::listing(task.code).join('\n').toStdString();
    ASSERT_TRUE(run.fault.isEmpty()) << run.fault.toStdString() << "\n" << listing;
    EXPECT_EQ(run.soundCount(), expected.sounds) << listing;
    EXPECT_EQ(run.waited, expected.waited);
    EXPECT_LE(run.counterDepth, 1); // the counter stack is only trusted one deep
}

INSTANTIATE_TEST_SUITE_P(Loops, LoopSemantics, ::testing::ValuesIn(cases()),
                         [](const auto &info) { return std::string(info.param.name); });

// Sequential loops reuse the variables of loops that have ended; nesting takes new ones,
// except for the one loop counter loop that may be open at a time.
TEST(LoopVariables, NestingTakesVariablesUpwardsFromTheFirst)
{
    const struct {
        QString script;
        int first;
        std::set<int> expected;
    } cases[] = {
        {QStringLiteral("L3 B E"), 0, {}},
        {QStringLiteral("L300 B E L300 B E"), 0, {0}},
        {QStringLiteral("L2 L2 L2 B E E E L2 L2 B E E"), 0, {0, 1}},
        {QStringLiteral("L1000 L2 L2 B E E E"), 5, {5, 6}},
        {QStringLiteral("L2 L300 L2 B E E E"), 0, {0, 1}},
    };
    for (const auto &c : cases) {
        const rcx::AssembledTask task = assembleScript(c.script, 1, c.first);
        ASSERT_TRUE(task.ok());
        EXPECT_EQ(runReference(task.code).variables, c.expected) << c.script.toStdString();
        EXPECT_EQ(task.variablesUsed, static_cast<int>(c.expected.size()));
    }
}

} // namespace
