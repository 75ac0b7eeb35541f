// The virtual brick's side of the link: the frame decoder on any byte stream (normal and
// fast framing), every request it finds handled by the brick, then the brick's programs run
// for a while in virtual time. Byte 0 picks ROM or firmware mode and the fast framing.
#include "sim_brick.h"
#include "sim_framing.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    SimBrick brick(data[0] & 1, 1);
    brick.vm().setVirtualTime(true);
    FrameDecoder decoder;
    // Fed in uneven pieces, as a serial line delivers them.
    for (size_t pos = 1; pos < size;) {
        const size_t piece = std::min<size_t>(size - pos, 1 + data[pos] % 17);
        decoder.setFastFraming((data[0] & 2) || brick.fastFraming());
        decoder.feed(QByteArray(reinterpret_cast<const char *>(data + pos), qsizetype(piece)));
        pos += piece;
        while (const std::optional<SimRequest> request = decoder.next()) {
            const std::optional<QByteArray> reply = brick.handle(request->payload);
            if (!reply)
                continue;
            // A reply's opcode is the complement of its request's, toggle bit included.
            if (reply->isEmpty() || uint8_t(reply->at(0)) != uint8_t(~request->payload.at(0)))
                std::abort();
            encodeReply(*reply, request->fast);
        }
    }
    decoder.dropPartial();
    brick.vm().runUntil(brick.vm().now() + 5000);
    return 0;
}
