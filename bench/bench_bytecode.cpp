// Assembling speed: step calls of generated tasks of 1k to 32767 lines turned into byte
// code, straight into the assembler, through the recording control, and from program text
// through the compiler.
#include "document/task_table.h"
#include "language/compiler.h"
#include "rcx/assembler.h"
#include "rcx/bytecode_recorder.h"

#include <benchmark/benchmark.h>

namespace
{

const QString kArm = QStringLiteral("1");
const QString kClaw = QStringLiteral("2");

// One program line's calls, from a cycle of eight typical lines: LOOP;3, ARM;U;100, BEEP,
// LOOP;1000, WAIT;50, ENDLOOP, CLAW;C;0, ENDLOOP.
template <class Target> void line(Target &target, int number)
{
    switch (number % 8) {
    case 0:
        target.beginLoop(2, 3);
        break;
    case 1:
        target.setForward(kArm);
        target.motorsOn(kArm);
        target.wait(2, 100);
        target.motorsOff(kArm);
        break;
    case 2:
        target.playSound(0);
        break;
    case 3:
        target.beginLoop(2, 1000);
        break;
    case 4:
        target.wait(2, 50);
        break;
    case 6:
        target.setReverse(kClaw);
        target.motorsOn(kClaw);
        break;
    default:
        target.endLoop();
        break;
    }
}

void AssembleTask(benchmark::State &state)
{
    const int lines = static_cast<int>(state.range(0));
    qsizetype bytes = 0;
    for (auto _ : state) {
        rcx::TaskAssembler assembler(0);
        for (int i = 0; i < lines; ++i)
            line(assembler, i);
        const rcx::AssembledTask task = assembler.finish();
        bytes = task.code.size();
        benchmark::DoNotOptimize(task);
    }
    state.counters["task_bytes"] = static_cast<double>(bytes); // 0: too large for the brick
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(AssembleTask)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(32767)
    ->Unit(benchmark::kMillisecond);

// The largest task of this mix that the brick holds: code laid out in full.
void AssembleLargestFittingTask(benchmark::State &state)
{
    int lines = 1000;
    while (true) { // find it once, outside the timing
        rcx::TaskAssembler probe(0);
        for (int i = 0; i < lines + 8; ++i)
            line(probe, i);
        if (!probe.finish().ok())
            break;
        lines += 8;
    }
    for (auto _ : state) {
        rcx::TaskAssembler assembler(0);
        for (int i = 0; i < lines; ++i)
            line(assembler, i);
        benchmark::DoNotOptimize(assembler.finish());
    }
    state.counters["lines"] = lines;
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(AssembleLargestFittingTask)->Unit(benchmark::kMicrosecond);

void RecordTask(benchmark::State &state)
{
    const int lines = static_cast<int>(state.range(0));
    for (auto _ : state) {
        ByteCodeRecorder recorder;
        recorder.selectProgramSlot(0);
        recorder.beginTask(0);
        for (int i = 0; i < lines; ++i)
            line(recorder, i);
        recorder.endTask();
        benchmark::DoNotOptimize(recorder.tasks());
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(RecordTask)->Arg(1000)->Arg(32767)->Unit(benchmark::kMillisecond);

// The whole path from program text: CompileProgram translating one main task of n lines
// (the same eight-line cycle as text) into the recording control.
void CompileAndRecord(benchmark::State &state)
{
    static const char *const kCycle[] = {"LOOP;3",  "ARM;U;100", "BEEP",     "LOOP;1000",
                                         "WAIT;50", "ENDLOOP",   "CLAW;C;0", "ENDLOOP"};
    const int lines = static_cast<int>(state.range(0));
    QStringList text{QStringLiteral("STARTPROG")};
    for (int i = 0; i < lines - 2; ++i)
        text.append(QLatin1String(kCycle[i % 8]));
    text.append(QStringLiteral("ENDPROG"));
    TaskTable table;
    table.Tasks(1).Name = QStringLiteral("Main");
    table.Tasks(1).Text = text.join(QStringLiteral("\r\n"));
    const MotorWiring wiring;
    for (auto _ : state) {
        ByteCodeRecorder recorder;
        CompileProgram(table, wiring, recorder, 0);
        benchmark::DoNotOptimize(recorder.tasks());
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(CompileAndRecord)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(32767)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
