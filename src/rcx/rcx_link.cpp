/*
 * Turns RCX operations into request packets sent through the transport. Transport outcomes and
 * brick status bytes become LinkFault values whose text carries the link's label. Queries and
 * direct commands are single requests. Task and firmware downloads send a start request and then
 * stream Transfer data blocks, resending corrupted blocks and checking for cancellation before
 * each one. A failed task attempt restarts with halved blocks. The time estimates add up the same
 * packet sizes at the per-byte wire time plus a turnaround for each exchange.
 */
#include "rcx/rcx_link.h"

#include "rcx/opcodes.h"
#include "rcx/packet.h"

namespace rcx
{

namespace
{

constexpr int kTaskAttempts = 3; // whole-task restarts after lost blocks
constexpr int kBlockResends = 3; // resends of a block the brick found corrupted
// Task blocks are halved per restart but never below this many bytes.
constexpr int kMinTaskBlock = 20;
constexpr int kUnlockExtraMs = 2000; // the ROM checks the image before it answers
// Estimates add 10 ms to the transport's own turnaround per exchange.
constexpr int kTurnaroundMs = RcxTransport::kTurnaroundMs + 10;

// Status bytes the brick returns for Start task download and Transfer data.
enum TransferStatus { kTransferOk = 0, kNoMemory = 1, kBadTask = 2, kBlockChecksum = 3 };

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Little-endian: 300 is appended as 2c 01.
void appendWord(QByteArray *out, int value)
{
    out->append(char(value & 0xff)).append(char((value >> 8) & 0xff));
}

// Request and reply on the wire plus the turnaround. Alive with no data gives (7 + 7) * 4.58 =
// 64.12, truncated to 64, plus kTurnaroundMs.
qint64 exchangeMs(int payloadBytes, int replyBytes)
{
    return qint64((wireSize(payloadBytes) + wireSize(1 + replyBytes)) * kMsPerByte) + kTurnaroundMs;
}

// One exchange per block. Each transfer payload is the block plus 6 bytes (opcode, index, length
// and sum), answered with one status byte, and the last, shorter block counts at its own size.
qint64 transferMs(int dataBytes, int blockSize)
{
    qint64 ms = 0;
    for (int left = dataBytes; left > 0; left -= blockSize)
        ms += exchangeMs(6 + qMin(left, blockSize), 1);
    return ms;
}

// What a silent brick leaves open when a command that must not run twice got no answer.
QString unconfirmedText(uint8_t op)
{
    switch (Op(plain(op))) {
    case Op::StartTask:
        return QStringLiteral("No reply from RCX to Start task: the task may or may not run");
    case Op::PlaySound:
        return QStringLiteral("No reply from RCX to Play sound: it may or may not have played");
    case Op::PowerOff:
        return QStringLiteral("No reply from RCX to Power off: it may or may not be off");
    default:
        return QStringLiteral("No reply from RCX to a Transfer data block: it may or may not "
                              "hold the block");
    }
}

} // namespace

// Two-digit zero-padded fields: 3 and 1 print as 03.01.
QString Versions::text() const
{
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("ROM %1.%2 / FW %3.%4")
        .arg(two(romMajor), two(romMinor), two(fwMajor), two(fwMinor));
}

// Opcode, block index and block length (both little-endian), the block, then the 8-bit sum of the
// block's bytes alone.
QByteArray transferPayload(int index, const QByteArray &block)
{
    QByteArray p(1, char(Op::TransferData));
    appendWord(&p, index);
    appendWord(&p, int(block.size()));
    uint8_t sum = 0;
    for (char c : block)
        sum = uint8_t(sum + uint8_t(c));
    p.append(block).append(char(sum));
    return p;
}

qint64 RcxLink::estimateTaskMs(int codeBytes, int blockSize)
{
    // Start task download is 6 bytes (opcode, a zero byte, task and length words) with one status
    // byte, followed by the blocks.
    return exchangeMs(6, 1) + transferMs(codeBytes, blockSize);
}

qint64 RcxLink::estimateFirmwareMs(int imageBytes)
{
    // Alive, then Delete firmware (opcode and 5-byte key), then Start firmware download (6 bytes,
    // one status byte), then the image blocks.
    return exchangeMs(1, 0) + exchangeMs(6, 0) + exchangeMs(6, 1) +
           transferMs(imageBytes, kFirmwareBlock);
}

qint64 RcxLink::estimateProgramStartMs()
{
    // Three one-byte commands and one two-byte command, the sizes of Alive, Stop all tasks, Delete
    // all tasks and Select program in beginProgram.
    return 3 * exchangeMs(1, 0) + exchangeMs(2, 0);
}

LinkFault RcxLink::fault(LinkFault::Code code, const QString &text) const
{
    return {code, QStringLiteral("%1 (%2)").arg(text, m_label)};
}

// `op` matters only for Unconfirmed, which names the command left in doubt; Ok gives an empty
// fault.
LinkFault RcxLink::fault(LinkStatus status, uint8_t op) const
{
    switch (status) {
    case LinkStatus::Ok:
        return {};
    case LinkStatus::NoEcho:
        return fault(LinkFault::TowerNotResponding, QStringLiteral("Tower not responding"));
    case LinkStatus::NoReply:
        return fault(LinkFault::NoReply, QStringLiteral("No reply from RCX"));
    case LinkStatus::PipeClosed:
        return fault(LinkFault::TowerDisconnected, QStringLiteral("Tower disconnected"));
    case LinkStatus::Cancelled:
        return fault(LinkFault::Cancelled, QStringLiteral("Communication closed"));
    case LinkStatus::Unconfirmed:
        return fault(LinkFault::Unconfirmed, unconfirmedText(op));
    }
    return {};
}

LinkFault RcxLink::alive(int attempts)
{
    return fault(m_transport.request(bytes({int(Op::Alive)}), 0, nullptr, attempts));
}

LinkFault RcxLink::versions(Versions *out)
{
    QByteArray payload(1, char(Op::GetVersions));
    payload.append(reinterpret_cast<const char *>(kVersionKey), sizeof kVersionKey);
    QByteArray reply;
    if (LinkFault f = fault(m_transport.request(payload, 8, &reply)); !f.ok())
        return f;
    // The version words are big-endian, unlike the battery and transfer words: bytes 00 03 give 3.
    const auto be = [&](int i) { return (uint8_t(reply[i]) << 8) | uint8_t(reply[i + 1]); };
    *out = {be(0), be(2), be(4), be(6)};
    return {};
}

LinkFault RcxLink::aliveUnlessFresh()
{
    // Skips the Alive probe when the brick answered within kFreshMs, saving an exchange.
    return m_transport.answeredWithin(kFreshMs) ? LinkFault{} : alive();
}

LinkFault RcxLink::battery(int *millivolts)
{
    QByteArray reply;
    if (LinkFault f = fault(m_transport.request(bytes({int(Op::GetBattery)}), 2, &reply)); !f.ok())
        return f;
    *millivolts = uint8_t(reply[0]) | (uint8_t(reply[1]) << 8);
    return {};
}

LinkFault RcxLink::direct(const QByteArray &payload)
{
    // The first payload byte picks the Unconfirmed text, so the payload must not be empty.
    return fault(m_transport.request(payload, 0, nullptr), uint8_t(payload[0]));
}

LinkFault RcxLink::beginProgram(int slot)
{
    if (LinkFault f = aliveUnlessFresh(); !f.ok())
        return f;
    // A negative slot leaves the selected program unchanged.
    if (slot >= 0) {
        if (LinkFault f = direct(bytes({int(Op::SelectProgram), slot})); !f.ok())
            return f;
    }
    // Tasks are stopped and then deleted; the first failing step ends the sequence with its fault.
    if (LinkFault f = direct(bytes({int(Op::StopAllTasks)})); !f.ok())
        return f;
    return direct(bytes({int(Op::DeleteAllTasks)}));
}

LinkFault RcxLink::transfer(const QByteArray &data, int blockSize, int *status,
                            const std::function<void(qint64)> &sent, int extraMs)
{
    *status = kTransferOk;
    // At least one block, so empty data still sends one empty block. 45 bytes in blocks of 20 give
    // blocks of 20, 20 and 5.
    const int blocks = qMax(1, int((data.size() + blockSize - 1) / blockSize));
    for (int b = 0; b < blocks; ++b) {
        const QByteArray block = data.mid(qsizetype(b) * blockSize, blockSize);
        // Blocks are numbered from 1 and the last always goes out as index 0, so 3 blocks are sent
        // as 1, 2, 0.
        const int index = b + 1 == blocks ? 0 : b + 1;
        const QByteArray payload = transferPayload(index, block);
        // A middle block refused for its checksum goes out up to kBlockResends times in all. Any
        // other status, or a refused final block, leaves the loop with that status.
        for (int resend = 0;; ++resend) {
            if (cancelled())
                return fault(LinkStatus::Cancelled);
            // Resends are the identical block, which a brick that took it answers with its
            // earlier status; a brick silent on repeats leaves it unknown, so the caller
            // starts the task over (Start task download is safe to repeat).
            QByteArray reply;
            const LinkStatus s =
                m_transport.request(payload, 1, &reply, RcxTransport::kAttempts, extraMs);
            if (s != LinkStatus::Ok)
                return fault(s, uint8_t(Op::TransferData));
            *status = uint8_t(reply[0]);
            // A corrupted block is refused and may be sent again, except the last one.
            if (*status != kBlockChecksum || index == 0 || resend + 1 >= kBlockResends)
                break;
        }
        // A non-ok brick status ends the transfer without a fault; the caller reads *status to
        // decide.
        if (*status != kTransferOk)
            return {};
        if (sent)
            sent(qsizetype(b) * blockSize + block.size());
    }
    return {};
}

LinkFault RcxLink::downloadTask(int task, const QByteArray &code, const Progress &progress)
{
    int block = m_taskBlock;
    LinkFault last;
    for (int attempt = 0; attempt < kTaskAttempts; ++attempt) {
        QByteArray start = bytes({int(Op::StartTaskDownload), 0});
        appendWord(&start, task);
        appendWord(&start, int(code.size()));
        QByteArray reply;
        // A failed start request ends the download at once; only transfer failures lead to another
        // attempt.
        if (LinkFault f = fault(m_transport.request(start, 1, &reply)); !f.ok())
            return f;
        const int startStatus = uint8_t(reply[0]);
        if (startStatus == kNoMemory)
            return fault(LinkFault::MemoryFull,
                         QStringLiteral("Not enough memory on the RCX for task %1").arg(task));
        if (startStatus != kTransferOk)
            return fault(
                LinkFault::TaskRefused,
                QStringLiteral("RCX refused task %1 (status %2)").arg(task).arg(startStatus));
        int status = 0;
        last = transfer(code, block, &status, [&](qint64 done) {
            if (progress)
                progress(done, code.size());
        });
        if (last.ok() && status == kTransferOk)
            return {};
        // A disconnected tower or a cancel cannot be cured by another attempt, so it is returned
        // as is.
        if (last.code == LinkFault::TowerDisconnected || last.code == LinkFault::Cancelled)
            return last;
        if (last.ok())
            last = fault(
                LinkFault::BlockChecksum,
                QStringLiteral("Download of task %1 failed (status %2)").arg(task).arg(status));
        // Lost or refused blocks: start the task again with smaller blocks.
        block = qMax(kMinTaskBlock, block / 2);
    }
    // After kTaskAttempts failures, the last attempt's fault is returned: a transport fault or a
    // BlockChecksum fault naming the status.
    return last;
}

LinkFault RcxLink::downloadFirmware(const FirmwareImage &image, const Progress &progress)
{
    if (LinkFault f = aliveUnlessFresh(); !f.ok())
        return f;
    QByteArray del(1, char(Op::DeleteFirmware));
    del.append(reinterpret_cast<const char *>(kVersionKey), sizeof kVersionKey);
    if (LinkFault f = direct(del); !f.ok())
        return f;
    QByteArray start(1, char(Op::StartFirmwareDownload));
    appendWord(&start, image.entry);
    appendWord(&start, image.checksum());
    // Entry and checksum words then a zero byte, answered with one status byte that must be 0.
    start.append('\0');
    QByteArray reply;
    if (LinkFault f = fault(m_transport.request(start, 1, &reply)); !f.ok())
        return f;
    if (reply[0] != 0)
        return fault(
            LinkFault::FirmwareRefused,
            QStringLiteral("RCX refused the firmware download (status %1)").arg(uint8_t(reply[0])));
    int status = 0;
    // Firmware uses the fixed kFirmwareBlock size with no restarts. A failing block ends the
    // download with its fault or its status.
    LinkFault f = transfer(image.data, kFirmwareBlock, &status, [&](qint64 done) {
        if (progress)
            progress(done, image.data.size());
    });
    if (!f.ok())
        return f;
    if (status != kTransferOk)
        return fault(LinkFault::FirmwareRefused,
                     QStringLiteral("Firmware download failed (status %1)").arg(status));
    return {};
}

LinkFault RcxLink::unlock()
{
    QByteArray payload(1, char(Op::UnlockFirmware));
    payload.append(reinterpret_cast<const char *>(kUnlockKey), sizeof kUnlockKey);
    QByteArray reply;
    // Two attempts, each with kUnlockExtraMs added to the wait for the 25-byte reply.
    if (LinkFault f = fault(m_transport.request(payload, 25, &reply, 2, kUnlockExtraMs)); !f.ok())
        return f;
    // The reply must equal kUnlockReply byte for byte, without its terminating null.
    if (reply != QByteArray(kUnlockReply))
        return fault(LinkFault::FirmwareRefused, QStringLiteral("Unlock not confirmed"));
    return {};
}

} // namespace rcx
