/*
 * Converts between Windows-1252 bytes and QString with one UTF-16 unit per byte. Decoding sends
 * bytes 0x80-0x9F through the table and gives every other byte the code point of the same number.
 * Encoding reverses this, looking up characters outside 0x00-0x7F and 0xA0-0xFF in the same table.
 */
#include "document/cp1252.h"

#include <array>

namespace
{

// Characters of 0x80-0x9F; the unassigned bytes keep their own number.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QString DecodeCp1252(const QByteArray &bytes)
{
    // The loop writes every one of the bytes.size() units, so the uninitialized buffer ends fully
    // set.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        out[i] = QChar(byte >= 0x80 && byte <= 0x9F ? kHighControls[byte - 0x80] : char16_t(byte));
    }
    return text;
}

std::optional<QByteArray> EncodeCp1252(const QString &text, qsizetype *badIndex)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int byte = -1;
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            byte = c;
        } else {
            // This is a linear search of 32 entries, and a match at index k gives byte 0x80+k. A
            // surrogate unit never matches, so a character outside the BMP fails at its first
            // unit.
            for (size_t k = 0; k < kHighControls.size(); ++k)
                if (kHighControls[k] == c)
                    byte = int(0x80 + k);
        }
        if (byte < 0) {
            if (badIndex)
                *badIndex = i;
            return std::nullopt;
        }
        bytes[i] = char(byte);
    }
    return bytes;
}
