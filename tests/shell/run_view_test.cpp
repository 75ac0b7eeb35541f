// The run view in the main window over a run on a virtual brick whose clock the test drives
// by hand; the brick's reports and the window's commands travel through the brick
// listeners, as between the window and the built-in virtual RCX.
#include "shell_fixture.h"

#include "brick_vm.h"
#include "counter_publisher.h"
#include "debugger/ui/run_view.h"
#include "editor/program_editor.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>

using namespace Qt::StringLiterals;

namespace
{

const QStringList kMain = {u"STARTPROG"_s, u"ARM;U;50"_s, u"WAIT;30"_s, u"ENDPROG"_s};

class RunViewTest : public ShellTest
{
  protected:
    void SetUp() override
    {
        loadWindow();
        control.setSerialPortNumber(4); // COM4 leads to the built-in virtual RCX
        state.program.Tasks(1).Name = u"Main"_s;
        state.program.Tasks(1).Text = kMain.join(u"\r\n"_s);
        window->ShowTask(1);
        view = window->findChild<RunView *>();
        ASSERT_NE(view, nullptr);
        editor = window->findChild<ProgramEditor *>(u"txtProgram"_s);
        ASSERT_NE(editor, nullptr);
        handler = sim::AddBrickCommandHandler([this](const sim::BrickCommand &c) { commands << c; });
    }
    void TearDown() override { sim::RemoveBrickCommandHandler(handler); }

    // Downloads, then starts the brick on the program the window sent.
    void downloadAndStart()
    {
        view->programDownloaded(state.program, state.wiring, 0);
        sent = CompileToByteCode(state.program, state.wiring);
        vm.setProgram(&sent.code);
        vm.startTask(0);
    }
    // Runs the brick to `ms`, lets it report and the window take the report.
    void runTo(qint64 ms)
    {
        for (const sim::BrickCommand &c : std::exchange(commands, {})) {
            if (c.kind == sim::BrickCommand::Kind::Pause)
                vm.pause();
            else if (c.kind == sim::BrickCommand::Kind::Continue)
                vm.resume();
            else if (c.kind == sim::BrickCommand::Kind::Step)
                vm.runToNextLine(c.task, c.ranges[c.task]);
            else
                vm.setBreakpoints(c.ranges);
        }
        vm.runUntil(ms);
        host += 100;
        publisher.poll(vm, [this] { return rcx::ProgramFingerprint(sent.code); }, host);
        QCoreApplication::processEvents();
    }
    QList<EditorMark> marksOf(MarkKind kind) const
    {
        QList<EditorMark> found;
        for (const EditorMark &m : editor->marks())
            if (m.kind == kind)
                found << m;
        return found;
    }
    QList<int> runLines() const
    {
        QList<int> lines;
        for (const EditorMark &m : marksOf(MarkKind::RunLine))
            lines << m.line;
        return lines;
    }

    RunView *view = nullptr;
    ProgramEditor *editor = nullptr;
    CompiledProgram sent;
    BrickVm vm;
    CounterPublisher publisher;
    double host = 0;
    int handler = 0;
    QList<sim::BrickCommand> commands;
};

TEST_F(RunViewTest, MarksTheRunningLineUntilTheEnd)
{
    downloadAndStart();
    const struct {
        qint64 ms;
        QList<int> lines;
        const char *status;
        int tasksListed;
    } cases[] = {
        {0, {2}, "Running: task 0, line 2", 1},
        {500, {3}, "Running: task 0, line 3", 1},
        {800, {}, "", 0},
    };
    const QString text = editor->toPlainText();
    const int caret = editor->textCursor().position();
    for (const auto &c : cases) {
        runTo(c.ms);
        EXPECT_EQ(runLines(), c.lines) << c.ms;
        EXPECT_EQ(view->statusPanel()->text(), QLatin1String(c.status)) << c.ms;
        EXPECT_EQ(view->taskList()->count(), c.tasksListed) << c.ms;
    }
    EXPECT_EQ(editor->toPlainText(), text);
    EXPECT_EQ(editor->textCursor().position(), caret);
}

TEST_F(RunViewTest, MarksNothingItCannotVouchFor)
{
    const struct {
        const char *name;
        int port;
        bool edit;
        const char *status;
    } cases[] = {
        {"text changed", 4, true, "The text changed since the download: the run is not shown"},
        {"real RCX", 1, false, "A real RCX cannot report which line it runs: the run is not shown"},
    };
    for (const auto &c : cases) {
        control.setSerialPortNumber(c.port);
        downloadAndStart();
        if (c.edit)
            editor->appendPlainText(u"BEEP"_s);
        runTo(100);
        EXPECT_TRUE(runLines().isEmpty()) << c.name;
        EXPECT_EQ(view->statusPanel()->text(), QLatin1String(c.status)) << c.name;
        vm.stopAllTasks();
        editor->setPlainText(kMain.join(u'\n'));
    }
}

TEST_F(RunViewTest, RunMenuPausesStepsAndStopsAtBreakpoints)
{
    QAction *pause = window->findChild<QAction *>(u"mnuRunPause"_s);
    QAction *resume = window->findChild<QAction *>(u"mnuRunContinue"_s);
    QAction *step = window->findChild<QAction *>(u"mnuRunStep"_s);
    ASSERT_TRUE(pause && resume && step);
    emit editor->gutterClicked(3); // a breakpoint on the WAIT line
    EXPECT_EQ(marksOf(MarkKind::Breakpoint).size(), 1);
    downloadAndStart();
    runTo(0);
    EXPECT_TRUE(pause->isEnabled());
    EXPECT_FALSE(resume->isEnabled());
    runTo(600); // the breakpoint stops the brick where the arm's move ends
    EXPECT_EQ(runLines(), QList<int>{3});
    EXPECT_EQ(view->statusPanel()->text(), u"Paused: task 0, line 3"_s);
    EXPECT_EQ(vm.now(), 500);
    EXPECT_TRUE(resume->isEnabled());
    step->trigger();
    runTo(2000);
    EXPECT_EQ(vm.now(), 800); // the WAIT ran down, then the step stopped at ENDPROG
    EXPECT_EQ(runLines(), QList<int>{4});
    resume->trigger();
    runTo(3000);
    EXPECT_TRUE(runLines().isEmpty());
}

TEST_F(RunViewTest, RunMenuKeysClashWithNoOtherCommand)
{
    QList<QKeySequence> keys;
    for (QAction *a : window->findChildren<QAction *>()) {
        if (a->shortcut().isEmpty())
            continue;
        EXPECT_FALSE(keys.contains(a->shortcut())) << a->objectName().toStdString();
        keys << a->shortcut();
    }
    EXPECT_TRUE(keys.contains(QKeySequence(u"F10"_s)));
}

TEST_F(RunViewTest, DebuggingIsOffOnARealRcx)
{
    control.setSerialPortNumber(1);
    view->refresh();
    for (const char *name : {"mnuRunPause", "mnuRunContinue", "mnuRunStep", "mnuRunBreakpoint"})
        EXPECT_FALSE(window->findChild<QAction *>(QLatin1String(name))->isEnabled()) << name;
    emit editor->gutterClicked(2);
    EXPECT_TRUE(marksOf(MarkKind::Breakpoint).isEmpty());
}

TEST_F(RunViewTest, PredictionWarningsAreWarningMarks)
{
    state.program.Tasks(1).Text =
        QStringList{u"STARTPROG"_s, u"ARM;U;100"_s, u"ARM;U;400"_s, u"ENDPROG"_s}.join(u"\r\n"_s);
    window->ShowTask(1);
    view->predict();
    const QList<EditorMark> warnings = marksOf(MarkKind::Warning);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0].line, 3);
    EXPECT_TRUE(warnings[0].tooltip.contains(u"upper stop"_s));
    EXPECT_TRUE(marksOf(MarkKind::Error).isEmpty());
}

} // namespace
