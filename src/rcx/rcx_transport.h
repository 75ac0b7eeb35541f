// Request/reply exchange with the brick over a byte pipe: toggle bit, echo discarding,
// reply matching, timeouts scaled by packet size, retries that never make the brick act
// twice on a command that is not safe to repeat.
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
    // A command that must not run twice got no answer to any of its identical sends: the
    // brick may have acted on it (a brick that stays silent on repeats) or not.
    Unconfirmed,
};

// Commands that do the same when they run twice (stop, delete, set a motor, queries);
// Start task, Play sound, Transfer data and Power off are not.
bool safeToRepeat(uint8_t op);

// Time as the quiet and freshness rules see it: the steady clock and a real sleep, or a test's
// own clock that moves only when the transport sleeps.
class LinkClock
{
  public:
    using TimePoint = std::chrono::steady_clock::time_point;
    virtual ~LinkClock() = default;
    virtual TimePoint now() const { return std::chrono::steady_clock::now(); }
    virtual void sleepFor(std::chrono::steady_clock::duration d);
    static LinkClock &system();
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
    // bytes, with up to `attempts` sends. The toggle bit flips for a new command; a retry
    // is the same message, which a brick that already acted answers with its previous
    // reply (or ignores) instead of acting again. A command safe to repeat goes out with
    // the toggle flipped after two identical sends failed; any other never does, and
    // ends Unconfirmed. `extraMs` widens the wait for replies the brick prepares slowly.
    LinkStatus request(const QByteArray &payload, int replyBytes, QByteArray *reply,
                       int attempts = kAttempts, int extraMs = 0);

    // Time budget of one attempt: request and reply at 2400 baud (the echo comes back while
    // the request goes out), a tenth more for slack, and the turnaround margin.
    static int attemptTimeoutMs(int payloadBytes, int replyBytes);

    const ExchangeStats &stats() const { return m_stats; }
    void resetStats() { m_stats = {}; }
    // Serial tower check: sends Alive and reports whether its echo came back (the reply
    // is not needed), trying up to `attempts` times. A USB tower has no echo; it works
    // when it is open.
    LinkStatus echoTest(int attempts = kEchoAttempts);

    // Whether the brick answered within the last `ms` and nothing failed since: the tower
    // and the brick were both working then.
    bool answeredWithin(int ms) const;
    // Requests and echo tests so far, to tell whether anything went out since.
    quint64 exchanges() const { return m_exchanges; }

    // The clock of the quiet and freshness rules; null: the system's.
    void setClock(LinkClock *clock) { m_clock = clock ? clock : &LinkClock::system(); }

    // Forgets the last opcode (a fresh brick accepts either form).
    void resetToggle() { m_lastOp = -1; }
    // Raised from another thread, makes waiting requests give up at once.
    void setCancelFlag(const std::atomic<bool> *flag) { m_cancel = flag; }

    // Sends of one request before giving up: 0.36^6 < 0.3 % of exchanges lost even when a
    // third of all replies are.
    static constexpr int kAttempts = 6;
    static constexpr int kEchoAttempts = 3;
    // Silence before a retry: the ROM is reported to miss a message that starts within
    // 30 ms of its own. A first send waits only for the line to turn around.
    static constexpr int kQuietMs = 30;
    static constexpr int kTurnaroundMs = 2;
    static constexpr int kMarginMs = 150;

  private:
    uint8_t nextOpcode(uint8_t plainOp) const;
    LinkStatus waitQuiet(int ms);
    bool cancelled() const { return m_cancel && m_cancel->load(); }
    LinkStatus attempt(const QByteArray &packet, uint8_t op, int replyBytes, int timeoutMs,
                       QByteArray *reply, int quietMs);
    LinkStatus echoOnce(int quietMs);

    BytePipe &m_pipe;
    LinkClock *m_clock = &LinkClock::system();
    int m_lastOp = -1;
    LinkClock::TimePoint m_lastRx{};     // the last byte heard from the brick
    LinkClock::TimePoint m_lastAnswer{}; // cleared by a failed exchange
    quint64 m_exchanges = 0;
    ExchangeStats m_stats;
    const std::atomic<bool> *m_cancel = nullptr;
};

} // namespace rcx
