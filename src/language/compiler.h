// Translates a checked program into calls of the RCX control: select program slot, then
// per named task begin task, one group of calls per line, end task.
#pragma once

#include "document/task_table.h"
#include "language/checker.h"
#include "language/motor_wiring.h"

class RcxControl;

struct CompileHooks : LanguageHooks {
    // Called just before each end task: the window sets DownloadKind to "Prog".
    std::function<void()> beforeEndTask;
    // Asked after each pause for events: true ends the translation at once (the window that
    // asked for the program is closing).
    std::function<bool()> stopRequested;
    // Told before each line of a task is translated (slot 1-10, line 1-based), so a recorder
    // can tell which bytes each line produced; it makes no call on the control.
    std::function<void(int slot, int line)> lineStarted;
};

// Steps from "select program slot" to the last end task. The caller has already checked
// the program and tested the port. `programSlot` is 0-4.
void CompileProgram(TaskTable &table, const MotorWiring &wiring, RcxControl &control,
                    int programSlot, const CompileHooks &hooks = {});
