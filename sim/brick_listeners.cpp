/*
 * Keeps a process-wide table of trace-line listeners keyed by id, behind one mutex. Adding hands
 * out the next id, removing erases it, and publishing calls every listener in id order while
 * holding the lock, which is why a removal waits for a call under way.
 */
#include "brick_listeners.h"

#include <map>
#include <mutex>

namespace sim
{

namespace
{

struct Listeners {
    std::mutex mutex;
    std::map<int, BrickListener> byId;
    // Ids start at 1 and each add takes the next one.
    int nextId = 1;
};

Listeners &All()
{
    // Made on first use, whichever function comes first.
    static Listeners listeners;
    return listeners;
}

} // namespace

int AddBrickListener(BrickListener listener)
{
    Listeners &all = All();
    const std::lock_guard lock(all.mutex);
    const int id = all.nextId++;
    all.byId.emplace(id, std::move(listener));
    return id;
}

void RemoveBrickListener(int id)
{
    Listeners &all = All();
    const std::lock_guard lock(all.mutex);
    all.byId.erase(id);
}

void PublishBrickLine(const QString &line)
{
    Listeners &all = All();
    const std::lock_guard lock(all.mutex);
    // The lock is held during every call, so a listener must not add or remove listeners itself:
    // the mutex is already taken.
    for (const auto &entry : all.byId)
        entry.second(line);
}

} // namespace sim
