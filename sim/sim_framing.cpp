/*
 * Splits the host's byte stream into requests and frames the replies. FrameDecoder::next tries a
 * request at the buffer's start: normal framing (a 3-byte header, then each byte followed by its
 * complement) or, while fast framing is on, fast framing (one start byte, then bare bytes).
 * parseNormal and parseFast ask requestPayloadLength when the payload is whole, then check the
 * trailing byte against sum. A byte that cannot start a valid request is dropped and the search
 * restarts one byte later, which resynchronises after noise. encodeReply frames an answer the way
 * its request came.
 */
#include "sim_framing.h"

#include "rcx/opcodes.h"

namespace
{

constexpr uint8_t kHeader[3] = {0x55, 0xff, 0x00};
constexpr uint8_t kFastStart = 0xff;
// Larger than any block a host sends; a longer length means the bytes are not a request.
constexpr int kMaxTransferLength = 0x7000;

uint8_t at(const QByteArray &bytes, int i)
{
    return static_cast<uint8_t>(bytes[i]);
}

uint8_t sum(const QByteArray &bytes)
{
    uint8_t s = 0;
    for (char c : bytes)
        s = static_cast<uint8_t>(s + static_cast<uint8_t>(c));
    return s;
}

} // namespace

// TransferData carries its data length in payload bytes 3 and 4, low byte first, so its size is
// known only after five bytes; 00 01 there gives 256, hence 5 + 256 + 1 = 262 payload bytes. Other
// opcodes have a fixed size. Zero tells both parsers to reject the frame.
int requestPayloadLength(const QByteArray &payloadSoFar)
{
    if (payloadSoFar.isEmpty())
        return -1;
    const uint8_t op = at(payloadSoFar, 0);
    if (rcx::plain(op) != static_cast<uint8_t>(rcx::Op::TransferData))
        return 1 + rcx::requestArgCount(op);
    if (payloadSoFar.size() < 5)
        return -1;
    const int length = at(payloadSoFar, 3) | (at(payloadSoFar, 4) << 8);
    if (length > kMaxTransferLength)
        return 0;
    return 5 + length + 1; // opcode, index, length, data, block checksum
}

FrameDecoder::Parse FrameDecoder::parseNormal(SimRequest *out) const
{
    for (int i = 0; i < 3; ++i) {
        if (i >= buffer_.size())
            return Parse::Incomplete;
        if (at(buffer_, i) != kHeader[i])
            return Parse::Invalid;
    }
    QByteArray payload;
    int pos = 3;
    for (;;) {
        const int length = requestPayloadLength(payload);
        if (length == 0)
            return Parse::Invalid;
        // The length stays -1 until enough bytes are seen, so the checksum pair is expected only
        // once the payload has exactly its full size.
        const bool checksumNext = length > 0 && payload.size() == length;
        if (pos + 1 >= buffer_.size())
            return Parse::Incomplete;
        const uint8_t b = at(buffer_, pos), complement = at(buffer_, pos + 1);
        if (static_cast<uint8_t>(~b) != complement)
            return Parse::Invalid;
        pos += 2;
        if (checksumNext) {
            // The checksum is the payload's byte sum modulo 256, header excluded; a one-byte
            // payload of 0x10 has checksum 0x10.
            if (b != sum(payload))
                return Parse::Invalid;
            *out = SimRequest{payload, false};
            return Parse::Complete;
        }
        payload.append(static_cast<char>(b));
    }
}

FrameDecoder::Parse FrameDecoder::parseFast(SimRequest *out) const
{
    QByteArray payload;
    int pos = 1;
    for (;;) {
        const int length = requestPayloadLength(payload);
        if (length == 0)
            return Parse::Invalid;
        if (pos >= buffer_.size())
            return Parse::Incomplete;
        const uint8_t b = at(buffer_, pos++);
        if (length > 0 && payload.size() == length) {
            if (b != sum(payload))
                return Parse::Invalid;
            *out = SimRequest{payload, true};
            return Parse::Complete;
        }
        payload.append(static_cast<char>(b));
    }
}

std::optional<SimRequest> FrameDecoder::next()
{
    while (!buffer_.isEmpty()) {
        SimRequest request;
        Parse result = Parse::Invalid;
        if (at(buffer_, 0) == kHeader[0])
            result = parseNormal(&request);
        else if (fast_ && at(buffer_, 0) == kFastStart)
            result = parseFast(&request);
        if (result == Parse::Incomplete)
            return std::nullopt;
        if (result == Parse::Invalid) {
            buffer_.remove(0, 1);
            continue;
        }
        // Normal framing doubles every payload byte and the checksum after the 3-byte header, so a
        // 1-byte payload uses 3 + 2 * 2 = 7 bytes; fast framing uses the start byte, the payload
        // and the checksum.
        const int consumed =
            request.fast ? 1 + request.payload.size() + 1 : 3 + 2 * (request.payload.size() + 1);
        buffer_.remove(0, consumed);
        return request;
    }
    return std::nullopt;
}

void FrameDecoder::dropPartial()
{
    if (!buffer_.isEmpty())
        buffer_.remove(0, 1);
}

QByteArray encodeReply(const QByteArray &payload, bool fast)
{
    // Fast replies still begin with the normal header; only the complements are left out.
    QByteArray out(reinterpret_cast<const char *>(kHeader), 3);
    for (char c : payload) {
        out.append(c);
        if (!fast)
            out.append(static_cast<char>(~c));
    }
    const uint8_t checksum = sum(payload);
    out.append(static_cast<char>(checksum));
    if (!fast)
        out.append(static_cast<char>(~checksum));
    return out;
}
