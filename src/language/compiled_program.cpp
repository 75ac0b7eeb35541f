/*
 * Compiles a task table into per-task byte code without a brick by running CompileProgram against
 * a ByteCodeRecorder, and renders the result as a listing. The lineStarted hook tells the recorder
 * each source line, so every task's code comes with a line map. When assembly fails, only the
 * errors are returned.
 */
#include "language/compiled_program.h"

#include "language/compiler.h"
#include "rcx/bytecode_recorder.h"
#include "rcx/listing.h"

using namespace Qt::StringLiterals;

CompiledProgram CompileToByteCode(TaskTable table, const MotorWiring &wiring, int programSlot)
{
    ByteCodeRecorder recorder;
    CompileHooks hooks;
    hooks.lineStarted = [&recorder](int, int line) { recorder.markLine(line); };
    CompileProgram(table, wiring, recorder, programSlot, hooks);
    CompiledProgram program;
    program.errors = recorder.errors();
    if (!program.ok())
        return program;
    for (const ByteCodeRecorder::Task &task : recorder.tasks()) {
        // Task numbers outside 0 to 9 have no place in the arrays and are dropped.
        if (task.number < 0 || task.number >= int(program.code.size()))
            continue;
        program.code[task.number] = task.code;
        program.lines[task.number] = task.lines;
    }
    return program;
}

QString ByteCodeListing(const CompiledProgram &program)
{
    QString out;
    for (int task = 0; task < int(program.code.size()); ++task) {
        if (program.code[task].isEmpty())
            continue;
        out += "task "_L1 + QString::number(task) + ":\n"_L1;
        for (const QString &instruction : rcx::listing(program.code[task])) {
            // Each listing line starts with its address in four decimal digits.
            const int line = program.lines[task].lineAt(instruction.left(4).toInt());
            // "line %1" with width 4 is 9 characters, for example "line    7". An address with no
            // source line gets 9 spaces, so the instructions stay aligned.
            out += (line > 0 ? u"line %1"_s.arg(line, 4) : QString(9, u' ')) + "  "_L1 +
                   instruction + u'\n';
        }
    }
    return out;
}
