// Request/reply exchange with the brick over a byte pipe: toggle bit, echo discarding,
// reply matching, timeouts scaled by packet size, quiet time before each request, retries.
#pragma once

#include "rcx/byte_pipe.h"

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <cstdint>

namespace rcx
{

enum class LinkStatus {
    Ok,
    NoEcho,     // the serial tower did not hear its own transmission
    NoReply,    // the tower works but the brick did not answer
    PipeClosed, // the device vanished (tower unplugged, pty hung up)
    Cancelled,  // communication was closed meanwhile
};

struct ExchangeStats {
    qint64 bytesSent = 0;
    qint64 bytesReceived = 0;
    int retries = 0;
};

class RcxTransport
{
  public:
    explicit RcxTransport(BytePipe &pipe) : m_pipe(pipe) {}

    // Sends `payload` (plain opcode first) and waits for a reply with `replyBytes` data
    // bytes, retrying up to `attempts` times; the opcode's toggle form is chosen here.
    // `extraMs` widens the wait for replies the brick needs time to prepare.
    LinkStatus request(const QByteArray &payload, int replyBytes, QByteArray *reply,
                       int attempts = 4, int extraMs = 0);

    // Time budget of one attempt: request and reply at 2400 baud (the echo comes back while
    // the request goes out), a tenth more for slack, and the turnaround margin.
    static int attemptTimeoutMs(int payloadBytes, int replyBytes);

    const ExchangeStats &stats() const { return m_stats; }
    void resetStats() { m_stats = {}; }
    // Serial tower check: sends Alive and reports whether its echo came back (the reply
    // is not needed). A USB tower has no echo; it works when it is open.
    LinkStatus echoTest();

    // Forgets the last opcode (a fresh brick accepts either form).
    void resetToggle() { m_lastOp = -1; }
    // Raised from another thread, makes waiting requests give up at once.
    void setCancelFlag(const std::atomic<bool> *flag) { m_cancel = flag; }

    static constexpr int kQuietMs = 30;
    static constexpr int kMarginMs = 150;

  private:
    uint8_t nextOpcode(uint8_t plainOp) const;
    LinkStatus waitQuiet();
    bool cancelled() const { return m_cancel && m_cancel->load(); }
    LinkStatus attempt(const QByteArray &packet, uint8_t op, int replyBytes, int timeoutMs,
                       QByteArray *reply);

    BytePipe &m_pipe;
    int m_lastOp = -1;
    std::chrono::steady_clock::time_point m_lastRx{};
    ExchangeStats m_stats;
    const std::atomic<bool> *m_cancel = nullptr;
};

} // namespace rcx
