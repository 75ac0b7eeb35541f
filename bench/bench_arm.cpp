// The arm model and the timeline on a run of a million output changes: reading the trace,
// building the model, a pose query, and the SVG plot (the whole `obri plot`).
#include "arm/arm_model.h"
#include "arm/timeline.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{

// Changes on all three outputs every few milliseconds, with a sound now and then: the kind
// of run a long program with short moves leaves behind.
QByteArray MillionChangeTrace()
{
    static const char *const states[] = {"on fwd 7", "off fwd 7", "on rev 3", "float rev 3"};
    QByteArray text;
    text.reserve(30 * 1000 * 1000);
    qint64 ms = 0;
    for (int i = 0; i < 1000000; ++i) {
        ms += 1 + i % 7;
        text +=
            QByteArray::number(ms) + " motor " + char('A' + i % 3) + ' ' + states[i / 3 % 4] + '\n';
        if (i % 1000 == 0)
            text += QByteArray::number(ms) + " sound " + QByteArray::number(i / 1000 % 6) + '\n';
    }
    return text;
}

const QString &TraceFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("million.trace"));
        QFile file(p);
        if (file.open(QIODevice::WriteOnly))
            file.write(MillionChangeTrace());
        return p;
    }();
    return path;
}

void BM_ReadTrace(benchmark::State &state)
{
    for (auto _ : state) {
        arm::BrickRun run;
        arm::ReadTraceFile(TraceFile(), run, nullptr);
        benchmark::DoNotOptimize(run.changeCount());
    }
}

void BM_BuildModel(benchmark::State &state)
{
    arm::BrickRun run;
    arm::ReadTraceFile(TraceFile(), run, nullptr);
    for (auto _ : state) {
        arm::ArmModel model{MotorWiring{}};
        model.update(run);
        benchmark::DoNotOptimize(model.poseAt(double(run.endMs)));
    }
}

void BM_PoseQuery(benchmark::State &state)
{
    arm::BrickRun run;
    arm::ReadTraceFile(TraceFile(), run, nullptr);
    arm::ArmModel model{MotorWiring{}};
    model.update(run);
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.poseAt(t));
        t = t > double(run.endMs) ? 0 : t + 997;
    }
}

void BM_PlotSvg(benchmark::State &state)
{
    arm::BrickRun run;
    arm::ReadTraceFile(TraceFile(), run, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(arm::TimelineSvg(run, MotorWiring{}).size());
}

// What `obri plot` does with the file: read, then draw.
void BM_LoadAndPlot(benchmark::State &state)
{
    for (auto _ : state) {
        arm::BrickRun run;
        arm::ReadTraceFile(TraceFile(), run, nullptr);
        arm::ArmModel model{MotorWiring{}};
        model.update(run);
        benchmark::DoNotOptimize(arm::TimelineSvg(run, MotorWiring{}).size());
    }
}

} // namespace

BENCHMARK(BM_ReadTrace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PoseQuery);
BENCHMARK(BM_PlotSvg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadAndPlot)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
