/*
 * Keeps a process-wide map from port name to backend maker behind one mutex, so registration and
 * lookup may come from different threads.
 */
#include "rcx/port_backend.h"

#include <map>
#include <mutex>

namespace rcx
{

namespace
{

struct Registry {
    std::mutex lock;
    std::map<QString, PortBackendMaker> makers;
};

Registry &registry()
{
    // A function-local static is built on first use, so its readiness does not depend on static
    // initialization order.
    static Registry r;
    return r;
}

} // namespace

void registerPortBackend(const QString &name, PortBackendMaker maker)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    r.makers[name] = std::move(maker);
}

bool hasPortBackend(const QString &name)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    return r.makers.count(name) > 0;
}

std::unique_ptr<PortBackend> makePortBackend(const QString &name)
{
    PortBackendMaker maker;
    {
        Registry &r = registry();
        std::lock_guard<std::mutex> g(r.lock);
        const auto it = r.makers.find(name);
        if (it == r.makers.end())
            return nullptr;
        maker = it->second;
    }
    // Called after the lock is released, so a maker that itself registers or looks up a port does
    // not deadlock.
    return maker();
}

} // namespace rcx
