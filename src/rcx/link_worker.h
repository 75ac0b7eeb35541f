// The thread that talks to the tower for the RCX control: a queue of jobs run in order on
// one connection, so downloads never freeze the window. Closing cancels what is running
// and turns the queued jobs into no-ops that still report back.
#pragma once

#include "rcx/rcx_link.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace rcx
{

// The open connection as jobs see it; `link` is null while nothing is open.
struct LinkSession {
    std::unique_ptr<BytePipe> pipe;
    std::unique_ptr<RcxLink> link;
    QString label;
};

// The session's link for a job, reopening a device that hung up since the last job (a
// tower plugged back in, a virtual RCX restarted on the same path); null when none is open.
RcxLink *liveLink(LinkSession &s);

class LinkWorker
{
  public:
    // Gets the session, or null when the job was cancelled before it ran.
    using Job = std::function<void(LinkSession *)>;

    LinkWorker();
    ~LinkWorker();
    LinkWorker(const LinkWorker &) = delete;
    LinkWorker &operator=(const LinkWorker &) = delete;

    void post(Job job);
    // Stops the running job at its next packet and cancels everything queued so far.
    void cancelAll();
    // Jobs posted and not yet finished.
    int pending() const;
    // The flag links watch; raised by cancelAll until a job of the new epoch starts.
    const std::atomic<bool> *cancelFlag() const { return &m_cancel; }

  private:
    struct Entry {
        Job job;
        quint64 epoch;
    };
    void run();

    LinkSession m_session;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Entry> m_queue;
    int m_running = 0;
    quint64 m_epoch = 0;
    bool m_stop = false;
    std::atomic<bool> m_cancel{false};
    std::thread m_thread;
};

} // namespace rcx
