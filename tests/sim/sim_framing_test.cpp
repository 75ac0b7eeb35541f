// Packet framing on the brick's side: worked examples, resynchronisation, fast framing.
#include "sim_framing.h"

#include <QList>

#include <gtest/gtest.h>
#include <ostream>

namespace
{

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// One wire capture and the payload the decoder must find in it, both as hex text;
// QByteArray::fromHex skips the space in the last case.
struct FrameCase {
    const char *wire;
    const char *payload; // empty: no request found
};

// gtest prints each case with this, and a case that expects no request shows as "nothing".
void PrintTo(const FrameCase &c, std::ostream *os)
{
    *os << c.wire << " gives " << (*c.payload ? c.payload : "nothing");
}

class FrameDecoderTest : public ::testing::TestWithParam<FrameCase>
{
};

TEST_P(FrameDecoderTest, FindsTheRequestInTheByteStream)
{
    FrameDecoder decoder;
    decoder.feed(hex(GetParam().wire));
    const std::optional<SimRequest> request = decoder.next();
    // An empty payload string marks a case where next() must yield nothing.
    if (QByteArray(GetParam().payload).isEmpty()) {
        EXPECT_FALSE(request.has_value());
        return;
    }
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->payload.toHex(' '), hex(GetParam().payload).toHex(' '));
    EXPECT_FALSE(request->fast);
}

// In standard framing each byte after 55ff00 is followed by its complement, and the last pair is
// the payload's sum: 51 + 05 = 56, so altering 56 or its complement a9 makes the packet invalid.
INSTANTIATE_TEST_SUITE_P(
    Wire, FrameDecoderTest,
    ::testing::Values(FrameCase{"55ff0010ef10ef", "10"},           // Alive
                      FrameCase{"55ff0051ae05fa56a9", "5105"},     // Play sound 5
                      FrameCase{"ff10fe10fe55ff0010ef10ef", "10"}, // tower wake-up bytes first
                      FrameCase{"55ff0010ef55ff0018e718e7", "18"}, // cut-off packet, then a retry
                      FrameCase{"55ff0051ae05fa57a8", ""},         // bad checksum
                      FrameCase{"55ff0051ae05fb56a9", ""},         // bad complement
                      FrameCase{"55ff0051ae05fa56", ""},           // incomplete
                      FrameCase{"55ff004db201fe00ff02fd00ff0af514eb1ee18c73",
                                "4d010002000a141e"},        // a two-byte block
                      FrameCase{"ff6501030507 0b80", ""})); // fast framing while off

TEST(FrameDecoder, FastFramingOnlyWhileTheHelperRuns)
{
    FrameDecoder decoder;
    decoder.setFastFraming(true);
    // With fast framing a request is ff, the payload and one sum byte with no complements:
    // 65+01+03+05+07+0b = 80, and the second request's bytes add up to 8c.
    decoder.feed(hex("ff65010305070b80 ff4d010002000a141e8c"));
    const std::optional<SimRequest> del = decoder.next();
    ASSERT_TRUE(del.has_value());
    EXPECT_TRUE(del->fast);
    EXPECT_EQ(del->payload, hex("65010305070b"));
    const std::optional<SimRequest> block = decoder.next();
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(block->payload, hex("4d010002000a141e"));
    // Nothing may be left once both requests are taken.
    EXPECT_FALSE(decoder.next().has_value());
}

TEST(FrameDecoder, RequestsSplitAcrossReadsAreJoined)
{
    FrameDecoder decoder;
    const QByteArray wire = hex("55ff0051ae05fa56a955ff0010ef10ef");
    QList<QByteArray> found;
    for (char byte : wire) {
        // Feeding one byte at a time and draining next() after each feed shows that partial
        // packets are kept between feeds.
        decoder.feed(QByteArray(1, byte));
        while (std::optional<SimRequest> r = decoder.next())
            found << r->payload;
    }
    EXPECT_EQ(found, (QList<QByteArray>{hex("5105"), hex("10")}));
}

TEST(FrameDecoder, DroppingAStalledPartialLetsTheNextRequestThrough)
{
    FrameDecoder decoder;
    decoder.feed(hex("55ff0045ba0100")); // stalls inside a transfer header
    EXPECT_FALSE(decoder.next().has_value());
    // Each dropPartial() must discard buffered bytes without exposing a request, and the loop ends
    // once the decoder holds no partial packet.
    while (decoder.hasPartial()) {
        decoder.dropPartial();
        EXPECT_FALSE(decoder.next().has_value());
    }
    // A fresh Alive then decodes, so no stale bytes remain in front of it.
    decoder.feed(hex("55ff0010ef10ef"));
    EXPECT_EQ(decoder.next().value().payload, hex("10"));
}

TEST(EncodeReply, MatchesTheBrickOnTheWire)
{
    EXPECT_EQ(encodeReply(hex("ef"), false), hex("55ff00ef10ef10"));
    EXPECT_EQ(encodeReply(hex("ae"), false), hex("55ff00ae51ae51"));
    // The reply to a two-byte payload ends with its sum, da + 00 = da, and that sum's complement.
    EXPECT_EQ(encodeReply(hex("da00"), false), hex("55ff00da2500ffda25"));
    // The fast-download helper answers without complements.
    EXPECT_EQ(encodeReply(hex("8a00"), true), hex("55ff008a008a"));
}

} // namespace
