/*
 * Runs posted jobs one at a time on its own thread, each stamped with the epoch at posting.
 * cancelAll raises the epoch, so older jobs get a null session and can report cancellation without
 * touching the link. On shutdown the remaining jobs still run, with null sessions, before the
 * session is released.
 */
#include "rcx/link_worker.h"

namespace rcx
{

RcxLink *liveLink(LinkSession &s)
{
    if (!s.pipe)
        return nullptr;
    if (!s.pipe->isHealthy()) {
        QString ignored;
        // A failed reopen still returns the link, so the job's own call fails through it.
        if (!s.pipe->open(&ignored))
            return s.link.get();
        // The pipe was reopened, so the transport's toggle starts over.
        s.link->transport().resetToggle();
    }
    return s.link.get();
}

LinkWorker::LinkWorker() : m_thread([this] { run(); }) {}

LinkWorker::~LinkWorker()
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_stop = true;
        m_cancel = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void LinkWorker::post(Job job)
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_queue.push_back({std::move(job), m_epoch});
    }
    m_wake.notify_all();
}

void LinkWorker::cancelAll()
{
    std::lock_guard<std::mutex> g(m_lock);
    ++m_epoch;
    // The flag goes up only when something is running or queued to interrupt.
    if (m_running || !m_queue.empty())
        m_cancel = true;
}

int LinkWorker::pending() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return int(m_queue.size()) + m_running;
}

void LinkWorker::run()
{
    std::unique_lock<std::mutex> g(m_lock);
    for (;;) {
        m_wake.wait(g, [this] { return m_stop || !m_queue.empty(); });
        if (m_stop && m_queue.empty())
            break;
        Entry entry = std::move(m_queue.front());
        m_queue.pop_front();
        // Stale-epoch jobs, and any job run once stopping, get a null session.
        const bool live = entry.epoch == m_epoch && !m_stop;
        // Jobs of the current epoch run with the flag down again.
        if (live)
            m_cancel = false;
        m_running = 1;
        // The lock is released while the job runs, so post and cancelAll do not block.
        g.unlock();
        entry.job(live ? &m_session : nullptr);
        g.lock();
        m_running = 0;
    }
    m_session.link.reset();
    m_session.pipe.reset();
}

} // namespace rcx
