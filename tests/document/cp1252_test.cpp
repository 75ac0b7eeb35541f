#include "document/cp1252.h"

#include "document_support.h"

#include <gtest/gtest.h>
#include <iconv.h>

namespace
{

// Every byte reads as a character and writes back as itself; the five bytes the code page
// leaves unassigned read as the control character of the same number, as Windows reads them.
TEST(Cp1252, EveryByteRoundTrips)
{
    const QByteArray unassigned("\x81\x8d\x8f\x90\x9d");
    for (int byte = 0; byte < 256; ++byte) {
        const QByteArray one(1, char(byte));
        const QString text = DecodeCp1252(one);
        ASSERT_EQ(text.size(), 1) << byte;
        if (unassigned.contains(char(byte))) {
            EXPECT_EQ(text[0].unicode(), byte) << byte;
        }
        EXPECT_EQ(EncodeCp1252(text), one) << byte;
    }
}

TEST(Cp1252, DiffersFromLatin1WhereItMatters)
{
    const struct {
        char byte;
        char16_t character;
    } cases[] = {{'\x80', u'\u20ac'}, {'\x8a', u'\u0160'}, {'\x9f', u'\u0178'}, {'\xa0', u'\u00a0'},
                 {'\xe9', u'\u00e9'}, {'\x0d', u'\r'},     {'\x96', u'\u2013'}};
    for (const auto &c : cases) {
        EXPECT_EQ(DecodeCp1252(QByteArray(1, c.byte)), QString(QChar(c.character)));
        EXPECT_EQ(EncodeCp1252(QString(QChar(c.character))), QByteArray(1, c.byte));
    }
}

// 0x80-0x9F against the C library's own Windows-1252 table: a wrong but one-to-one entry
// still round-trips, so only an independent table shows it.
TEST(Cp1252, HighControlsMatchTheSystemsCodePage)
{
    const iconv_t cd = iconv_open("UTF-16LE", "CP1252");
    ASSERT_NE(cd, iconv_t(-1)) << "the C library has no CP1252 converter";
    for (int byte = 0x80; byte <= 0x9f; ++byte) {
        char in = char(byte);
        char16_t out = 0;
        char *inPtr = &in;
        char *outPtr = reinterpret_cast<char *>(&out);
        size_t inLeft = 1, outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const bool defined = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1);
        const QString ours = DecodeCp1252(QByteArray(1, char(byte)));
        // The C library may leave the unassigned bytes out; then ours keep their number.
        if (!defined) {
            EXPECT_EQ(ours, QString(QChar(char16_t(byte)))) << std::hex << byte;
        } else {
            EXPECT_EQ(ours, QString(QChar(out))) << std::hex << byte;
            EXPECT_EQ(EncodeCp1252(QString(QChar(out))), QByteArray(1, char(byte)))
                << std::hex << byte;
        }
    }
    iconv_close(cd);
}

TEST(Cp1252, ReportsWhereItFails)
{
    qsizetype where = -1;
    EXPECT_FALSE(EncodeCp1252(u"ab\u0100"_s, &where));
    EXPECT_EQ(where, 2);
    // C1 controls other than the five unassigned bytes are not in the code page.
    EXPECT_FALSE(EncodeCp1252(u"\u0080"_s, &where));
    EXPECT_FALSE(EncodeCp1252(u"\u0091"_s, &where));
}

} // namespace
