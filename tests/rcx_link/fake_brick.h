// A scripted brick on a pseudo-terminal for link tests: echoes what it hears like a serial
// tower, decodes each request and answers with whatever the test's responder returns.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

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

  private:
    void run();
    void handle(QByteArray *buffer);

    Responder m_responder;
    bool m_echo;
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
    int pendingTask = -1, pendingLength = 0, nextIndex = 1;
    QByteArray incoming;
    std::function<bool(const QByteArray &)> silence; // true: ignore this request
    std::function<int(const QByteArray &)> corrupt;  // non-zero: status to answer instead

    std::optional<QByteArray> operator()(const QByteArray &p);
    // The code the brick holds for `task`; empty when none.
    QByteArray held(int task) const;
};
