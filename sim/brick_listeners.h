// Lets a viewer in this process watch every virtual brick it hosts: each line the brick
// writes to its trace, as it happens. Listeners run on the brick's own thread and must be
// quick (copy the line and return); removing one waits until no call to it is under way.
#pragma once

#include <QString>

#include <functional>

namespace sim
{

using BrickListener = std::function<void(const QString &line)>;

// Returns the listener's id for RemoveBrickListener.
int AddBrickListener(BrickListener listener);
void RemoveBrickListener(int id);
// Called by the bricks for every trace line.
void PublishBrickLine(const QString &line);

} // namespace sim
