// The brick's operations over a transport: link checks, versions, battery, direct commands,
// task downloads into a program slot, firmware download and unlock. Synchronous; the RCX
// control runs it on its worker thread and obri on its own.
#pragma once

#include "rcx/firmware_image.h"
#include "rcx/rcx_transport.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>

namespace rcx
{

// What went wrong, as the control's error event carries it: a number and a text.
struct LinkFault {
    enum Code {
        None = 0,
        TowerNotResponding = 1001,
        NoReply = 1002,
        TowerDisconnected = 1003,
        PortNotOpen = 1004,
        MemoryFull = 1005,
        TaskRefused = 1006,
        BlockChecksum = 1007,
        FirmwareRefused = 1008,
        FirmwareFile = 1009,
        Cancelled = 1010,
        Unconfirmed = 1011, // no answer to a command that must not run twice
    };
    Code code = None;
    QString text;
    bool ok() const { return code == None; }
};

struct Versions {
    int romMajor = 0, romMinor = 0, fwMajor = 0, fwMinor = 0;
    // "ROM 03.01 / FW 03.09".
    QString text() const;
};

using Progress = std::function<void(qint64 done, qint64 total)>;

class RcxLink
{
  public:
    RcxLink(BytePipe &pipe, QString portLabel) : m_transport(pipe), m_label(std::move(portLabel)) {}

    LinkFault alive(int attempts = RcxTransport::kAttempts);
    LinkFault versions(Versions *out);
    // Alive, unless the brick answered within kFreshMs: a download right after the port
    // test does not repeat its handshake.
    LinkFault aliveUnlessFresh();
    LinkFault battery(int *millivolts);
    // A command with an empty reply: sounds, motors, start/stop, select program, power off.
    LinkFault direct(const QByteArray &payload);
    // Makes program `slot` (0-4) the current one. Only firmware knows the command, so an
    // answer also tells an RCX with firmware is there.
    LinkFault selectProgram(int slot);
    // Alive, select program (slot 0-4, or none when negative), stop all tasks, delete all
    // tasks; Alive and the selection are left out when the brick has just answered them.
    LinkFault beginProgram(int slot);
    // Start task download and the Transfer data blocks; restarts the task on lost blocks.
    LinkFault downloadTask(int task, const QByteArray &code, const Progress &progress = {});
    // Alive, Delete firmware, Start firmware download, 200-byte blocks. Unlock is separate.
    LinkFault downloadFirmware(const FirmwareImage &image, const Progress &progress = {});
    // Sends the unlock key; ok only when the brick confirms with its text.
    LinkFault unlock();

    // Largest Transfer data block for tasks; smaller blocks are tried after failures.
    void setTaskBlockSize(int bytes) { m_taskBlock = qBound(1, bytes, 512); }
    int taskBlockSize() const { return m_taskBlock; }
    void setCancelFlag(const std::atomic<bool> *flag)
    {
        m_cancel = flag;
        m_transport.setCancelFlag(flag);
    }

    RcxTransport &transport() { return m_transport; }
    const QString &label() const { return m_label; }

    // Estimated milliseconds a task or firmware download takes at 2400 baud.
    static qint64 estimateTaskMs(int codeBytes, int blockSize);
    static qint64 estimateFirmwareMs(int imageBytes);
    static qint64 estimateProgramStartMs();

    static constexpr int kFirmwareBlock = 200;
    // How long an answer of the brick stands for the Alive a download begins with.
    static constexpr int kFreshMs = 1000;
    static constexpr int kDefaultTaskBlock = 200;

    // The fault for a transport outcome of a request with opcode `op`, or a given code,
    // with the port in its text.
    LinkFault fault(LinkStatus status, uint8_t op = 0) const;
    LinkFault fault(LinkFault::Code code, const QString &text) const;

  private:
    bool cancelled() const { return m_cancel && m_cancel->load(); }
    // One Transfer data sequence; returns the brick's first non-zero status via `status`.
    LinkFault transfer(const QByteArray &data, int blockSize, int *status,
                       const std::function<void(qint64)> &sent, int extraMs = 0);

    RcxTransport m_transport;
    QString m_label;
    int m_taskBlock = kDefaultTaskBlock;
    const std::atomic<bool> *m_cancel = nullptr;
    // The slot the brick answered selecting, and the exchange that was.
    int m_selectedSlot = -1;
    quint64 m_selectedAt = 0;
};

// Transfer data payload: opcode, index, length, data, block checksum.
QByteArray transferPayload(int index, const QByteArray &block);

} // namespace rcx
