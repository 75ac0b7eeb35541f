// A debugger's commands (pause, continue, step, breakpoints) applied to a virtual brick at the
// right moment: after the brick has run up to the host's now, so a pause stops it where it is
// and a continue does not run the time it stood paused.
#pragma once

#include "brick_vm.h"
#include "rcx/brick_listeners.h"

#include <vector>

namespace sim
{

void ApplyBrickCommand(BrickVm &vm, const BrickCommand &command);
// Runs `vm` to `untilMs` (as BrickVm::runUntil counts it), then applies `commands`.
void CatchUpAndApply(BrickVm &vm, qint64 untilMs, const std::vector<BrickCommand> &commands);

} // namespace sim
