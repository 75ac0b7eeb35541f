// The program-counter report parser on any text: what it accepts formats back to itself, and
// the run view takes it without a download.
#include "debugger/run_watch.h"
#include "rcx/brick_listeners.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString line = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<sim::BrickCounters> counters = sim::ParseCounters(line);
    if (!counters)
        return 0;
    if (sim::ParseCounters(sim::FormatCounters(*counters)) != counters)
        std::abort();
    RunWatch watch;
    watch.take(*counters);
    watch.statusText(0);
    for (int task = 0; task < RunWatch::kTasks; ++task)
        watch.lineOf(task);
    return 0;
}
