// Watching a run: what publishing program counters costs the virtual brick, what the run
// view's model costs the window's thread per report, and how long a prediction of a program
// that runs ten minutes takes.
#include "brick_vm.h"
#include "counter_publisher.h"
#include "debugger/run_prediction.h"
#include "debugger/run_watch.h"

#include <QStringList>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace
{

// var0 = 30000; while (var0 > 0) var0 -= 1;  five instructions an iteration, no waits
const QByteArray kCountdown = QByteArray::fromHex("1400023075 85420000000008 3400020100 278d");

// The brick runs one brick millisecond per runUntil, as the real clock moves it, and the
// host looks for counters to publish after each (Arg 1) or never (Arg 0).
void BM_InstructionRate(benchmark::State &state)
{
    const bool publish = state.range(0) != 0;
    std::array<QByteArray, BrickVm::kTasks> program{};
    program[0] = kCountdown;
    const int listener = sim::AddBrickListener([](const QString &line) { benchmark::DoNotOptimize(line); });
    qint64 instructions = 0;
    for (auto _ : state) {
        BrickVm vm;
        vm.setProgram(&program);
        vm.startTask(0);
        CounterPublisher publisher;
        qint64 until = 0;
        while (vm.anyTaskRunning()) {
            vm.runUntil(++until);
            if (publish)
                publisher.poll(vm, [] { return 0u; }, double(until));
        }
        instructions += 1 + 30000 * 3 + 1;
    }
    sim::RemoveBrickListener(listener);
    state.SetItemsProcessed(instructions);
}
BENCHMARK(BM_InstructionRate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

CompiledProgram Compile(const QStringList &main)
{
    TaskTable table;
    table.Tasks(1).Name = u"Main"_s;
    table.Tasks(1).Text = main.join(u"\r\n"_s);
    return CompileToByteCode(table, MotorWiring{});
}

// One report as the window's thread handles it: parse the line, map each task's counter to
// its line. At most one report per CounterPublisher::kIntervalMs reaches the window.
void BM_RunViewReport(benchmark::State &state)
{
    QStringList main = {u"STARTPROG"_s};
    for (int i = 0; i < 200; ++i)
        main << u"ARM;U;1"_s;
    main << u"ENDPROG"_s;
    const CompiledProgram program = Compile(main);
    RunWatch watch;
    std::array<QString, 10> texts;
    watch.downloaded(program, texts);
    sim::BrickCounters counters;
    counters.fingerprint = rcx::ProgramFingerprint(program.code);
    QStringList lines; // made on the brick's thread
    for (int pc = 0; pc < int(program.code[0].size()); pc += 8) {
        counters.tasks = {{0, pc}};
        lines << sim::FormatCounters(counters);
    }
    qsizetype next = 0;
    for (auto _ : state) {
        const std::optional<sim::BrickCounters> parsed = sim::ParseCounters(lines[next]);
        next = (next + 1) % lines.size();
        benchmark::DoNotOptimize(watch.take(*parsed));
        benchmark::DoNotOptimize(watch.statusText(0));
    }
}
BENCHMARK(BM_RunViewReport);

// 200 times 3 s: a program that runs ten minutes, its arm up and down all the time.
void BM_PredictTenMinutes(benchmark::State &state)
{
    const CompiledProgram program =
        Compile({u"STARTPROG"_s, u"LOOP;200"_s, u"ARM;U;100"_s, u"ARM;D;100"_s, u"CLAW;O;50"_s,
                 u"CLAW;C;50"_s, u"ENDLOOP"_s, u"ENDPROG"_s});
    for (auto _ : state) {
        const RunPrediction p = PredictRun(program, MotorWiring{});
        if (p.runMs < 590000)
            state.SkipWithError("the program did not run ten minutes");
        benchmark::DoNotOptimize(p.contacts.size());
    }
}
BENCHMARK(BM_PredictTenMinutes)->Unit(benchmark::kMillisecond);

// The busiest runs a prediction meets, for ten minutes without a wait: 0 a task that beeps,
// 1 the arm switched up and down in two nested loops (a motor change in every instruction
// slice). Reports the peak memory of the process too.
void BM_PredictBusyTenMinutes(benchmark::State &state)
{
    const QStringList bodies[] = {{u"BEEP"_s}, {u"ARM;U;0"_s, u"ARM;D;0"_s}};
    const CompiledProgram program =
        Compile(QStringList{u"STARTPROG"_s, u"LOOP;32767"_s, u"LOOP;32767"_s} +
                bodies[state.range(0)] + QStringList{u"ENDLOOP"_s, u"ENDLOOP"_s, u"ENDPROG"_s});
    for (auto _ : state) {
        const RunPrediction p = PredictRun(program, MotorWiring{});
        benchmark::DoNotOptimize(p.traceText().size());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_PredictBusyTenMinutes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
