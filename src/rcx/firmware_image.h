// RCX firmware images read from S-record files (.lgo, .srec): the contiguous image from its
// lowest address, the entry point and the download checksum the ROM expects.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace rcx
{

struct FirmwareImage {
    uint16_t start = 0; // lowest data address
    uint16_t entry = 0; // start address record, or `start` without one
    QByteArray data;    // bytes from `start`, gaps filled with zero

    // Sum of the first 19456 bytes mod 65536, as Start firmware download carries it.
    uint16_t checksum() const;
};

// Parses S-record text (S0 header, S1/S2/S3 data, S5 count, S7/S8/S9 entry). Every record's
// bytes and the entry address must lie in 0x8000..0xefff, and no two records may give the
// same byte. On failure returns false and a reason naming the line.
bool parseFirmwareImage(const QByteArray &text, FirmwareImage *image, QString *error);
bool readFirmwareFile(const QString &path, FirmwareImage *image, QString *error);

} // namespace rcx
