/*
 * Builds and parses the RCX infrared frame: a 55 ff 00 header, each payload byte followed by its
 * complement, then the 8-bit sum of the payload with its complement. encodePacket writes that
 * frame. findReply scans a buffer for headers and lets checkBody verify a body of the length the
 * caller gives. It accepts a body only when its first byte is the complemented request opcode.
 */
#include "rcx/packet.h"

#include "rcx/opcodes.h"

namespace rcx
{

QByteArray encodePacket(const QByteArray &payload)
{
    QByteArray out;
    out.reserve(wireSize(int(payload.size())));
    out.append(char(0x55)).append(char(0xff)).append(char(0x00));
    // The sum wraps at 8 bits: payload 10 gives the frame 55 ff 00 10 ef 10 ef.
    uint8_t sum = 0;
    for (char c : payload) {
        const auto b = uint8_t(c);
        sum = uint8_t(sum + b);
        out.append(char(b)).append(char(~b));
    }
    out.append(char(sum)).append(char(~sum));
    return out;
}

namespace
{

// Checks the packet body starting at `pos` (just past the header): `count` payload bytes
// with complements, then the checksum pair. Returns bytes consumed, 0 when incomplete,
// -1 when malformed.
int checkBody(const QByteArray &bytes, int pos, int count, QByteArray *payload)
{
    // count payload bytes plus the checksum, each as a pair. A reply opcode with one data byte
    // (count 2) needs 6 bytes.
    const int need = 2 * (count + 1);
    if (bytes.size() - pos < need)
        return 0;
    uint8_t sum = 0;
    payload->clear();
    for (int i = 0; i <= count; ++i) {
        const auto b = uint8_t(bytes[pos + 2 * i]);
        const auto c = uint8_t(bytes[pos + 2 * i + 1]);
        // Any pair that is not a byte and its complement rejects the whole candidate, the checksum
        // pair included.
        if (uint8_t(b ^ c) != 0xff)
            return -1;
        if (i < count) {
            sum = uint8_t(sum + b);
            payload->append(char(b));
        } else if (b != sum) {
            return -1;
        }
    }
    return need;
}

} // namespace

ScanResult findReply(const QByteArray &bytes, uint8_t requestOp, int dataBytes, QByteArray *data,
                     int *end)
{
    // The reply's opcode is the request's complement, e.g. 0xef for Alive (0x10). The tower's echo
    // carries the request opcode itself, so it never matches.
    const auto replyOp = uint8_t(~requestOp);
    bool incomplete = false;
    for (int i = 0; i + 2 < bytes.size(); ++i) {
        if (uint8_t(bytes[i]) != 0x55 || uint8_t(bytes[i + 1]) != 0xff || bytes[i + 2] != 0)
            continue;
        QByteArray payload;
        const int used = checkBody(bytes, i + 3, 1 + dataBytes, &payload);
        if (used == 0) {
            // Too short yet: it may still become the reply if its opcode matches so far.
            if (bytes.size() <= i + 3 || uint8_t(bytes[i + 3]) == replyOp)
                incomplete = true;
            continue;
        }
        // A malformed body or another opcode is passed over and the scan resumes one byte later,
        // so a valid reply further on is still found.
        if (used < 0 || uint8_t(payload[0]) != replyOp)
            continue;
        if (data)
            *data = payload.mid(1);
        if (end)
            *end = i + 3 + used;
        return ScanResult::Found;
    }
    return incomplete ? ScanResult::Incomplete : ScanResult::NotFound;
}

int replyDataBytes(uint8_t requestOp)
{
    // The toggle bit is cleared first, so both forms of a command get the same length.
    switch (Op(plain(requestOp))) {
    case Op::GetVersions:
        return 8;
    case Op::GetBattery:
        return 2;
    case Op::StartTaskDownload:
    case Op::TransferData:
    case Op::StartFirmwareDownload:
        return 1;
    case Op::UnlockFirmware:
        return 25;
    case Op::GetMemoryMap:
        return 188;
    case Op::Wait:
    case Op::SetLoopCounter:
    case Op::DecLoopCounterNear:
    case Op::DecLoopCounterFar:
    case Op::BranchNear:
    case Op::BranchFar:
    case Op::SetVariable:
    case Op::SubVariable:
    case Op::TestAndBranchNear:
    case Op::TestAndBranchFar:
        // Byte-code-only opcodes; everything in the default case, Alive and direct commands among
        // them, gets a reply with no data bytes.
        return -1;
    default:
        return 0;
    }
}

} // namespace rcx
