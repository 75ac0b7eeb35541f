// Our byte code against nqc's for the same steps: nqc's encodings are the ones proven on
// real bricks, so where both exist they must agree byte for byte.
#include "nqc_listing.h"
#include "peer_tool.h"
#include "step_script.h"

#include "rcx/listing.h"

#include <gtest/gtest.h>

namespace
{

// One agreement case: an NQC body for task main, the same steps in the assembler's script
// language, and any extra tasks that main refers to.
struct NqcCase {
    const char *name;
    QString nqcMain;   // body of task main
    QString script;    // the same steps for our assembler
    QString nqcOthers; // further tasks the main body names
};

// Concatenates the statement the given number of times with no separator; zero or a negative count
// gives an empty string.
QString repeated(const QString &statement, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += statement;
    return text;
}

// repeat(count) { sounds x PlaySound(1); stops x StopAllTasks(); } PlaySound(2);
NqcCase loopCase(const char *name, int count, int sounds, int stops)
{
    // For loopCase("CounterShort", 3, 1, 0) the NQC body is "repeat(3){PlaySound(1);}
    // PlaySound(2);" and the script is "L3 S1*1 stop*0 E S2". The two-argument arg fills %2 and %3
    // once %1 is used.
    return {name,
            QStringLiteral("repeat(%1){%2%3} PlaySound(2);")
                .arg(count)
                .arg(repeated(QStringLiteral("PlaySound(1);"), sounds),
                     repeated(QStringLiteral("StopAllTasks();"), stops)),
            QStringLiteral("L%1 S1*%2 stop*%3 E S2").arg(count).arg(sounds).arg(stops),
            {}};
}

// Neighbouring cases differ by one statement or one count, so each boundary the trailing comments
// mark, such as back 126 against 127 or exit 254 against 255, is checked from both sides.
std::vector<NqcCase> cases()
{
    return {
        loopCase("CounterShort", 3, 1, 0),
        loopCase("CounterLastNearBack", 3, 61, 1),  // back 126
        loopCase("CounterFirstFarBack", 3, 61, 2),  // back 127
        loopCase("CounterLastNearExit", 3, 125, 0), // exit 254
        loopCase("CounterFirstFarExit", 3, 125, 1), // exit 255
        loopCase("CounterBody200", 3, 200, 0),
        loopCase("CounterLargest", 255, 1, 0),
        loopCase("VariableSmallest", 256, 1, 0),
        loopCase("Variable1000", 1000, 1, 0),
        loopCase("VariableLastNearExit", 1000, 122, 1),
        loopCase("VariableFirstFarExit", 1000, 123, 0),
        loopCase("VariableBody200", 32767, 200, 0),
        {"NestedSix",
         QStringLiteral("repeat(2){repeat(3){repeat(4){repeat(5){repeat(6){repeat(7){"
                        "PlaySound(1);}}}}}}"),
         QStringLiteral("L2 L3 L4 L5 L6 L7 S1 E E E E E E"),
         {}},
        {"CounterInsideVariable",
         QStringLiteral("repeat(300){repeat(3){PlaySound(1);} PlaySound(2);}"),
         QStringLiteral("L300 L3 S1 E S2 E"),
         {}},
        {"FarInsideFar",
         QStringLiteral("repeat(3){repeat(1000){%1} PlaySound(2);}")
             .arg(repeated(QStringLiteral("PlaySound(1);"), 200)),
         QStringLiteral("L3 L1000 S1*200 E S2 E"),
         {}},
        {"SequentialLoops",
         QStringLiteral("repeat(2){PlaySound(1);} repeat(300){PlaySound(2);}"
                        "repeat(2){repeat(300){PlaySound(3);}}"),
         QStringLiteral("L2 S1 E L300 S2 E L2 L300 S3 E E"),
         {}},
        {"Steps",
         QStringLiteral("Wait(32767); SetPower(OUT_A+OUT_C,5); Off(OUT_B); Fwd(OUT_C);"
                        "Rev(OUT_A+OUT_B); On(OUT_A+OUT_B+OUT_C); StopAllTasks(); PlaySound(0);"
                        "start t1; PlaySound(5);"),
         QStringLiteral("W32767 pow:02:5 off:1 fwd:2 rev:01 on:012 stop B go:1 S5"),
         QStringLiteral("task t1(){PlaySound(1);}")},
    };
}

void PrintTo(const NqcCase &c, std::ostream *os)
{
    *os << c.nqcMain.toStdString();
}

class NqcAgreement : public ::testing::TestWithParam<NqcCase>
{
};

TEST_P(NqcAgreement, SameBytesAsNqc)
{
    // Every case needs the nqc tool, and SKIP_WITHOUT_PEER handles the case where it is absent.
    if (!nqcAvailable())
        SKIP_WITHOUT_PEER("nqc");
    const NqcCase &c = GetParam();
    QString error;
    // The body is wrapped in task main and followed by the extra tasks, so "start t1" in the Steps
    // case has a task to start. When compiling fails, the result is empty and error says why.
    const auto expected =
        nqcTaskCode(QStringLiteral("task main(){%1}\n%2").arg(c.nqcMain, c.nqcOthers), 0, &error);
    ASSERT_TRUE(expected) << error.toStdString();
    // Our assembler gets the equivalent script, which must assemble without errors before any
    // bytes are compared.
    const rcx::AssembledTask ours = assembleScript(c.script);
    ASSERT_TRUE(ours.ok());
    // Comparing spaced hex strings makes a mismatch readable byte by byte, and our listing is
    // printed to help find where they part.
    EXPECT_EQ(ours.code.toHex(' ').toStdString(), expected->toHex(' ').toStdString())
        << "ours:\n"
        << rcx::listing(ours.code).join('\n').toStdString();
}

// Test names come from each case's name field, while PrintTo shows the NQC body when a parameter
// is printed.
INSTANTIATE_TEST_SUITE_P(Encodings, NqcAgreement, ::testing::ValuesIn(cases()),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
