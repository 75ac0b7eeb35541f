// What the Virtual Arm window costs the user-interface thread while a program runs on the
// built-in virtual RCX: that thread's CPU time over ten seconds, with the window shown and
// without it (the link's own events), as a share of one core.
#include "arm/ui/frm_arm.h"
#include "document/task_table.h"
#include "language/checker.h"
#include "language/compiler.h"
#include "platform/settings_store.h"
#include "rcx/infrared_control.h"
#include "virtual_port.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <ctime>

namespace
{

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void Run(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Starts a program that keeps all three motors busy for a few minutes.
bool StartBusyProgram(InfraredControl &control)
{
    TaskTable table;
    table.Tasks(1).Name = QStringLiteral("Main");
    table.Tasks(1).Text =
        QStringLiteral("STARTPROG\r\nLOOP;200\r\nARM;U;50\r\nBASE;L;40\r\nCLAW;O;30\r\nARM;D;50\r\n"
                       "BASE;R;40\r\nCLAW;C;30\r\nBEEP\r\nENDLOOP\r\nENDPROG");
    const MotorWiring wiring;
    if (CheckProgram(table, wiring) != kCorrect)
        return false;
    control.setSerialPortNumber(4);
    if (!control.openCommunication())
        return false;
    bool done = false;
    QObject::connect(&control, &RcxControl::downloadDone, [&] { done = true; });
    CompileProgram(table, wiring, control, 0);
    QElapsedTimer waited;
    waited.start();
    while (!done && waited.elapsed() < 60000)
        Run(50);
    control.startTask(0);
    return done;
}

void BM_LiveViewUiThread(benchmark::State &state)
{
    QTemporaryDir scratch;
    SettingsStore settings(scratch.filePath(QStringLiteral("settings.ini")));
    InfraredControl control;
    if (!StartBusyProgram(control)) {
        state.SkipWithError("the program did not reach the virtual RCX");
        return;
    }
    constexpr int kMeasureMs = 10000;
    double without = 0, with = 0;
    for (auto _ : state) {
        double start = ThreadCpuMs();
        Run(kMeasureMs);
        without = ThreadCpuMs() - start;
        auto *window = new arm::FrmArm(settings);
        window->resize(700, 520);
        window->show();
        Run(500);
        start = ThreadCpuMs();
        Run(kMeasureMs);
        with = ThreadCpuMs() - start;
        delete window;
    }
    state.counters["ui_thread_pct_without_window"] = 100 * without / kMeasureMs;
    state.counters["ui_thread_pct_with_window"] = 100 * with / kMeasureMs;
    state.counters["window_pct_of_a_core"] = 100 * (with - without) / kMeasureMs;
    control.stopAllTasks();
    control.closeCommunication();
}

} // namespace

BENCHMARK(BM_LiveViewUiThread)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A scratch home: the default port map (COM4 = virtual) and a trace of our own.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
    QApplication app(argc, argv);
    registerVirtualPort();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
