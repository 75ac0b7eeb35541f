#include "language/reference_text.h"

#include "program_builder.h"

#include <gtest/gtest.h>

namespace
{

TEST(ReferenceText, SectionsFollowTheConnectedMotors)
{
    const QString header = ReferenceHeaderText(), base = ReferenceBaseText(),
                  arm = ReferenceArmText(), claw = ReferenceClawText(),
                  closer = ReferenceCloserText();
    for (int mask = 0; mask < 8; ++mask) {
        MotorWiring wiring;
        if (!(mask & 1))
            wiring.BaseMotor = u"X"_s;
        if (!(mask & 2))
            wiring.ArmMotor = u"X"_s;
        if (!(mask & 4))
            wiring.ClawMotor = u"X"_s;
        const QString expected = header + (mask & 1 ? base : QString()) +
                                 (mask & 2 ? arm : QString()) + (mask & 4 ? claw : QString()) +
                                 closer;
        EXPECT_EQ(BuildReferenceText(wiring), expected) << mask;
    }
}

TEST(ReferenceText, EveryLineEndsWithCrLf)
{
    const QString text = BuildReferenceText({});
    const QStringList lines = text.split(u"\r\n"_s);
    ASSERT_EQ(lines.size(), 2 + 3 * 5 + 20 + 1);
    EXPECT_TRUE(lines.last().isEmpty());
    EXPECT_EQ(lines.filter(u"\n"_s).size() + lines.filter(u"\r"_s).size(), 0);
    EXPECT_EQ(lines[0], u"Command List");
    EXPECT_EQ(lines[1], u"------------");
    EXPECT_EQ(lines[2], u"Turn Left: BASE;L;msec");
    EXPECT_EQ(lines[6], QString(24, u'-'));
    EXPECT_EQ(lines[7], u"Raise Arm: ARM;U;msec");
    EXPECT_EQ(lines[15], u"Claw Power: CLAW;P;power");
    EXPECT_EQ(lines[17], u"Loop: LOOP;numloops");
    EXPECT_EQ(lines[30], u"': Denotes a remark line");
    EXPECT_EQ(lines[31], u"");
    EXPECT_EQ(lines[33], u"       (100 equals one second)");
    EXPECT_EQ(lines[36], u"numloops - number of times to loop (0 for infinite loop)");
}

} // namespace
