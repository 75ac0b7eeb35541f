// Typing into the main window's editor, offscreen, with the window shown and repainting:
// each run types 100 keys (five lines "ARM;U;100" with Return, then as many Backspaces, so
// the task ends as it began) in the middle of a task of the given number of lines. The
// counter per_key is the processor time of one key, press and release with every handler
// of the window (task table, changed flag, row and column panels) and the repaint.
#include "document/task_table.h"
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

void BM_Typing(benchmark::State &state)
{
    const int lines = int(state.range(0));
    QTemporaryDir scratch;
    SettingsStore settings(scratch.filePath(QStringLiteral("settings.ini")));
    settings.WriteSetting(QStringLiteral("ComPort"), QStringLiteral("0"));
    settings.WriteSetting(QStringLiteral("AutoInitialize"), QStringLiteral("False"));
    AppState app;
    CallLogControl control;
    FrmMain window(app, control, settings);
    LoadMainWindow(window, app, control, settings);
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

} // namespace

BENCHMARK(BM_Typing)->Arg(20)->Arg(4000)->Arg(32767)->Unit(benchmark::kMillisecond);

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
