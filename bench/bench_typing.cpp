// Typing into the main window's editor, offscreen, with the window shown and repainting:
// each run types 100 keys (five lines "ARM;U;100" with Return, then as many Backspaces, so
// the task ends as it began) in the middle of a task of the given number of lines. The
// counter per_key is the processor time of one key, press and release with every handler
// of the window (task table, changed flag, row and column panels) and the repaint; the
// second argument turns the editor's aids (colouring, live check, completion) off or on.
// BM_LiveCheck is the check that runs once typing pauses, over ten tasks; BM_LoadEditor
// puts a task of about 3 MB into the editor, as opening a program does (BM_LoadPlainEditor:
// the same text in a bare text editor, for comparison).
#include "document/task_table.h"
#include "editor/live_check.h"
#include "platform/settings_store.h"
#include "rcx/call_log_control.h"
#include "shell/app_state.h"
#include "shell/frm_main.h"
#include "shell/startup.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <benchmark/benchmark.h>
#include <memory>

namespace
{

QString ProgramOfLines(int lines)
{
    static const char *const kCommands[] = {"ARM;U;100", "BASE;L;50", "CLAW;O;30",
                                            "WAIT;20",   "BEEP",      "'a remark"};
    QStringList text{QStringLiteral("STARTPROG")};
    for (int i = 1; i < lines - 1; ++i)
        text << QLatin1String(kCommands[i % 6]);
    text << QStringLiteral("ENDPROG");
    return text.join(QStringLiteral("\r\n"));
}

void TypeKeys(QPlainTextEdit *editor)
{
    int keys = 0;
    for (int line = 0; line < 5; ++line) {
        for (const char c : QByteArrayLiteral("ARM;U;100")) {
            QTest::keyClick(editor, c);
            ++keys;
            QCoreApplication::processEvents();
        }
        QTest::keyClick(editor, Qt::Key_Return);
        ++keys;
        QCoreApplication::processEvents();
    }
    while (keys++ < 100) {
        QTest::keyClick(editor, Qt::Key_Backspace);
        QCoreApplication::processEvents();
    }
}

// The main window after its load sequence, with the editor's aids off or on.
struct LoadedWindow {
    explicit LoadedWindow(bool aids) : settings(scratch.filePath(QStringLiteral("settings.ini")))
    {
        settings.WriteSetting(QStringLiteral("ComPort"), QStringLiteral("0"));
        settings.WriteSetting(QStringLiteral("AutoInitialize"), QStringLiteral("False"));
        settings.WriteSetting(QStringLiteral("EditorAids"),
                              aids ? QStringLiteral("True") : QStringLiteral("False"));
        window = std::make_unique<FrmMain>(app, control, settings);
        LoadMainWindow(*window, app, control, settings);
    }
    QTemporaryDir scratch;
    SettingsStore settings;
    AppState app;
    CallLogControl control;
    std::unique_ptr<FrmMain> window;
};

void BM_Typing(benchmark::State &state)
{
    const int lines = int(state.range(0));
    LoadedWindow loaded(state.range(1) != 0);
    AppState &app = loaded.app;
    FrmMain &window = *loaded.window;
    app.program.Tasks(1).Text = ProgramOfLines(lines);
    window.ShowTask(1);
    window.show();
    auto *editor = window.findChild<QPlainTextEdit *>(QStringLiteral("txtProgram"));
    editor->setFocus();
    QTextCursor middle(editor->document()->findBlockByNumber(lines / 2));
    editor->setTextCursor(middle);
    QCoreApplication::processEvents();

    for (auto _ : state)
        TypeKeys(editor);
    state.counters["per_key"] =
        benchmark::Counter(double(state.iterations()) * 100,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (app.program.Tasks(1).Text != ProgramOfLines(lines))
        state.SkipWithError("typing did not reach the task table");
    window.hide();
}

void BM_LiveCheck(benchmark::State &state)
{
    const int lines = int(state.range(0));
    TaskTable table;
    QString main = QStringLiteral("STARTPROG\r\n");
    for (int task = 1; task <= 9; ++task)
        main += QStringLiteral("GOTO;%1\r\n").arg(task);
    table.Tasks(1) = {QStringLiteral("Main"), main + ProgramOfLines(lines).mid(11)};
    // The other tasks hold no STARTPROG or ENDPROG.
    QString body = ProgramOfLines(lines);
    body = body.mid(11, body.size() - 11 - 9);
    for (int slot = 2; slot <= kSlotCount; ++slot)
        table.Tasks(slot) = {QStringLiteral("T%1").arg(slot), body};
    const MotorWiring wiring;
    for (auto _ : state)
        benchmark::DoNotOptimize(LiveErrors(table, wiring));
    if (!LiveErrors(table, wiring).isEmpty())
        state.SkipWithError("the generated program should be correct");
}

void BM_LoadEditor(benchmark::State &state)
{
    LoadedWindow loaded(state.range(0) != 0);
    FrmMain &window = *loaded.window;
    window.show();
    // About 3 MB of program text (300 000 lines of about ten characters).
    const QString text = ProgramOfLines(300000);
    for (auto _ : state) {
        window.loadEditor(text);
        QCoreApplication::processEvents();
    }
    state.counters["MB"] = double(text.size()) / 1e6;
    window.hide();
}

// The same text in a bare text editor, as the window's editor was before it had a gutter.
void BM_LoadPlainEditor(benchmark::State &state)
{
    QPlainTextEdit editor;
    editor.setLineWrapMode(QPlainTextEdit::NoWrap);
    editor.resize(480, 400);
    editor.show();
    const QString text = ProgramOfLines(300000);
    for (auto _ : state) {
        editor.setPlainText(text);
        QCoreApplication::processEvents();
    }
}

} // namespace

BENCHMARK(BM_Typing)
    ->ArgsProduct({{20, 4000, 32767}, {0, 1}})
    ->ArgNames({"lines", "aids"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveCheck)->Arg(32767)->ArgName("lines")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadEditor)->Arg(0)->Arg(1)->ArgName("aids")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadPlainEditor)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
