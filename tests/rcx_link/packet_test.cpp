// Packets over a byte buffer: framing, reply matching among echo and noise, firmware files.
#include "rcx/firmware_image.h"
#include "rcx/opcodes.h"
#include "rcx/packet.h"
#include "rcx/rcx_link.h"

#include <gtest/gtest.h>
#include <ostream>
#include <utility>
#include <vector>

namespace
{

// Turns hex text into the bytes it spells, so payloads and wire images below can be read as
// written.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

TEST(Packet, EncodesWithComplementsAndChecksum)
{
    struct Case {
        const char *payload, *wire;
    } cases[] = {
        {"10", "55ff0010ef10ef"},
        {"5105", "55ff0051ae05fa56a9"},
        {"ef", "55ff00ef10ef10"},
    };
    // After the 55 ff 00 header, each payload byte is followed by its complement, then comes the
    // sum of the payload bytes and its complement: for 51 05 the sum is 0x56 and its complement is
    // a9.
    for (const Case &c : cases)
        EXPECT_EQ(rcx::encodePacket(hex(c.payload)).toHex(), QByteArray(c.wire)) << c.payload;
}

TEST(Packet, FindsReplyAmongNoiseAndRejectsDamage)
{
    // The first byte e2 is the complement of 0x1d, which is what lets the last check find this
    // reply for request 0x1d.
    const QByteArray reply = rcx::encodePacket(hex("e21e24"));
    QByteArray data;
    int end = 0;
    // Battery request as sent with the toggle bit (0x38): the reply opcode is c7.
    const QByteArray battery = rcx::encodePacket(hex("c71e24"));
    // The reply opcode c7 is the complement of 0x38, and 2 is the number of data bytes expected
    // after it.
    EXPECT_EQ(rcx::findReply(hex("00ff55") + battery + hex("aa"), 0x38, 2, &data, &end),
              rcx::ScanResult::Found);
    EXPECT_EQ(data, hex("1e24"));
    // end points just past the packet: three noise bytes in front plus the 11-byte packet (3
    // header bytes, three byte-and-complement pairs, and the checksum pair).
    EXPECT_EQ(end, 3 + battery.size());
    // The plain request's reply (cf) does not answer the toggled one.
    EXPECT_EQ(rcx::findReply(rcx::encodePacket(hex("cf1e24")), 0x38, 2, &data),
              rcx::ScanResult::NotFound);
    // Six bytes hold only the header, the opcode pair and one data byte, so more input could still
    // complete the reply.
    EXPECT_EQ(rcx::findReply(battery.left(6), 0x38, 2, &data), rcx::ScanResult::Incomplete);
    QByteArray badComplement = battery;
    // Byte 6 is the complement of the first data byte, 1e.
    badComplement[6] = char(0x00);
    EXPECT_EQ(rcx::findReply(badComplement, 0x38, 2, &data), rcx::ScanResult::NotFound);
    QByteArray badSum = rcx::encodePacket(hex("c71e24"));
    // Bytes 9 and 10 are the checksum and its complement, and the complement is rewritten to
    // match, so only the sum itself is wrong.
    badSum[9] = char(uint8_t(badSum[9]) + 1);
    badSum[10] = char(~uint8_t(badSum[9]));
    EXPECT_EQ(rcx::findReply(badSum, 0x38, 2, &data), rcx::ScanResult::NotFound);
    // A damaged copy followed by a good one: the good one is found.
    EXPECT_EQ(rcx::findReply(badSum + battery, 0x38, 2, &data), rcx::ScanResult::Found);
    EXPECT_EQ(rcx::findReply(reply, 0x1d, 2, &data), rcx::ScanResult::Found);
}

// One damaged byte anywhere in a reply, the checksum and its complement included, makes
// it no reply at all.
TEST(Packet, ADamagedByteAnywhereIsRefused)
{
    const QByteArray battery = rcx::encodePacket(hex("c71e24"));
    for (int i = 0; i < battery.size(); ++i) {
        // The lowest and the highest bit of each byte are flipped in turn.
        for (const uint8_t flip : {0x01, 0x80}) {
            QByteArray damaged = battery;
            damaged[i] = char(uint8_t(damaged[i]) ^ flip);
            QByteArray data;
            EXPECT_NE(rcx::findReply(damaged, 0x38, 2, &data), rcx::ScanResult::Found)
                << "byte " << i << " ^ " << int(flip);
        }
    }
}

TEST(Packet, TransferPayloadCarriesIndexLengthAndBlockChecksum)
{
    // 45 is followed by the index 2 and the length 3, both low byte first, then the data, then the
    // low byte of its sum, 0x102.
    EXPECT_EQ(rcx::transferPayload(2, hex("0102ff")).toHex(), QByteArray("45020003000102ff02"));
    // 3 header bytes, each of the 206 bytes doubled by its complement, and the checksum pair: 3 +
    // 412 + 2 = 417.
    EXPECT_EQ(rcx::wireSize(206), 417);
}

struct FirmwareCase {
    const char *name;
    const char *text;
    const char *error; // empty when the file is good
};

// Lets gtest print each case by its name and by whether it should parse.
void PrintTo(const FirmwareCase &c, std::ostream *os)
{
    *os << c.name << (*c.error ? " fails: " : " parses") << c.error;
}

class FirmwareFile : public ::testing::TestWithParam<FirmwareCase>
{
};

TEST_P(FirmwareFile, ParsesOrNamesTheFault)
{
    rcx::FirmwareImage image;
    QString error;
    const bool ok = rcx::parseFirmwareImage(QByteArray(GetParam().text), &image, &error);
    const QString expected = QString::fromLatin1(GetParam().error);
    // A file parses exactly when no error is expected, and a failing one must name the expected
    // fault in its message.
    EXPECT_EQ(ok, expected.isEmpty()) << error.toStdString();
    if (!ok) {
        EXPECT_TRUE(error.contains(expected)) << error.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Records, FirmwareFile,
    ::testing::Values(FirmwareCase{"good", "S00600004844521B\nS1058000010277\nS90380007C\n", ""},
                      FirmwareCase{"badsum", "S1058000010278\n", "line 1: checksum"},
                      FirmwareCase{"nodata", "S90380007C\n", "no data"},
                      FirmwareCase{"low", "S10501000102F6\n", "out of bounds"},
                      FirmwareCase{"garbage", "hello\n", "not an S-record"},
                      FirmwareCase{"count", "S1068000010278\n", "byte count"}),
    [](const auto &info) { return std::string(info.param.name); });

// One S-record line of `type` with `body` (address and data bytes).
QByteArray sRecord(char type, const QByteArray &body)
{
    // The count byte covers the body plus the checksum byte that follows it.
    QByteArray raw = char(body.size() + 1) + body;
    uint8_t sum = 0;
    for (char c : raw)
        sum = uint8_t(sum + uint8_t(c));
    // The checksum is the ones' complement of the sum of the count, address and data bytes: for
    // body 80 00 01 the count is 4, the sum is 0x85 and the checksum is 7A, giving S1048000017A.
    return 'S' + QByteArray(1, type) + (raw + char(~sum)).toHex().toUpper() + "\r\n";
}

struct PlacementCase {
    const char *name;
    std::vector<std::pair<char, QByteArray>> records; // type, address and data as hex
    const char *error;                                // empty when the image is good
    int size = 0;                                     // the image's bytes when good
};

void PrintTo(const PlacementCase &c, std::ostream *os)
{
    *os << c.name;
}

class FirmwarePlacement : public ::testing::TestWithParam<PlacementCase>
{
};

// Every byte of the image and its entry lie in the brick's memory, each given once.
TEST_P(FirmwarePlacement, KeepsTheImageInsideTheBricksMemory)
{
    QByteArray text;
    for (const auto &[type, body] : GetParam().records)
        text += sRecord(type, hex(body.constData()));
    rcx::FirmwareImage image;
    QString error;
    const bool ok = rcx::parseFirmwareImage(text, &image, &error);
    const QString expected = QString::fromLatin1(GetParam().error);
    // ASSERT stops a case whose verdict is wrong before its size or message is checked.
    ASSERT_EQ(ok, expected.isEmpty()) << error.toStdString();
    if (ok)
        EXPECT_EQ(image.data.size(), GetParam().size);
    else
        EXPECT_TRUE(error.contains(expected)) << error.toStdString();
}

const QByteArray kSixteen = "0102030405060708090a0b0c0d0e0f10";

// These cases bound the window at 0x8000 to 0xefff. Sixteen bytes from eff0 end at efff and pass,
// while from eff1 they reach f000 and fail. A 32-bit address whose low half is 8000 is refused,
// and so is one that wraps past zero. Records may touch in any order but may not share a byte. An
// entry must lie in the window and must not be cut down from a wider address.
INSTANTIATE_TEST_SUITE_P(
    Window, FirmwarePlacement,
    ::testing::Values(
        PlacementCase{"lastBytes", {{'1', "eff0" + kSixteen}}, "", 16},
        PlacementCase{"pastTheEnd", {{'1', "eff1" + kSixteen}}, "out of bounds"},
        PlacementCase{"belowTheStart", {{'1', "7fff01"}}, "out of bounds"},
        PlacementCase{"wideAddress", {{'3', "00018000" + kSixteen}}, "out of bounds"},
        PlacementCase{"wrapsAround", {{'3', "fffffff8" + kSixteen}}, "out of bounds"},
        PlacementCase{
            "sameAddressTwice", {{'1', "eff0" + kSixteen}, {'1', "eff0" + kSixteen}}, "overlaps"},
        PlacementCase{"insideAnEarlier", {{'1', "8000" + kSixteen}, {'1', "800f01"}}, "overlaps"},
        PlacementCase{
            "reachesALater", {{'1', "8010" + kSixteen}, {'1', "8001" + kSixteen}}, "overlaps"},
        PlacementCase{"sideBySide", {{'1', "8010" + kSixteen}, {'1', "8000" + kSixteen}}, "", 32},
        PlacementCase{"entryAtTheEnd", {{'1', "800001"}, {'9', "efff"}}, "", 1},
        PlacementCase{"entryPastTheEnd", {{'1', "800001"}, {'9', "f000"}}, "entry address"},
        PlacementCase{
            "entryCutToSixteenBits", {{'1', "800001"}, {'8', "018000"}}, "entry address"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FirmwareImage, FillsGapsTakesEntryAndSums)
{
    // Two records with a gap of two bytes, an S3 record inside 16 bits, entry 0x801a.
    QByteArray text;
    const auto record = [&](char type, const QByteArray &body) { text += sRecord(type, body); };
    record('1', hex("80000102"));
    // The S3 record's 32-bit address 0x00008004 places ff two bytes after the first record ends.
    record('3', hex("00008004ff"));
    record('9', hex("801a"));
    rcx::FirmwareImage image;
    QString error;
    ASSERT_TRUE(rcx::parseFirmwareImage(text, &image, &error)) << error.toStdString();
    EXPECT_EQ(image.start, 0x8000);
    EXPECT_EQ(image.entry, 0x801a);
    // The two uncovered bytes at 0x8002 and 0x8003 come out as zeros.
    EXPECT_EQ(image.data.toHex(), QByteArray("01020000ff"));
    // 01 + 02 + ff gives 0x102.
    EXPECT_EQ(image.checksum(), 0x102);
    rcx::FirmwareImage big;
    big.data = QByteArray(24000, '\x01');
    // 24000 ones would add up to 0x5dc0, so the expected 0x4c00 shows the checksum does not cover
    // every byte of an image this large.
    EXPECT_EQ(big.checksum(), 0x4c00);
}

TEST(Versions, FormatsTwoDigitFields)
{
    // The four fields fill ROM and then FW, each printed as two digits.
    EXPECT_EQ((rcx::Versions{3, 1, 3, 9}.text()), QStringLiteral("ROM 03.01 / FW 03.09"));
    EXPECT_TRUE((rcx::Versions{3, 1, 0, 0}.text().endsWith(QStringLiteral("00.00"))));
}

} // namespace
