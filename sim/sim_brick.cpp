/*
 * Plays the brick's side of the request-reply exchange: handle drops an incomplete request, any
 * request to a brick that is off, and a repeat of the last opcode; it passes the rest to dispatch,
 * whose data becomes the reply after the complemented opcode. In ROM mode only the version,
 * firmware download, unlock and delete requests are served. With firmware, program selection, task
 * downloads, memory map and battery are served too, and any other opcode goes to the BrickVm as a
 * direct command. Task and firmware downloads share one state: a start request sets download_,
 * each transfer block appends to received_, and block index 0 ends it.
 */
#include "sim_brick.h"

#include "rcx/opcodes.h"
#include "sim_framing.h"

#include <cstring>

using rcx::Op;

namespace
{

constexpr uint8_t kStatusOk = 0, kStatusNoMemory = 1, kStatusBadTask = 2, kStatusBlockChecksum = 3,
                  kStatusFirmwareChecksum = 4, kStatusNoDownload = 6;
constexpr uint8_t kRomVersion[4] = {0x00, 0x03, 0x00, 0x01};
constexpr uint8_t kFirmwareVersion[4] = {0x00, 0x03, 0x00, 0x09};
// The ROM refuses a firmware image that does not carry this phrase.
constexpr char kFirmwarePhrase[] = "Do you byte, when I knock?";
// Images below this size are fast-download helpers, not firmware people keep.
constexpr int kHelperImageLimit = 1024;
// Only the first 0x4c00 bytes of a firmware image are summed for its checksum.
constexpr int kFirmwareChecksumSpan = 0x4c00;
// A firmware download whose blocks would exceed this many bytes is abandoned.
constexpr int kMaxFirmwareImage = 0x7000;
constexpr quint16 kMemoryBase = 0xcc00;

uint8_t u8(const QByteArray &bytes, int i)
{
    return static_cast<uint8_t>(bytes[i]);
}
// Low byte first: bytes 0x34 0x12 give 0x1234.
int le16(const QByteArray &bytes, int i)
{
    return u8(bytes, i) | (u8(bytes, i + 1) << 8);
}

bool keyMatches(const QByteArray &args, const uint8_t (&key)[5])
{
    return args.size() == 5 && std::memcmp(args.constData(), key, 5) == 0;
}

// Wraps modulo 256: 0xff plus 0x02 gives 0x01.
uint8_t byteSum(const QByteArray &bytes)
{
    uint8_t s = 0;
    for (char c : bytes)
        s = static_cast<uint8_t>(s + static_cast<uint8_t>(c));
    return s;
}

QByteArray status(uint8_t code)
{
    return QByteArray(1, static_cast<char>(code));
}

} // namespace

SimBrick::SimBrick(bool romOnly, quint32 seed)
    : vm_(seed), mode_(romOnly ? Mode::Rom : Mode::Firmware)
{
    vm_.setProgram(&programs_[program_]);
}

std::optional<QByteArray> SimBrick::handle(const QByteArray &request)
{
    const int length = requestPayloadLength(request);
    if (length <= 0 || request.size() < length || vm_.poweredOff())
        return std::nullopt;
    const uint8_t op = u8(request, 0);
    // The same opcode twice in a row is a retransmission after a lost reply: the brick
    // already acted on it, so it only repeats its answer.
    if (op == lastOpcode_)
        return silentOnRepeats_ ? std::nullopt : std::optional<QByteArray>(lastReply_);
    std::optional<QByteArray> data = dispatch(rcx::plain(op), request.mid(1));
    // A refused request leaves lastOpcode_ alone, so sending it again is handled afresh.
    if (!data)
        return std::nullopt;
    lastOpcode_ = op;
    // The reply starts with the complement of the opcode as received: 0x10 is answered with 0xef.
    lastReply_ = QByteArray(1, static_cast<char>(~op)) + *data;
    return lastReply_;
}

std::optional<QByteArray> SimBrick::dispatch(uint8_t op, const QByteArray &args)
{
    switch (static_cast<Op>(op)) {
    case Op::Alive:
        return QByteArray();
    case Op::GetVersions: {
        // A wrong key gets no reply at all.
        if (!keyMatches(args, rcx::kVersionKey))
            return std::nullopt;
        QByteArray versions(reinterpret_cast<const char *>(kRomVersion), 4);
        if (mode_ == Mode::Firmware)
            return versions + QByteArray(reinterpret_cast<const char *>(kFirmwareVersion), 4);
        // Four zero bytes stand in for the firmware version while no firmware runs.
        return versions + QByteArray(4, '\0');
    }
    case Op::DeleteFirmware:
        return keyMatches(args, rcx::kVersionKey) ? deleteFirmware() : std::nullopt;
    case Op::StartFirmwareDownload:
        return startFirmwareDownload(args);
    case Op::TransferData:
        return transferData(args);
    case Op::UnlockFirmware:
        return keyMatches(args, rcx::kUnlockKey) ? unlockFirmware() : std::nullopt;
    default:
        break;
    }
    if (mode_ != Mode::Firmware)
        return std::nullopt; // the bare ROM knows only the opcodes above
    switch (static_cast<Op>(op)) {
    case Op::GetBattery: {
        // Low byte first: 9000 mV, which is 0x2328, goes out as 0x28 0x23.
        const int millivolts = battery_;
        return QByteArray(1, char(millivolts & 0xff)) +
               QByteArray(1, char((millivolts >> 8) & 0xff));
    }
    case Op::SelectProgram:
        // Programs are numbered from 0; an index at or past kPrograms gets no reply.
        if (u8(args, 0) >= kPrograms)
            return std::nullopt;
        selectProgram(u8(args, 0));
        return QByteArray();
    case Op::DeleteAllTasks:
        deleteTasks();
        return QByteArray();
    case Op::DeleteTask: {
        const int t = u8(args, 0);
        if (t >= BrickVm::kTasks)
            return std::nullopt;
        // Deleting a running task stops every task, not only that one.
        if (vm_.taskRunning(t))
            vm_.stopAllTasks();
        programs_[program_][t].clear();
        return QByteArray();
    }
    case Op::DeleteAllSubroutines: // subroutines are never stored; nothing to free
        return QByteArray();
    case Op::StartTaskDownload:
        return startTaskDownload(args);
    case Op::GetMemoryMap:
        return memoryMap();
    default:
        break;
    }
    // Any other opcode is passed to the VM as an instruction; one the VM refuses gets no reply.
    if (vm_.executeDirect(QByteArray(1, static_cast<char>(op)) + args))
        return QByteArray();
    return std::nullopt;
}

int SimBrick::freeMemory() const
{
    // A task download under way already reserves its whole announced length.
    int used = download_ == Download::Task ? downloadLength_ : 0;
    for (const Program &p : programs_)
        for (const QByteArray &t : p)
            used += t.size();
    return kProgramMemory - used;
}

void SimBrick::selectProgram(int program)
{
    // Tasks stop and any pause ends before the VM is pointed at the other program, so nothing
    // keeps running or stays paused on the old one.
    vm_.stopAllTasks();
    vm_.endPause();
    program_ = program;
    vm_.setProgram(&programs_[program_]);
}

void SimBrick::deleteTasks()
{
    vm_.stopAllTasks();
    for (QByteArray &t : programs_[program_])
        t.clear();
}

std::optional<QByteArray> SimBrick::startTaskDownload(const QByteArray &args)
{
    // The task index is in bytes 1-2 and the length in bytes 3-4.
    const int task = le16(args, 1), length = le16(args, 3);
    // Any earlier download is dropped, even when this one is then refused.
    download_ = Download::None;
    if (task >= BrickVm::kTasks)
        return status(kStatusBadTask);
    // The new body replaces the old one, so the old one's bytes count as free.
    if (length > freeMemory() + programs_[program_][task].size())
        return status(kStatusNoMemory);
    if (vm_.taskRunning(task))
        vm_.stopTask(task);
    vm_.endPause(); // a debugger's pause belongs to the program being replaced
    programs_[program_][task].clear();
    download_ = Download::Task;
    downloadProgram_ = program_;
    downloadTask_ = task;
    downloadLength_ = length;
    // Blocks count from 1; a block with index 0 is the last.
    nextBlock_ = 1;
    received_.clear();
    return status(kStatusOk);
}

std::optional<QByteArray> SimBrick::transferData(const QByteArray &args)
{
    // Block data follows a four-byte header, and its checksum byte follows the data.
    const int index = le16(args, 0), length = le16(args, 2);
    const QByteArray data = args.mid(4, length);
    if (download_ == Download::None)
        return status(kStatusNoDownload);
    // A final block with index 0 is accepted out of sequence and is not checksummed.
    if (index != 0 && index != nextBlock_)
        return std::nullopt; // out of order: the host must have lost track
    if (index != 0 && byteSum(data) != u8(args, 4 + length))
        return status(kStatusBlockChecksum);
    const int limit = download_ == Download::Task ? downloadLength_ : kMaxFirmwareImage;
    // Overrunning the announced length, or the firmware limit, abandons the whole download.
    if (received_.size() + data.size() > limit) {
        download_ = Download::None;
        return status(kStatusNoDownload);
    }
    received_.append(data);
    ++nextBlock_;
    if (download_ == Download::Firmware) {
        // A firmware download ends at Unlock, whatever its last block index was.
        firmwareImage_ = received_;
        // Block 0 ends a firmware download and checks the checksum at once; a mismatch discards
        // the image.
        if (index == 0) {
            download_ = Download::None;
            if (!firmwareChecksumMatches()) {
                firmwareImage_.clear();
                return status(kStatusFirmwareChecksum);
            }
        }
    } else if (index == 0) {
        // The body goes to the program and task recorded at the start, even if another program was
        // selected since.
        programs_[downloadProgram_][downloadTask_] = received_;
        download_ = Download::None;
    }
    return status(kStatusOk);
}

std::optional<QByteArray> SimBrick::startFirmwareDownload(const QByteArray &args)
{
    if (mode_ == Mode::Firmware)
        return std::nullopt; // the running firmware ignores it; delete it first
    // The expected checksum is in bytes 2-3 of the start request.
    firmwareChecksum_ = static_cast<quint16>(le16(args, 2));
    download_ = Download::Firmware;
    nextBlock_ = 1;
    received_.clear();
    firmwareImage_.clear();
    return status(kStatusOk);
}

std::optional<QByteArray> SimBrick::unlockFirmware()
{
    // Firmware that already runs answers the unlock without checking anything.
    if (mode_ == Mode::Firmware)
        return QByteArray(rcx::kUnlockReply);
    const QByteArray image = firmwareImage_;
    // An empty image, a wrong checksum or a missing phrase gets no reply, and the image stays for
    // another try.
    if (image.isEmpty() || !firmwareChecksumMatches() || !image.contains(kFirmwarePhrase))
        return std::nullopt;
    download_ = Download::None;
    firmwareImage_.clear();
    mode_ = Mode::Firmware;
    // An image under 1024 bytes sets fastFraming_.
    fastFraming_ = image.size() < kHelperImageLimit;
    return QByteArray(rcx::kUnlockReply);
}

bool SimBrick::firmwareChecksumMatches() const
{
    quint16 checksum = 0;
    // A 16-bit sum that wraps on overflow.
    for (int i = 0; i < firmwareImage_.size() && i < kFirmwareChecksumSpan; ++i)
        checksum = static_cast<quint16>(checksum + u8(firmwareImage_, i));
    return checksum == firmwareChecksum_;
}

std::optional<QByteArray> SimBrick::deleteFirmware()
{
    // Deleting the firmware erases every task of every program and drops back to ROM mode.
    vm_.stopAllTasks();
    for (Program &p : programs_)
        for (QByteArray &t : p)
            t.clear();
    download_ = Download::None;
    mode_ = Mode::Rom;
    return QByteArray();
}

// 94 big-endian addresses: per program 8 subroutines then 10 tasks, two datalog entries,
// the first free byte and the last valid one.
QByteArray SimBrick::memoryMap() const
{
    QByteArray map;
    auto put = [&map](int address) {
        map.append(static_cast<char>(address >> 8));
        map.append(static_cast<char>(address & 0xff));
    };
    // Subroutines take no memory, so all eight entries of a program repeat the address its first
    // task starts at; with every task empty, every entry is 0xcc00.
    int address = kMemoryBase;
    for (const Program &p : programs_) {
        for (int s = 0; s < 8; ++s)
            put(address);
        for (const QByteArray &t : p) {
            put(address);
            address += t.size();
        }
    }
    // Both datalog entries and the first free byte equal the end of the last task's code.
    put(address);
    put(address);
    put(address);
    put(kMemoryBase + kProgramMemory - 1);
    return map;
}
