#include "rcx/rcx_transport.h"

#include "rcx/opcodes.h"
#include "rcx/packet.h"

#include <QElapsedTimer>

#include <thread>

namespace rcx
{

namespace
{
constexpr int kPollMs = 50; // how often a waiting request looks at the cancel flag
} // namespace

void LinkClock::sleepFor(std::chrono::steady_clock::duration d)
{
    std::this_thread::sleep_for(d);
}

LinkClock &LinkClock::system()
{
    static LinkClock clock;
    return clock;
}

bool safeToRepeat(uint8_t op)
{
    switch (Op(plain(op))) {
    case Op::StartTask:
    case Op::PlaySound:
    case Op::TransferData:
    case Op::PowerOff:
        return false;
    default:
        return true;
    }
}

int RcxTransport::attemptTimeoutMs(int payloadBytes, int replyBytes)
{
    const int wire = wireSize(payloadBytes) + wireSize(1 + replyBytes);
    return int(wire * kMsPerByte * 1.1) + kMarginMs;
}

uint8_t RcxTransport::nextOpcode(uint8_t plainOp) const
{
    // The brick ignores an opcode equal to the one before, so repeat with the toggle form.
    if (m_lastOp >= 0 && plain(uint8_t(m_lastOp)) == plainOp)
        return toggled(uint8_t(m_lastOp));
    return plainOp;
}

LinkStatus RcxTransport::waitQuiet(int ms)
{
    // Late bytes of an earlier exchange are dropped meanwhile; the quiet time counts from the
    // last of them, as the brick may still be talking.
    for (;;) {
        bool late = false;
        if (!m_pipe.discardInput(&late))
            return LinkStatus::PipeClosed;
        if (late)
            m_lastRx = m_clock->now();
        // A line that keeps talking must not hold a closing link.
        if (cancelled())
            return LinkStatus::Cancelled;
        const auto since = m_clock->now() - m_lastRx;
        const auto quiet = std::chrono::milliseconds(ms);
        if (since >= quiet)
            return LinkStatus::Ok;
        m_clock->sleepFor(quiet - since);
    }
}

LinkStatus RcxTransport::attempt(const QByteArray &packet, uint8_t op, int replyBytes,
                                 int timeoutMs, QByteArray *reply, int quietMs)
{
    if (const LinkStatus s = waitQuiet(quietMs); s != LinkStatus::Ok)
        return s;
    if (cancelled())
        return LinkStatus::Cancelled;
    QElapsedTimer clock;
    clock.start();
    if (!m_pipe.write(packet, timeoutMs))
        return LinkStatus::PipeClosed;
    m_lastOp = op;
    m_stats.bytesSent += packet.size();

    // Skip the echo when it came back whole; a damaged or lost echo is searched through, as
    // the reply's opcode tells it apart.
    const bool echo = m_pipe.hasEcho();
    QByteArray in;
    LinkStatus status = LinkStatus::NoReply;
    for (;;) {
        if (cancelled()) {
            status = LinkStatus::Cancelled;
            break;
        }
        const int left = timeoutMs - int(clock.elapsed());
        if (left <= 0) {
            // Not even an echo: the tower itself is silent.
            status = in.isEmpty() && echo ? LinkStatus::NoEcho : LinkStatus::NoReply;
            break;
        }
        const BytePipe::ReadStatus rs = m_pipe.read(&in, qMin(kPollMs, left));
        if (rs == BytePipe::ReadStatus::Closed) {
            status = LinkStatus::PipeClosed;
            break;
        }
        if (rs != BytePipe::ReadStatus::Data)
            continue;
        m_lastRx = m_clock->now();
        const qsizetype from = echo && in.startsWith(packet) ? packet.size() : 0;
        QByteArray data;
        if (findReply(in.mid(from), op, replyBytes, &data) == ScanResult::Found) {
            if (reply)
                *reply = data;
            status = LinkStatus::Ok;
            break;
        }
    }
    m_stats.bytesReceived += in.size();
    return status;
}

LinkStatus RcxTransport::request(const QByteArray &payload, int replyBytes, QByteArray *reply,
                                 int attempts, int extraMs)
{
    ++m_exchanges;
    const auto plainOp = plain(uint8_t(payload[0]));
    const bool repeatable = safeToRepeat(plainOp);
    const int timeout = attemptTimeoutMs(int(payload.size()), replyBytes) + extraMs;
    QByteArray p = payload;
    p[0] = char(nextOpcode(plainOp));
    LinkStatus status = LinkStatus::NoReply;
    for (int i = 0; i < attempts; ++i) {
        // A brick that acted on the message but stays silent on repeats answers it only
        // as a new command; that is harmless only for commands safe to repeat.
        if (repeatable && i > 0 && i % 2 == 0)
            p[0] = char(toggled(uint8_t(p[0])));
        status = attempt(encodePacket(p), uint8_t(p[0]), replyBytes, timeout, reply,
                         i == 0 ? kTurnaroundMs : kQuietMs);
        m_lastAnswer = status == LinkStatus::Ok ? m_clock->now() : LinkClock::TimePoint{};
        if (status == LinkStatus::Ok || status == LinkStatus::PipeClosed ||
            status == LinkStatus::Cancelled)
            return status;
        if (i + 1 < attempts)
            ++m_stats.retries;
    }
    return status == LinkStatus::NoReply && !repeatable ? LinkStatus::Unconfirmed : status;
}

bool RcxTransport::answeredWithin(int ms) const
{
    return m_lastAnswer != LinkClock::TimePoint{} &&
           m_clock->now() - m_lastAnswer < std::chrono::milliseconds(ms);
}

LinkStatus RcxTransport::echoTest(int attempts)
{
    ++m_exchanges;
    LinkStatus status = LinkStatus::NoEcho;
    // One echo lost on a noisy line is no broken tower.
    for (int i = 0; i < attempts && status == LinkStatus::NoEcho; ++i) {
        if (i > 0)
            ++m_stats.retries;
        status = echoOnce(i == 0 ? kTurnaroundMs : kQuietMs);
    }
    if (status != LinkStatus::Ok)
        m_lastAnswer = {};
    return status;
}

LinkStatus RcxTransport::echoOnce(int quietMs)
{
    if (!m_pipe.hasEcho())
        return m_pipe.isOpen() ? LinkStatus::Ok : LinkStatus::PipeClosed;
    QByteArray p(1, char(nextOpcode(uint8_t(Op::Alive))));
    const QByteArray packet = encodePacket(p);
    if (const LinkStatus s = waitQuiet(quietMs); s != LinkStatus::Ok)
        return s;
    if (!m_pipe.write(packet, int(packet.size() * kMsPerByte) + kMarginMs))
        return LinkStatus::PipeClosed;
    m_lastOp = uint8_t(p[0]);
    m_stats.bytesSent += packet.size();
    QElapsedTimer clock;
    clock.start();
    const int deadline = int(packet.size() * kMsPerByte) + kMarginMs;
    QByteArray in;
    while (in.size() < packet.size()) {
        if (cancelled())
            return LinkStatus::Cancelled;
        const int left = deadline - int(clock.elapsed());
        if (left <= 0)
            return LinkStatus::NoEcho;
        if (m_pipe.read(&in, qMin(kPollMs, left)) == BytePipe::ReadStatus::Closed)
            return LinkStatus::PipeClosed;
        m_lastRx = m_clock->now();
    }
    return in.startsWith(packet) ? LinkStatus::Ok : LinkStatus::NoEcho;
}

} // namespace rcx
