#include "counter_publisher.h"

#include <algorithm>

sim::BrickCounters CounterPublisher::countersOf(const BrickVm &vm)
{
    sim::BrickCounters c;
    c.ms = vm.now();
    c.paused = vm.paused();
    c.pausedBy = vm.pausedBy();
    for (int task = 0; task < BrickVm::kTasks; ++task)
        if (vm.taskRunning(task))
            c.tasks.emplace_back(task, vm.shownPc(task));
    return c;
}

bool CounterPublisher::poll(const BrickVm &vm, const std::function<quint32()> &fingerprint,
                            double hostMs)
{
    sim::BrickCounters now = countersOf(vm);
    now.fingerprint = m_last.fingerprint;
    now.ms = m_last.ms;
    if (now == m_last) {
        m_held = false;
        return false;
    }
    const bool sameTasks =
        now.paused == m_last.paused && now.pausedBy == m_last.pausedBy &&
        now.tasks.size() == m_last.tasks.size() &&
        std::equal(now.tasks.begin(), now.tasks.end(), m_last.tasks.begin(),
                   [](const auto &a, const auto &b) { return a.first == b.first; });
    if (sameTasks && hostMs - m_lastAt < kIntervalMs) {
        m_held = true;
        return false;
    }
    now.ms = vm.now();
    now.fingerprint = fingerprint ? fingerprint() : 0;
    m_last = now;
    m_lastAt = hostMs;
    m_held = false;
    sim::PublishBrickLine(sim::FormatCounters(now));
    return true;
}

std::optional<double> CounterPublisher::dueAt() const
{
    if (!m_held)
        return std::nullopt;
    return m_lastAt + kIntervalMs;
}
