// The brick's answers to host requests: modes, keys, the toggle rule, downloads, memory.
#include "sim_test_support.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string_view>

namespace
{

struct AnswerCase {
    bool romOnly;
    const char *request;
    const char *reply; // "-" = silent
};

void PrintTo(const AnswerCase &c, std::ostream *os)
{
    *os << (c.romOnly ? "ROM " : "firmware ") << c.request << " answers "
        << (c.reply == std::string_view("-") ? "nothing" : c.reply);
}

class BrickAnswerTest : public ::testing::TestWithParam<AnswerCase>
{
};

TEST_P(BrickAnswerTest, AnswersLikeTheBrick)
{
    TracedBrick b(GetParam().romOnly);
    EXPECT_EQ(b.ask(GetParam().request), QByteArray(GetParam().reply));
}

INSTANTIATE_TEST_SUITE_P(
    Requests, BrickAnswerTest,
    ::testing::Values(
        AnswerCase{false, "10", "ef"}, AnswerCase{false, "18", "e7"}, AnswerCase{true, "10", "ef"},
        AnswerCase{false, "15010305070b", "ea0003000100030009"},
        AnswerCase{true, "15010305070b", "ea0003000100000000"},
        AnswerCase{false, "15010305070c", "-"}, // wrong key
        AnswerCase{false, "30", "cf2823"},      // 9000 mV, little-endian
        AnswerCase{true, "30", "-"},            // the ROM has no battery query
        AnswerCase{false, "5105", "ae"}, AnswerCase{true, "5105", "-"},
        AnswerCase{false, "9102", "6e"}, AnswerCase{false, "9105", "-"},
        AnswerCase{false, "250000000a00", "da00"}, AnswerCase{true, "250000000a00", "-"},
        AnswerCase{false, "25000a000a00", "da02"},    // task 10
        AnswerCase{false, "250000000020", "da01"},    // 8 KB
        AnswerCase{false, "450100010005 05", "ba06"}, // no download started
        AnswerCase{false, "751a803b5700", "-"},       // firmware present: ignored
        AnswerCase{true, "751a803b5700", "8a00"}, AnswerCase{false, "65010305070c", "-"},
        AnswerCase{false, "a54c4547 4fae", "5a4a757374206120626974206f66662074686520626c6f636b21"},
        AnswerCase{false, "f0", "-"}));

// The same opcode twice in a row is a resend after a lost reply: the brick does not act on
// it again, and answers it again, or (set silent on repeats) not at all.
TEST(Brick, ARepeatedOpcodeIsNotExecutedAndAnsweredAgainOrNot)
{
    const struct {
        const char *name;
        bool silent;
        const char *repeatedSound, *repeatedBlock; // the answers to the repeats
    } cases[] = {{"answering", false, "ae", "ba00"}, {"silent on repeats", true, "-", "-"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TracedBrick b;
        b.brick.setSilentOnRepeats(c.silent);
        EXPECT_EQ(b.ask("5101"), "ae");
        EXPECT_EQ(b.ask("5101"), c.repeatedSound);
        EXPECT_EQ(b.ask("5901"), "a6");
        EXPECT_EQ(b.ask("5103"), "ae");
        EXPECT_EQ(b.lines, (QStringList{"0 sound 1", "0 sound 1", "0 sound 3"}));
        // A block resent after its reply was lost is not stored twice.
        ASSERT_EQ(b.ask("250000000400"), "da00");
        EXPECT_EQ(b.ask("450100020051 01 52"), "ba00");
        EXPECT_EQ(b.ask("450100020051 01 52"), c.repeatedBlock);
        EXPECT_EQ(b.ask("4d0000020051 02 00"), "b200");
        EXPECT_EQ(b.brick.task(0, 0), hex("51015102"));
    }
}

TEST(Brick, TransferStatusesFollowTheBlocks)
{
    TracedBrick b;
    ASSERT_EQ(b.ask("250000000400"), "da00");
    EXPECT_EQ(b.ask("4d0200020051015 2"), "-");     // block 2 before block 1
    EXPECT_EQ(b.ask("4d0100020051 01 00"), "b203"); // bad block checksum
    EXPECT_EQ(b.ask("450100020051 01 52"), "ba00");
    EXPECT_EQ(b.ask("4d0000020051 02 00"), "b200"); // last block: checksum not checked
    EXPECT_EQ(b.brick.task(0, 0), hex("51015102"));
    EXPECT_EQ(b.ask("450000020051 02 53"), "ba06"); // the download is over
}

TEST(Brick, MemoryIsSharedByAllProgramSlots)
{
    TracedBrick b;
    const QByteArray big(SimBrick::kProgramMemory - 10, '\x50');
    ASSERT_TRUE(b.download(0, big, 200));
    EXPECT_EQ(b.ask("9901"), "66");
    EXPECT_EQ(b.ask("250000000b00"), "da01"); // 11 bytes do not fit in another slot
    EXPECT_EQ(b.ask("2d0000000a00"), "d200"); // 10 do
    EXPECT_EQ(b.ask("9100"), "6e");
    // Replacing a task frees its old body first.
    EXPECT_EQ(b.ask("250000000118"), "da01"); // one byte more than the whole memory
    EXPECT_EQ(b.ask("2d0000000018"), "d200");
    EXPECT_EQ(b.brick.freeMemory(), 0);
}

TEST(Brick, MemoryMapShowsTheFreeSpace)
{
    TracedBrick b;
    ASSERT_TRUE(b.download(0, QByteArray(10, '\x50')));
    const std::optional<QByteArray> reply = b.brick.handle(hex("20"));
    ASSERT_TRUE(reply.has_value());
    ASSERT_EQ(reply->size(), 1 + 188);
    auto address = [&](int index) {
        return (quint8(reply->at(1 + 2 * index)) << 8) | quint8(reply->at(2 + 2 * index));
    };
    const int task0 = address(8); // after the slot's eight subroutines
    EXPECT_EQ(address(92) - task0, 10);
    EXPECT_EQ(address(93) - task0, SimBrick::kProgramMemory - 1);
}

TEST(Brick, DownloadedTasksBelongToTheSelectedSlot)
{
    TracedBrick b;
    EXPECT_EQ(b.ask("9102"), "6e");
    ASSERT_TRUE(b.download(3, hex("5103")));
    EXPECT_EQ(b.brick.task(2, 3), hex("5103"));
    EXPECT_TRUE(b.brick.task(0, 3).isEmpty());
    EXPECT_EQ(b.ask("61 03"), "9e"); // delete task
    EXPECT_TRUE(b.brick.task(2, 3).isEmpty());
    // A download started in slot 3 ends there even when the host selects another slot.
    EXPECT_EQ(b.ask("250001000200"), "da00");
    EXPECT_EQ(b.ask("9900"), "66");
    EXPECT_EQ(b.ask("450000020051 04 00"), "ba00");
    EXPECT_EQ(b.brick.task(2, 1), hex("5104"));
    EXPECT_TRUE(b.brick.task(0, 1).isEmpty());
}

// An image the ROM accepts: it carries the phrase, padded to `size` bytes.
QByteArray firmwareImage(int size)
{
    QByteArray image("\x79\x06\x00\x0f");
    image += "Do you byte, when I knock?";
    image += QByteArray(size - image.size(), '\x11');
    return image;
}

QByteArray startFirmware(const QByteArray &image, int checksumDelta = 0)
{
    quint16 sum = 0;
    for (int i = 0; i < image.size() && i < 0x4c00; ++i)
        sum = quint16(sum + quint8(image[i]));
    sum = quint16(sum + checksumDelta);
    QByteArray request = hex("75 00 80");
    request += char(sum & 0xff);
    request += char(sum >> 8);
    request += char(0);
    return request;
}

struct FirmwareCase {
    int size;
    int checksumDelta;
    bool withPhrase;
    bool unlocks;
    bool fast;
};

void PrintTo(const FirmwareCase &c, std::ostream *os)
{
    *os << c.size << " bytes sum+" << c.checksumDelta << (c.withPhrase ? " phrase" : " no phrase")
        << (c.fast ? " fast" : "");
}

class FirmwareTest : public ::testing::TestWithParam<FirmwareCase>
{
};

TEST_P(FirmwareTest, UnlockChecksTheImage)
{
    const FirmwareCase c = GetParam();
    TracedBrick b;
    EXPECT_EQ(b.ask("65010305070b"), "9a");
    EXPECT_EQ(b.ask("15010305070b"), "ea0003000100000000");
    QByteArray image = firmwareImage(c.size);
    if (!c.withPhrase)
        image.replace("knock", "kn0ck");
    EXPECT_EQ(b.ask(startFirmware(image, c.checksumDelta)), "8a00");
    ASSERT_TRUE(b.sendBlocks(image, 200, false));
    EXPECT_EQ(b.ask("a54c45474fae") != "-", c.unlocks);
    EXPECT_EQ(b.brick.hasFirmware(), c.unlocks);
    EXPECT_EQ(b.brick.fastFraming(), c.fast);
    EXPECT_EQ(b.ask("1d010305070b"), c.unlocks ? "e20003000100030009" : "e20003000100000000");
}

INSTANTIATE_TEST_SUITE_P(Images, FirmwareTest,
                         ::testing::Values(FirmwareCase{11080, 0, true, true, false},
                                           FirmwareCase{24000, 0, true, true, false},
                                           FirmwareCase{88, 0, true, true, true}, // helper
                                           FirmwareCase{11080, 1, true, false, false},
                                           FirmwareCase{11080, 0, false, false, false}));

TEST(Brick, ALastBlockZeroChecksTheFirmwareChecksum)
{
    for (int delta : {0, 1}) {
        TracedBrick b(true);
        const QByteArray image = firmwareImage(300);
        EXPECT_EQ(b.ask(startFirmware(image, delta)), "8a00");
        ASSERT_TRUE(b.sendBlocks(image.left(200), 200, false));
        EXPECT_EQ(b.ask(b.transferRequest(0, image.mid(200))).right(2), delta ? "04" : "00");
        EXPECT_EQ(b.ask("a54c45474fae") != "-", delta == 0) << delta;
    }
}

TEST(Brick, PowerOffSilencesTheBrickUnlessTheDelayIsZero)
{
    TracedBrick b;
    EXPECT_EQ(b.ask("b100"), "4e"); // never power down
    EXPECT_EQ(b.ask("60"), "9f");
    EXPECT_EQ(b.ask("10"), "ef");
    EXPECT_EQ(b.ask("b90a"), "46");
    EXPECT_EQ(b.ask("68"), "97");
    EXPECT_EQ(b.ask("18"), "-");
    EXPECT_EQ(b.lines, QStringList{"0 power-off"});
}

} // namespace
