/*
 * Parses S-record text into one contiguous firmware image and computes its download checksum.
 * parseFirmwareImage checks each record's hex, byte count and checksum. It puts data records into
 * an address-ordered map after rejecting any that fall outside 0x8000..0xefff or overlap an
 * earlier record, and it keeps the last entry record it sees. The map is then flattened into a
 * buffer starting at the lowest address, with gaps zero-filled and trailing zeros removed.
 * readFirmwareFile adds a size-capped file read and prefixes either kind of failure with the file
 * name.
 */
#include "rcx/firmware_image.h"

#include "platform/whole_file.h"

#include <QFileInfo>

#include <iterator>
#include <map>

namespace rcx
{

namespace
{

constexpr uint32_t kLowest = 0x8000;
// Data may end exactly at kBeyond, so the last usable byte is 0xefff, while an entry address must
// lie strictly below it.
constexpr uint32_t kBeyond = 0xf000;
constexpr int kChecksumSpan = 0x4c00;
// S-records of the whole memory take some 80 KB; leave room for comments and long records.
constexpr qint64 kMaxFileBytes = 1024 * 1024;

// Why a data record of `size` bytes at `address` cannot join `chunks`: outside the brick's
// memory, or over bytes an earlier record already gave. Empty when it fits.
QString placementFault(const std::map<uint32_t, QByteArray> &chunks, uint32_t address,
                       qsizetype size)
{
    // The end is computed in 64 bits, so a record near the top of the 32-bit address range cannot
    // wrap around and slip past the bound check.
    const uint64_t end = uint64_t(address) + uint64_t(size);
    if (address < kLowest || end > kBeyond)
        return QStringLiteral("address %1 out of bounds (the firmware's memory is 8000-efff)")
            .arg(address, 4, 16);
    // lower_bound finds the first chunk starting at or after the address, and that chunk clashes
    // if it starts before this record ends. For example, a record at 8010 of 16 bytes ends at
    // 8020, so a chunk at 8018 overlaps.
    const auto next = chunks.lower_bound(address);
    if (next != chunks.end() && next->first < end)
        return QStringLiteral("address %1 overlaps an earlier record").arg(address, 4, 16);
    // The chunk just before may still reach into this record: one at 8000 of 0x20 bytes ends at
    // 8020, past 8010. The map never holds overlaps, so checking the two neighbours is enough.
    if (next != chunks.begin()) {
        const auto before = std::prev(next);
        if (uint64_t(before->first) + uint64_t(before->second.size()) > address)
            return QStringLiteral("address %1 overlaps an earlier record").arg(address, 4, 16);
    }
    return QString();
}

// Address width in bytes by record type; 0 for types we do not know.
int addressBytes(char type)
{
    // Types 4 and 6 and any non-digit give 0, which the parser reports as not an S-record.
    switch (type) {
    case '0':
    case '1':
    case '5':
    case '9':
        return 2;
    case '2':
    case '8':
        return 3;
    case '3':
    case '7':
        return 4;
    default:
        return 0;
    }
}

} // namespace

uint16_t FirmwareImage::checksum() const
{
    uint32_t sum = 0;
    // Only the first kChecksumSpan bytes count; a shorter image sums all of its bytes.
    const int n = qMin(int(data.size()), kChecksumSpan);
    for (int i = 0; i < n; ++i)
        sum += uint8_t(data[i]);
    return uint16_t(sum);
}

bool parseFirmwareImage(const QByteArray &text, FirmwareImage *image, QString *error)
{
    std::map<uint32_t, QByteArray> chunks;
    bool haveEntry = false;
    uint32_t entry = 0;
    int lineNo = 0;
    // Lines are split on newline and trimmed, so CRLF endings and blank lines pass. lineNo still
    // counts blank lines, so an error names the real line.
    for (QByteArray line : text.split('\n')) {
        ++lineNo;
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const auto fail = [&](const QString &why) {
            *error = QStringLiteral("line %1: %2").arg(lineNo).arg(why);
            return false;
        };
        const int abytes = line.size() >= 2 && line[0] == 'S' ? addressBytes(line[1]) : 0;
        if (abytes == 0)
            return fail(QStringLiteral("not an S-record"));
        // fromHex skips characters that are not hex digits, so comparing twice the decoded size
        // with the digit count catches stray characters and an odd length.
        const QByteArray raw = QByteArray::fromHex(line.mid(2));
        if (raw.size() * 2 != line.size() - 2 || raw.isEmpty())
            return fail(QStringLiteral("bad hex digits"));
        // The count byte covers address, payload and checksum. An S1 record with count 5 holds 2
        // address bytes, 2 data bytes and 1 checksum byte; anything below abytes + 1 leaves no
        // room for the checksum.
        const int count = uint8_t(raw[0]);
        if (count != raw.size() - 1 || count < abytes + 1)
            return fail(QStringLiteral("byte count does not match the record"));
        // The checksum is the ones' complement of the low byte of the sum of the count, address
        // and payload bytes.
        uint8_t sum = 0;
        for (int i = 0; i < raw.size() - 1; ++i)
            sum = uint8_t(sum + uint8_t(raw[i]));
        if (uint8_t(~sum) != uint8_t(raw.back()))
            return fail(QStringLiteral("checksum mismatch"));
        uint32_t address = 0;
        for (int i = 0; i < abytes; ++i)
            address = (address << 8) | uint8_t(raw[1 + i]);
        // The payload length is count minus the address bytes minus the checksum byte, and it may
        // be zero.
        const QByteArray payload = raw.mid(1 + abytes, count - abytes - 1);
        switch (line[1]) {
        case '1':
        case '2':
        case '3':
            if (const QString fault = placementFault(chunks, address, payload.size());
                !fault.isEmpty())
                return fail(fault);
            // An empty data record passes placement but adds nothing, which keeps zero-size
            // entries out of the map.
            if (!payload.isEmpty())
                chunks.emplace(address, payload);
            break;
        // A later entry record overwrites an earlier one. S0 header and S5 count records are
        // validated above and otherwise ignored.
        case '7':
        case '8':
        case '9':
            haveEntry = true;
            entry = address;
            break;
        default:
            break;
        }
    }
    if (chunks.empty()) {
        *error = QStringLiteral("image contains no data");
        return false;
    }
    if (haveEntry && (entry < kLowest || entry >= kBeyond)) {
        *error = QStringLiteral("entry address %1 lies outside the firmware's memory (8000-efff)")
                     .arg(entry, 4, 16);
        return false;
    }
    // The lowest address becomes start. Every chunk lies in 0x8000..0xefff, so each offset is
    // nonnegative and start fits 16 bits.
    const uint32_t start = chunks.begin()->first;
    QByteArray data;
    for (const auto &[address, bytes] : chunks) {
        const qsizetype offset = qsizetype(address - start);
        // The buffer grows with zeros when a chunk reaches past its end. With chunks at 8000 (4
        // bytes) and 8010, offsets 4..15 stay zero.
        if (data.size() < offset + bytes.size())
            data.resize(offset + bytes.size(), '\0');
        data.replace(offset, bytes.size(), bytes);
    }
    // Trailing zeros need not travel; they do not change the checksum.
    while (!data.isEmpty() && data.back() == '\0')
        data.chop(1);
    image->start = uint16_t(start);
    // Without an entry record the entry is the lowest data address.
    image->entry = uint16_t(haveEntry ? entry : start);
    image->data = data;
    return true;
}

bool readFirmwareFile(const QString &path, FirmwareImage *image, QString *error)
{
    QByteArray text;
    QString why;
    if (!ReadWholeFile(path, kMaxFileBytes, QStringLiteral("a firmware file"), &text, &why)) {
        *error = QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), why);
        return false;
    }
    if (!parseFirmwareImage(text, image, &why)) {
        *error = QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), why);
        return false;
    }
    return true;
}

} // namespace rcx
