// RCX infrared packets: framing with complements and checksum, reply lengths, and finding
// a valid reply in the bytes a tower delivers (echo, noise and partial packets included).
#pragma once

#include <QByteArray>

#include <cstdint>

namespace rcx
{

// Wire form of a request or reply: 55 ff 00, each byte with its complement, checksum pair.
QByteArray encodePacket(const QByteArray &payload);

// Bytes on the wire for a packet of `payloadBytes` (opcode + arguments).
constexpr int wireSize(int payloadBytes)
{
    return 3 + 2 * (payloadBytes + 1);
}

// Milliseconds the infrared link needs per byte at 2400 baud, 8 data bits, odd parity.
constexpr double kMsPerByte = 4.58;

enum class ScanResult { Found, Incomplete, NotFound };

// Looks for a well-formed reply to a request sent with opcode `requestOp` carrying
// `dataBytes` data bytes. On Found, `data` holds the reply's data and `end` the offset
// just past the packet; a malformed candidate is skipped.
ScanResult findReply(const QByteArray &bytes, uint8_t requestOp, int dataBytes, QByteArray *data,
                     int *end = nullptr);

// Reply data length the brick sends for a request opcode (toggle bit ignored); -1 when the
// opcode has no reply (byte-code only).
int replyDataBytes(uint8_t requestOp);

} // namespace rcx
