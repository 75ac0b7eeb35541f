// The S-record firmware reader on any bytes.
#include "rcx/firmware_image.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    rcx::FirmwareImage image;
    QString error;
    if (!rcx::parseFirmwareImage(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)),
                                 &image, &error)) {
        if (error.isEmpty())
            std::abort(); // a refusal always says why
        return 0;
    }
    // Every byte the brick is sent lies in its memory, and so does the entry.
    if (image.start < 0x8000 || image.start + image.data.size() > 0xf000 || image.entry < 0x8000 ||
        image.entry >= 0xf000)
        std::abort();
    image.checksum();
    return 0;
}
