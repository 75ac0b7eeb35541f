/*
 * Keeps two process-wide registries, one for trace-line listeners and one for command handlers.
 * Each is a map from id to callback, guarded by its own mutex. Publishing a line or sending a
 * command calls every callback in id order while that mutex is held, so removing a callback blocks
 * until any call under way has finished. The file also turns the counters line into text and back,
 * and the parser accepts only what the formatter could produce.
 */
#include "rcx/brick_listeners.h"

#include <map>
#include <mutex>

namespace sim
{

namespace
{

template <typename Callback> struct Registry {
    std::mutex mutex;
    std::map<int, Callback> byId;
    int nextId = 1;

    int add(Callback callback)
    {
        const std::lock_guard lock(mutex);
        // Ids start at 1 and only grow, so a removed id is not handed out again.
        const int id = nextId++;
        byId.emplace(id, std::move(callback));
        return id;
    }
    void remove(int id)
    {
        const std::lock_guard lock(mutex);
        byId.erase(id);
    }
    template <typename Arg> bool call(const Arg &arg)
    {
        // The lock is held across the callbacks. A callback that adds or removes in the same
        // registry would lock a mutex its thread already holds.
        const std::lock_guard lock(mutex);
        for (const auto &entry : byId)
            entry.second(arg);
        // Tells whether any callback ran; SendBrickCommand returns false when none is registered.
        return !byId.empty();
    }
};

Registry<BrickListener> &Listeners()
{
    // A function-local static, built on first use; C++ makes that first construction happen once
    // even across threads.
    static Registry<BrickListener> listeners;
    return listeners;
}

Registry<BrickCommandHandler> &Handlers()
{
    static Registry<BrickCommandHandler> handlers;
    return handlers;
}

} // namespace

int AddBrickListener(BrickListener listener)
{
    return Listeners().add(std::move(listener));
}

void RemoveBrickListener(int id)
{
    Listeners().remove(id);
}

void PublishBrickLine(const QString &line)
{
    Listeners().call(line);
}

int AddBrickCommandHandler(BrickCommandHandler handler)
{
    return Handlers().add(std::move(handler));
}

void RemoveBrickCommandHandler(int id)
{
    Handlers().remove(id);
}

bool SendBrickCommand(const BrickCommand &command)
{
    return Handlers().call(command);
}

namespace
{

bool IsTask(int number)
{
    return number >= 0 && number <= 9;
}

} // namespace

QString FormatCounters(const BrickCounters &counters)
{
    // For example, ms 1500, fingerprint 0xab12, running, and task 0 at 17 gives "1500 pcs 0000ab12
    // running 0:17".
    QString line = QStringLiteral("%1 pcs %2 ")
                       .arg(counters.ms)
                       .arg(counters.fingerprint, 8, 16, QLatin1Char('0'));
    if (!counters.paused)
        line += QLatin1String("running");
    else if (counters.pausedBy < 0)
        line += QLatin1String("paused");
    else
        line += QStringLiteral("paused:%1").arg(counters.pausedBy);
    for (const auto &[task, address] : counters.tasks)
        line += QStringLiteral(" %1:%2").arg(task).arg(address);
    return line;
}

std::optional<BrickCounters> ParseCounters(QStringView line)
{
    // Skipping empty parts lets runs of spaces separate the words.
    const QList<QStringView> words = line.split(u' ', Qt::SkipEmptyParts);
    if (words.size() < 4 || words[1] != u"pcs")
        return std::nullopt;
    BrickCounters c;
    bool ok = false;
    c.ms = words[0].toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    c.fingerprint = words[2].toUInt(&ok, 16);
    // Exactly eight hex digits are required, matching the zero-padded width the formatter writes.
    if (!ok || words[2].size() != 8)
        return std::nullopt;
    if (words[3] == u"paused") {
        c.paused = true;
    } else if (words[3].startsWith(u"paused:")) {
        c.paused = true;
        // A task, as in the task words below: any other number would not format back.
        c.pausedBy = words[3].sliced(7).toInt(&ok);
        if (!ok || !IsTask(c.pausedBy))
            return std::nullopt;
    } else if (words[3] != u"running") {
        return std::nullopt;
    }
    for (qsizetype i = 4; i < words.size(); ++i) {
        const qsizetype colon = words[i].indexOf(u':');
        bool taskOk = false, addressOk = false;
        // A colon at index 0, or no colon at all, leaves the ok flags false and the line is
        // rejected. "3:120" gives task 3 at address 120; "10:5" fails IsTask.
        const int task = colon > 0 ? words[i].first(colon).toInt(&taskOk) : -1;
        const int address = colon > 0 ? words[i].sliced(colon + 1).toInt(&addressOk) : -1;
        if (!taskOk || !addressOk || !IsTask(task) || address < 0)
            return std::nullopt;
        c.tasks.emplace_back(task, address);
    }
    return c;
}

} // namespace sim
