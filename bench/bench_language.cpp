// Throughput of the checker and of the compiler's translation on generated tasks of growing
// length, to see that both grow linearly and that a 32767-line task checks quickly.
#include "document/task_table.h"
#include "language/checker.h"
#include "language/compiler.h"
#include "rcx/rcx_control.h"

#include <QStringList>
#include <benchmark/benchmark.h>

namespace
{

// A control that does nothing, so only the translation is measured.
class NullControl : public RcxControl
{
  public:
    // Every override does nothing or returns a fixed answer (port 1, tower and brick present,
    // battery 0), so a compile never waits on a link and only the calls' dispatch adds to the
    // translation's time.
    int serialPortNumber() const override { return 1; }
    void setSerialPortNumber(int) override {}
    QString versionText() override { return {}; }
    bool openCommunication() override { return true; }
    void closeCommunication() override {}
    bool towerConnected() override { return true; }
    bool towerWorking() override { return true; }
    bool rcxFound() override { return true; }
    int batteryLevel() override { return 0; }
    void switchOff() override {}
    void playSound(int) override {}
    void motorsOn(const QString &) override {}
    void motorsOff(const QString &) override {}
    void setForward(const QString &) override {}
    void setReverse(const QString &) override {}
    void setPower(const QString &, int, int) override {}
    void selectProgramSlot(int) override {}
    void beginTask(int) override {}
    void endTask() override {}
    void wait(int, int) override {}
    void beginLoop(int, int) override {}
    void endLoop() override {}
    void startTask(int) override {}
    void stopAllTasks() override {}
    void downloadFirmware(const QString &) override {}
    QString unlockFirmware(const QString &) override { return {}; }
};

// A correct main task of exactly `lines` lines, every kind of command in turn.
TaskTable Generated(int lines, bool lowerCase)
{
    // The body cycles through ten lines with one LOOP;3 closed three lines later by ENDLOOP; a
    // line is picked by its index in the text, so index 1 takes BASE;L;50 and index 2 takes
    // LOOP;3.
    static const QStringList kBody = {
        QStringLiteral("ARM;U;100"), QStringLiteral("BASE;L;50"), QStringLiteral("LOOP;3"),
        QStringLiteral("CLAW;O;0"),  QStringLiteral("WAIT;25"),   QStringLiteral("ENDLOOP"),
        QStringLiteral("ARM;P;7"),   QStringLiteral("BEEP"),      QStringLiteral("' a remark"),
        QStringLiteral("CLAW;S"),
    };
    QStringList text{QStringLiteral("STARTPROG")};
    // Stopping one short leaves room for ENDPROG, so the task has exactly `lines` lines: for 1000,
    // the body fills indices 1 to 998 and ENDPROG lands at 999.
    while (text.size() < lines - 1)
        text << kBody[text.size() % kBody.size()];
    text << QStringLiteral("ENDPROG");
    TaskTable table;
    table.Tasks(1).Name = QStringLiteral("Main");
    table.Tasks(1).Text = text.join(QStringLiteral("\r\n"));
    // This lowers the whole text, STARTPROG, ENDPROG and the remark included, so the lower=1 runs
    // check the same program in lower case.
    if (lowerCase)
        table.Tasks(1).Text = table.Tasks(1).Text.toLower();
    return table;
}

void BM_Check(benchmark::State &state)
{
    const TaskTable program = Generated(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        TaskTable table = program; // the checker upper-cases a copy each time
        benchmark::DoNotOptimize(CheckProgram(table, {}));
    }
    // Items are lines, so items per second reads as lines per second across lengths, which shows
    // whether the time grows linearly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CheckWithProgress(benchmark::State &state)
{
    const TaskTable program = Generated(int(state.range(0)), false);
    LanguageHooks hooks;
    QString last;
    // The hook only keeps the latest status text, so the time above BM_Check is the checker's
    // status calls plus this assignment.
    hooks.status = [&last](const QString &text) { last = text; };
    for (auto _ : state) {
        // The copy is made inside the timed loop, as in the other two benchmarks, so its cost
        // counts in every iteration.
        TaskTable table = program;
        benchmark::DoNotOptimize(CheckProgram(table, {}, hooks));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CompileTranslation(benchmark::State &state)
{
    const TaskTable program = Generated(int(state.range(0)), false);
    NullControl control;
    for (auto _ : state) {
        TaskTable table = program;
        CompileProgram(table, {}, control, 0);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The lengths run from 1000 up to 32767 lines, each four times the last except the final one.
const std::vector<int64_t> kLines = {1000, 4000, 16000, 32767};

} // namespace

// The product gives eight runs: four lengths, each with lower set to 0 and to 1.
BENCHMARK(BM_Check)
    ->ArgsProduct({kLines, {0, 1}})
    ->ArgNames({"lines", "lower"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckWithProgress)
    ->ArgsProduct({kLines})
    ->ArgNames({"lines"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileTranslation)
    ->ArgsProduct({kLines})
    ->ArgNames({"lines"})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
