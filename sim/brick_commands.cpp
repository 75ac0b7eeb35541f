/*
 * Turns a debugger's commands into BrickVm calls. ApplyBrickCommand maps each kind to pause,
 * resume, runToNextLine or setBreakpoints; CatchUpAndApply first runs the machine up to the given
 * time, then applies the commands in the order given.
 */
#include "brick_commands.h"

namespace sim
{

void ApplyBrickCommand(BrickVm &vm, const BrickCommand &command)
{
    switch (command.kind) {
    case BrickCommand::Kind::Pause:
        vm.pause();
        break;
    case BrickCommand::Kind::Continue:
        vm.resume();
        break;
    case BrickCommand::Kind::Step:
        // A step for a task outside 0..kTasks-1 is ignored; otherwise it takes that task's entry
        // in ranges as the line to leave.
        if (command.task >= 0 && command.task < BrickVm::kTasks)
            vm.runToNextLine(command.task, command.ranges[command.task]);
        break;
    case BrickCommand::Kind::Breakpoints:
        vm.setBreakpoints(command.ranges);
        break;
    }
}

void CatchUpAndApply(BrickVm &vm, qint64 untilMs, const std::vector<BrickCommand> &commands)
{
    // Runs first, so commands act on the brick as it stands at untilMs.
    vm.runUntil(untilMs);
    for (const BrickCommand &command : commands)
        ApplyBrickCommand(vm, command);
}

} // namespace sim
