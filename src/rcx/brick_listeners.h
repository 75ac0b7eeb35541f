// Lets a viewer in this process watch every virtual brick it hosts: each line the brick
// writes to its trace, as it happens. Listeners run on the brick's own thread and must be
// quick (copy the line and return); removing one waits until no call to it is under way.
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace sim
{

using BrickListener = std::function<void(const QString &line)>;

// Returns the listener's id for RemoveBrickListener.
int AddBrickListener(BrickListener listener);
void RemoveBrickListener(int id);
// Called by the bricks for every trace line.
void PublishBrickLine(const QString &line);

// Which tasks run and where, published as a listener line of its own kind (never written to
// a trace file): "<ms> pcs <program fingerprint, 8 hex digits> running|paused|paused:T
// [task:address ...]". No task listed: the program ended or was stopped.
struct BrickCounters {
    qint64 ms = 0;
    quint32 fingerprint = 0;
    bool paused = false;
    int pausedBy = -1;                        // task whose breakpoint or step paused the brick
    std::vector<std::pair<int, int>> tasks;   // running task, instruction address
    bool operator==(const BrickCounters &) const = default;
};
QString FormatCounters(const BrickCounters &counters);
// Empty for any other line.
std::optional<BrickCounters> ParseCounters(QStringView line);

// Commands from a viewer in this process to the virtual bricks it hosts; a brick takes them
// at its next turn on its own thread.
struct BrickCommand {
    enum class Kind { Pause, Continue, Step, Breakpoints };
    Kind kind = Kind::Pause;
    int task = -1; // Step: the task to step
    // Byte ranges [first, last) by task: Step's current line (of `task`), or the breakpoints.
    std::array<std::vector<std::pair<int, int>>, 10> ranges{};
};
using BrickCommandHandler = std::function<void(const BrickCommand &command)>;
int AddBrickCommandHandler(BrickCommandHandler handler);
void RemoveBrickCommandHandler(int id);
// False when no virtual brick listens.
bool SendBrickCommand(const BrickCommand &command);

} // namespace sim
