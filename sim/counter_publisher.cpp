/*
 * Builds a snapshot of the brick's clock, pause state and the shown instruction of each running
 * task, and publishes it only when it differs from the last one published. poll first makes a
 * cheap check of whether the same tasks run and pause is unchanged. If so, moved counters wait
 * until kIntervalMs of host time has passed since the last line, and dueAt tells the host when
 * that held change is due. Any other change goes out at once.
 */
#include "counter_publisher.h"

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

// Both looks walk the brick's ten tasks without building anything: the host asks after
// every turn of its loop, and most turns change nothing.
bool CounterPublisher::sameTasks(const BrickVm &vm) const
{
    if (vm.paused() != m_last.paused || vm.pausedBy() != m_last.pausedBy)
        return false;
    size_t k = 0;
    for (int task = 0; task < BrickVm::kTasks; ++task) {
        if (!vm.taskRunning(task))
            continue;
        if (k >= m_last.tasks.size() || m_last.tasks[k].first != task)
            return false;
        ++k;
    }
    // Tasks still listed in the last snapshot but no longer running leave k short, so a stopped
    // task counts as a change.
    return k == m_last.tasks.size();
}

bool CounterPublisher::sameCounters(const BrickVm &vm) const
{
    for (const auto &[task, pc] : m_last.tasks)
        if (vm.shownPc(task) != pc)
            return false;
    return true;
}

bool CounterPublisher::poll(const BrickVm &vm, const std::function<quint32()> &fingerprint,
                            double hostMs)
{
    if (sameTasks(vm)) {
        if (hostMs - m_lastAt < kIntervalMs) {
            // Only notes that a counter moved; dueAt then answers m_lastAt + kIntervalMs so the
            // host wakes to publish it.
            m_held = m_held || !sameCounters(vm);
            return false;
        }
        if (sameCounters(vm)) {
            m_held = false;
            return false;
        }
    }
    m_last = countersOf(vm);
    m_last.fingerprint = fingerprint ? fingerprint() : 0;
    m_lastAt = hostMs;
    m_held = false;
    sim::PublishBrickLine(sim::FormatCounters(m_last));
    return true;
}

std::optional<double> CounterPublisher::dueAt() const
{
    if (!m_held)
        return std::nullopt;
    return m_lastAt + kIntervalMs;
}
