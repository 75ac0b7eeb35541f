// The host's side of the link: finding a reply among echo, noise and damaged packets, and
// listing the byte code it carries. The first two bytes pick the request opcode and the
// expected reply length.
#include "rcx/listing.h"
#include "rcx/packet.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t op = data[0];
    const int dataBytes = data[1] % 200;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    QByteArray reply;
    int end = -1;
    if (rcx::findReply(bytes, op, dataBytes, &reply, &end) == rcx::ScanResult::Found) {
        if (reply.size() != dataBytes || end <= 0 || end > bytes.size())
            std::abort();
        // What was found is a packet the host itself would have framed that way.
        QByteArray payload(1, char(~op));
        if (!bytes.left(end).endsWith(rcx::encodePacket(payload + reply)))
            std::abort();
    }
    rcx::listing(bytes);
    return 0;
}
