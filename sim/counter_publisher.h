// Publishes which tasks of a virtual brick run and where (their program counters) to the
// brick listeners of this process. A change of the running tasks or of pause is published
// at once; moving program counters at most every kIntervalMs of the host's clock, so a
// viewer is never flooded and the brick never waits for it.
#pragma once

#include "brick_vm.h"
#include "rcx/brick_listeners.h"

#include <functional>
#include <optional>

class CounterPublisher
{
  public:
    static constexpr double kIntervalMs = 20;

    // Looks at the brick after it ran; `fingerprint` is asked only when a line goes out.
    // True when it published.
    bool poll(const BrickVm &vm, const std::function<quint32()> &fingerprint, double hostMs);
    // When a held-back change is due to go out (the host wakes up for it); empty when none.
    std::optional<double> dueAt() const;

    static sim::BrickCounters countersOf(const BrickVm &vm);

  private:
    bool sameTasks(const BrickVm &vm) const;    // the same tasks run, pause unchanged
    bool sameCounters(const BrickVm &vm) const; // ... each at the same instruction

    sim::BrickCounters m_last;
    double m_lastAt = -1e18;
    bool m_held = false;
};
