// A scripted brick on a pseudo-terminal for link tests: echoes what it hears like a serial
// tower, decodes each request and answers with whatever the test's responder returns.
#pragma once

#include "rcx/rcx_transport.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

// A clock for the transport that moves only when the transport sleeps; `onSleep` runs on the
// transport's thread after each sleep.
class StepClock : public rcx::LinkClock
{
  public:
    TimePoint now() const override { return TimePoint(std::chrono::milliseconds(m_ms.load())); }
    void sleepFor(std::chrono::steady_clock::duration d) override
    {
        m_ms += std::chrono::ceil<std::chrono::milliseconds>(d).count();
        if (onSleep)
            onSleep();
    }
    qint64 ms() const { return m_ms.load(); }
    std::function<void()> onSleep;

  private:
    std::atomic<qint64> m_ms{3600 * 1000};
};

class FakeBrick
{
  public:
    // Gets a request's payload with the opcode as sent; returns the reply's data bytes, or
    // nothing to stay silent.
    using Responder = std::function<std::optional<QByteArray>(const QByteArray &payload)>;

    explicit FakeBrick(Responder responder, bool echo = true);
    ~FakeBrick();

    QString devicePath() const { return m_slavePath; }
    // Closes the master side, as when the tower is unplugged.
    void hangUp();
    QList<QByteArray> requests() const;
    QByteArray rawInput() const;
    // A tower that stops (or starts again) hearing its own transmission.
    void setEcho(bool echo) { m_echo = echo; }
    // Sends `bytes` as the brick, outside any exchange, and returns once the tower can read
    // them.
    void sendNow(const QByteArray &bytes);
    // With a clock: for each request, the milliseconds between the brick's last byte and the
    // request's first one (-1 when the brick had sent nothing yet).
    void setClock(const StepClock *clock)
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_clock = clock;
    }
    QList<qint64> quietBefore() const;

  private:
    void run();
    void handle(QByteArray *buffer);
    // Writes as the brick; the caller holds m_lock.
    bool writeLocked(const QByteArray &bytes);

    Responder m_responder;
    std::atomic<bool> m_echo;
    const StepClock *m_clock = nullptr; // this and the next three guarded by m_lock
    qint64 m_lastSentMs = -1;
    qint64 m_quietAtStart = -1; // of the request now arriving
    QList<qint64> m_quietBefore;
    int m_master = -1;
    QString m_slavePath;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    QList<QByteArray> m_requests;
    QByteArray m_raw;
    std::thread m_thread;
};

// Answers like a brick with firmware: versions, battery, unlock, and task downloads (Start
// task download, then blocks 1, 2, ... and index 0 last). Tests bend it through the hooks.
struct TaskBrick {
    std::map<int, QByteArray> tasks; // guarded by `lock` once the brick runs
    mutable std::mutex lock;
    QByteArray versions = QByteArray::fromHex("0003000100030009");
    bool confirmUnlock = true;
    int memory = 6000;
    std::set<int> refusedTasks; // Start task download answered with status 2 (bad task)
    int pendingTask = -1, pendingLength = 0, nextIndex = 1;
    QByteArray incoming;
    std::function<bool(const QByteArray &)> silence; // true: ignore this request
    std::function<int(const QByteArray &)> corrupt;  // non-zero: status to answer instead

    std::optional<QByteArray> operator()(const QByteArray &p);
    // The code the brick holds for `task`; empty when none.
    QByteArray held(int task) const;
};
