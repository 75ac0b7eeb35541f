// A program compiled to byte code off the link, with the source line of every instruction:
// what obri compile --bytecode prints, what a prediction runs and what the run view compares
// with the brick.
#pragma once

#include "document/task_table.h"
#include "language/motor_wiring.h"
#include "rcx/line_map.h"

#include <QByteArray>
#include <QStringList>

#include <array>

struct CompiledProgram {
    std::array<QByteArray, 10> code;    // by task number; empty = no such task
    std::array<rcx::LineMap, 10> lines; // by task number
    QStringList errors;                 // assembly errors; non-empty: nothing was compiled
    bool ok() const { return errors.isEmpty(); }
};

// Compiles a copy of `table` (already checked) for `programSlot`; the caller's text is left
// as it is.
CompiledProgram CompileToByteCode(TaskTable table, const MotorWiring &wiring, int programSlot = 0);

// One line per instruction: "line    7  0009  37 05   decloop -> 0015", tasks headed
// "task N:".
QString ByteCodeListing(const CompiledProgram &program);
