// The run view in the main window over a run on a virtual brick whose clock the test drives
// by hand; the brick's reports and the window's commands travel through the brick
// listeners, as between the window and the built-in virtual RCX.
#include "shell_fixture.h"

#include "arm/ui/frm_arm.h"
#include "brick_commands.h"
#include "brick_vm.h"
#include "counter_publisher.h"
#include "debugger/ui/run_view.h"
#include "editor/program_editor.h"
#include "language/checker.h"
#include "language/program_text.h"
#include "shell/port_commands.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <functional>
#include <random>

using namespace Qt::StringLiterals;

namespace
{

const QStringList kMain = {u"STARTPROG"_s, u"ARM;U;50"_s, u"WAIT;30"_s, u"ENDPROG"_s};

// Each test gets a loaded window showing Main, the run view and the editor. Every command the
// window sends to the brick is queued in `commands`, and runTo passes the queue to the virtual
// brick.
class RunViewTest : public ShellTest
{
  protected:
    void SetUp() override
    {
        loadWindow();
        control.setSerialPortNumber(4); // COM4 leads to the built-in virtual RCX
        // The text must be in place before ShowTask, which puts task 1 into the editor that is
        // looked up below.
        state.program.Tasks(1).Name = u"Main"_s;
        state.program.Tasks(1).Text = kMain.join(u"\r\n"_s);
        window->ShowTask(1);
        view = window->findChild<RunView *>();
        ASSERT_NE(view, nullptr);
        editor = window->findChild<ProgramEditor *>(u"txtProgram"_s);
        ASSERT_NE(editor, nullptr);
        // The id is kept so TearDown can remove the handler. Its lambda captures this fixture,
        // which does not outlive the test.
        handler = sim::AddBrickCommandHandler([this](const sim::BrickCommand &c) { commands << c; });
    }
    void TearDown() override { sim::RemoveBrickCommandHandler(handler); }

    // Downloads, then starts the brick on the program the window sent.
    void downloadAndStart()
    {
        // The view is told of the same program that is compiled next. The program the brick runs
        // and the fingerprint runTo reports therefore match the download.
        view->programDownloaded(state.program, state.wiring, 0);
        sent = CompileToByteCode(state.program, state.wiring);
        // The brick holds the address of sent.code. A later change to sent.code changes what the
        // brick runs and what it reports.
        vm.setProgram(&sent.code);
        // Task 0 is the editor's task 1, Main, which the status and task list call task 0.
        vm.startTask(0);
    }
    // Runs the brick to `ms` as the built-in virtual RCX does (the window's commands take
    // effect once the brick reached the host's now), lets it report and the window take it.
    void runTo(qint64 ms)
    {
        // Taking the queue empties it, so each command reaches the brick exactly once and commands
        // sent later wait for the next call.
        const QList<sim::BrickCommand> taken = std::exchange(commands, {});
        sim::CatchUpAndApply(vm, ms, {taken.begin(), taken.end()});
        vm.runUntil(ms);
        // The host clock gains 100 on every call, whatever `ms` is. Tests that pass host + 100
        // keep the brick level with it: host 300 runs the brick to 400 and leaves host at 400.
        host += 100;
        // The fingerprint is computed from sent.code at each poll, so the report always reflects
        // sent.code as it is at that moment.
        publisher.poll(vm, [this] { return rcx::ProgramFingerprint(sent.code); }, host);
        // Lets queued signals from the publisher reach the view before the test reads marks or the
        // status.
        QCoreApplication::processEvents();
    }
    // Line 3 drives the arm against its upper stop.
    void showUpperStopProgram()
    {
        state.program.Tasks(1).Text = QStringList{u"STARTPROG"_s, u"ARM;U;100"_s, u"ARM;U;400"_s,
                                                  u"ENDPROG"_s}
                                          .join(u"\r\n"_s);
        window->ShowTask(1);
    }
    // Keeps the editor's order of marks and drops the other kinds.
    QList<EditorMark> marksOf(MarkKind kind) const
    {
        QList<EditorMark> found;
        for (const EditorMark &m : editor->marks())
            if (m.kind == kind)
                found << m;
        return found;
    }
    // Line numbers here are 1-based, as in the expected cases.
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
    // Host time in ms handed to the publisher. It starts at 0 and only runTo advances it.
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
    // Recorded before the run so the last two checks show that marking lines leaves the text and
    // the caret alone.
    const QString text = editor->toPlainText();
    const int caret = editor->textCursor().position();
    for (const auto &c : cases) {
        // At 800 the WAIT has run down, so no line is marked, the status is empty and no task is
        // listed.
        runTo(c.ms);
        EXPECT_EQ(runLines(), c.lines) << c.ms;
        EXPECT_EQ(view->statusPanel()->text(), QLatin1String(c.status)) << c.ms;
        EXPECT_EQ(view->taskList()->count(), c.tasksListed) << c.ms;
    }
    EXPECT_EQ(editor->toPlainText(), text);
    EXPECT_EQ(editor->textCursor().position(), caret);
}

// Run > Running Tasks shows a list of every running task, by number and name, with the line
// it is at; a task that ended leaves the list.
TEST_F(RunViewTest, RunningTasksListsEachRunningTaskWithItsLine)
{
    state.program.Tasks(1).Text = u"STARTPROG\r\nGOTO;1\r\nARM;U;50\r\nWAIT;30\r\nENDPROG"_s;
    state.program.Tasks(2) = {u"Claw"_s, u"BEEP\r\nCLAW;O;100"_s};
    QAction *item = window->action(u"mnuRunTasks"_s);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), u"Running &Tasks"_s);
    // A widget of a hidden window is never visible, so the isVisible check needs the window shown.
    window->show(); // the list is a panel of the window
    item->trigger();
    EXPECT_TRUE(view->taskList()->isVisible());
    downloadAndStart();
    const struct {
        qint64 ms;
        QStringList rows;
    } cases[] = {
        {0, {u"Task 0 (Main): line 3"_s, u"Task 1 (Claw): line 2"_s}},
        {600, {u"Task 0 (Main): line 4"_s, u"Task 1 (Claw): line 2"_s}},
        {900, {u"Task 1 (Claw): line 2"_s}},
        {1100, {}},
    };
    for (const auto &c : cases) {
        runTo(c.ms);
        QStringList rows;
        // Rows are read in list order, so the order of tasks is checked as well.
        for (int i = 0; i < view->taskList()->count(); ++i)
            rows << view->taskList()->item(i)->text();
        EXPECT_EQ(rows, c.rows) << c.ms;
    }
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
        // Editing after the download makes the text differ from what was sent.
        if (c.edit)
            editor->appendPlainText(u"BEEP"_s);
        runTo(100);
        EXPECT_TRUE(runLines().isEmpty()) << c.name;
        EXPECT_EQ(view->statusPanel()->text(), QLatin1String(c.status)) << c.name;
        // Stops the brick and restores Main's text so the next case starts from the same program.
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
    // gutterClicked takes a 1-based line number.
    emit editor->gutterClicked(3); // a breakpoint on the WAIT line
    EXPECT_EQ(marksOf(MarkKind::Breakpoint).size(), 1);
    downloadAndStart();
    // Nothing is paused yet, so Pause is on and Continue off.
    runTo(0);
    EXPECT_TRUE(pause->isEnabled());
    EXPECT_FALSE(resume->isEnabled());
    runTo(600); // the breakpoint stops the brick where the arm's move ends
    EXPECT_EQ(runLines(), QList<int>{3});
    EXPECT_EQ(view->statusPanel()->text(), u"Paused: task 0, line 3"_s);
    // runTo asked for 600, but the brick's clock stopped at 500 where it paused.
    EXPECT_EQ(vm.now(), 500);
    EXPECT_TRUE(resume->isEnabled());
    // The step command waits in `commands` until the next runTo hands it to the brick.
    step->trigger();
    runTo(2000); // 1.4 s paused: the brick goes on from 500 now
    runTo(2400);
    EXPECT_EQ(vm.now(), 800); // the WAIT ran down, then the step stopped at ENDPROG
    EXPECT_EQ(runLines(), QList<int>{4});
    resume->trigger();
    runTo(3000);
    EXPECT_TRUE(runLines().isEmpty());
}

TEST_F(RunViewTest, RunMenuKeysClashWithNoOtherCommand)
{
    QList<QKeySequence> keys;
    // `keys` holds the shortcuts seen so far. A repeat fails and names the later action.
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
    // Recomputes the actions' enabled state for the port just set on the control.
    view->refresh();
    for (const char *name : {"mnuRunPause", "mnuRunContinue", "mnuRunStep", "mnuRunBreakpoint"})
        EXPECT_FALSE(window->findChild<QAction *>(QLatin1String(name))->isEnabled()) << name;
    // On a real RCX a gutter click sets no breakpoint.
    emit editor->gutterClicked(2);
    EXPECT_TRUE(marksOf(MarkKind::Breakpoint).isEmpty());
}

TEST_F(RunViewTest, PredictionWarningsAreWarningMarks)
{
    showUpperStopProgram();
    // Prediction runs aside, so the test blocks until it ends before reading the marks.
    view->predict();
    view->waitForPrediction();
    const QList<EditorMark> warnings = marksOf(MarkKind::Warning);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0].line, 3);
    EXPECT_TRUE(warnings[0].tooltip.contains(u"upper stop"_s));
    EXPECT_TRUE(marksOf(MarkKind::Error).isEmpty());
    // With the caret on the line, the status bar tells the warning, as it tells an error.
    editor->setTextCursor(QTextCursor(editor->document()->findBlockByNumber(2)));
    auto *panel = window->findChild<QLabel *>(u"sbLineError"_s);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->text(), warnings[0].tooltip);
}

TEST_F(RunViewTest, APausedBrickCanAlwaysGoOn)
{
    QAction *pause = window->findChild<QAction *>(u"mnuRunPause"_s);
    QAction *resume = window->findChild<QAction *>(u"mnuRunContinue"_s);
    const struct {
        const char *name;
        bool edit;      // the text edited while paused
        bool otherCode; // the brick runs code this window did not send (a failed download)
    } cases[] = {{"text edited", true, false}, {"not sent by this window", false, true}};
    for (const auto &c : cases) {
        editor->setPlainText(kMain.join(u'\n'));
        downloadAndStart();
        // host + 100 keeps the brick's target time equal to the host clock after runTo adds its
        // 100.
        runTo(host + 100);
        pause->trigger();
        runTo(host + 100);
        ASSERT_TRUE(vm.paused()) << c.name;
        if (c.edit)
            editor->appendPlainText(u"BEEP"_s);
        if (c.otherCode)
            sent.code[0].append(char(0x81));
        runTo(host + 100);
        view->refresh();
        // The view cannot vouch for the run, so Pause goes off, yet Continue stays on while the
        // brick is paused.
        EXPECT_FALSE(pause->isEnabled()) << c.name;
        EXPECT_TRUE(resume->isEnabled()) << c.name;
        resume->trigger();
        runTo(host + 100);
        EXPECT_FALSE(vm.paused()) << c.name;
        // Ends the run so the next case starts with a stopped brick.
        vm.stopAllTasks();
        runTo(host + 100);
    }
}

TEST_F(RunViewTest, StopEndsAPauseAndTheNextRunRuns)
{
    QAction *resume = window->findChild<QAction *>(u"mnuRunContinue"_s);
    downloadAndStart();
    runTo(100);
    window->findChild<QAction *>(u"mnuRunPause"_s)->trigger();
    runTo(200);
    vm.stopAllTasks(); // what Stop Program sends
    runTo(300);
    // After Stop, no status line remains and there is no pause for Continue to end.
    EXPECT_EQ(view->statusPanel()->text(), QString());
    EXPECT_FALSE(resume->isEnabled());
    downloadAndStart(); // Download and Run
    runTo(400);
    // The download after a stop starts an unpaused run, shown on its first code line.
    EXPECT_FALSE(vm.paused());
    EXPECT_EQ(view->statusPanel()->text(), u"Running: task 0, line 2"_s);
}

TEST_F(RunViewTest, CloseAndAnotherPortLetAPausedBrickGoOn)
{
    const struct {
        const char *name;
        std::function<void(FrmMain &)> act;
    } cases[] = {
        {"Close", [](FrmMain &w) { w.portCommands().closePort(); }},
        {"another port",
         [this](FrmMain &) {
             control.setSerialPortNumber(5);
             view->refresh();
         }},
    };
    for (const auto &c : cases) {
        // Port 4 is set again for each case, because the second case leaves port 5 selected.
        control.setSerialPortNumber(4);
        view->refresh();
        downloadAndStart();
        runTo(host + 100);
        window->findChild<QAction *>(u"mnuRunPause"_s)->trigger();
        runTo(host + 100);
        ASSERT_TRUE(vm.paused()) << c.name;
        // Either way the window gives up the brick, and the pause it set must not outlive that.
        c.act(*window);
        runTo(host + 100);
        EXPECT_FALSE(vm.paused()) << c.name;
        vm.stopAllTasks();
        runTo(host + 100);
    }
}

TEST_F(RunViewTest, ABreakpointOnALineWithoutCodeMovesToTheNextCodeOrIsRefused)
{
    editor->setPlainText(u"STARTPROG\n\n' up first\nARM;U;50\nWAIT;30\nENDPROG\n\n"_s);
    const struct {
        int clicked;
        QList<int> marked;
        const char *status; // a part of the status text
    } cases[] = {
        {1, {4}, "Line 1 has no code: the breakpoint is on line 4"},
        {3, {4}, "Line 3 has no code: the breakpoint is on line 4"},
        {5, {5}, ""},
        {8, {}, "no breakpoint set"},
    };
    for (const auto &c : cases) {
        window->setStatusText(QString());
        view->clearBreakpoints();
        emit editor->gutterClicked(c.clicked);
        QList<int> marked;
        for (const EditorMark &m : marksOf(MarkKind::Breakpoint))
            marked << m.line;
        EXPECT_EQ(marked, c.marked) << c.clicked;
        EXPECT_TRUE(window->statusText().contains(QLatin1String(c.status)))
            << c.clicked << ": " << window->statusText().toStdString();
    }
}

TEST_F(RunViewTest, BreakpointsReachTheRunningBrickOnlyForTheDownloadedText)
{
    downloadAndStart();
    runTo(0);
    // runTo empties `commands`, so this counts breakpoint commands sent since the last runTo.
    const auto breakpointsSent = [this] {
        return std::count_if(commands.begin(), commands.end(), [](const sim::BrickCommand &c) {
            return c.kind == sim::BrickCommand::Kind::Breakpoints;
        });
    };
    emit editor->gutterClicked(3); // while it runs: at once, no new download
    EXPECT_EQ(breakpointsSent(), 1);
    // The brick reaches the host's now and takes the breakpoint before running on.
    runTo(0); // the brick takes it now
    runTo(600);
    EXPECT_TRUE(vm.paused());
    EXPECT_EQ(runLines(), QList<int>{3});
    window->findChild<QAction *>(u"mnuRunContinue"_s)->trigger();
    runTo(1000);
    runTo(1400); // the WAIT's last 0.3 s
    EXPECT_FALSE(vm.anyTaskRunning());

    // A cursor on the document starts at its beginning, so the insertion moves every line down
    // one.
    QTextCursor cursor(editor->document());
    cursor.insertText(u"BEEP\n"_s); // the text differs now: its lines mean other code
    emit editor->gutterClicked(2);  // line 2 of the download is where the brick starts
    EXPECT_EQ(breakpointsSent(), 0);
    vm.startTask(0);
    runTo(1500);
    EXPECT_FALSE(vm.paused());
}

TEST_F(RunViewTest, BreakpointsMoveWithTheirLines)
{
    emit editor->gutterClicked(3);
    const auto marked = [this] {
        QList<int> lines;
        for (const EditorMark &m : marksOf(MarkKind::Breakpoint))
            lines << m.line;
        return lines;
    };
    QTextCursor cursor(editor->document()->findBlockByNumber(1)); // the start of line 2
    cursor.insertText(u"BEEP\nBEEP\n"_s);
    view->refresh();
    EXPECT_EQ(marked(), QList<int>{5});
    cursor.movePosition(QTextCursor::PreviousBlock);
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    cursor.removeSelectedText(); // one of the new lines again
    view->refresh();
    EXPECT_EQ(marked(), QList<int>{4});
    editor->undo();
    editor->undo();
    view->refresh();
    EXPECT_EQ(marked(), QList<int>{3});
    QTextCursor line3(editor->document()->findBlockByNumber(2));
    line3.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    line3.removeSelectedText(); // the breakpoint's own line goes, and the breakpoint with it
    view->refresh();
    EXPECT_EQ(marked(), QList<int>{});
}

TEST_F(RunViewTest, NewAndOpenClearTheBreakpoints)
{
    emit editor->gutterClicked(3);
    ASSERT_EQ(view->breakpoints().at(0).size(), 1u);
    // Marked saved so File > New goes ahead without asking to save.
    state.program.ProgramSaved = true;
    window->runMenuCommand(u"mnuFileNew"_s);
    EXPECT_TRUE(marksOf(MarkKind::Breakpoint).isEmpty());
    EXPECT_TRUE(view->breakpoints().empty());
}

TEST_F(RunViewTest, PredictionRunsAsideAndAnEditCancelsIt)
{
    showUpperStopProgram();
    view->predict();
    EXPECT_TRUE(view->predicting());
    // An edit while the prediction runs cancels it, so waitForPrediction returns with no warning
    // marked.
    editor->appendPlainText(u"BEEP"_s);
    EXPECT_FALSE(view->predicting());
    view->waitForPrediction();
    EXPECT_TRUE(marksOf(MarkKind::Warning).isEmpty());
}

TEST_F(RunViewTest, TheVirtualArmLeavesThePredictionForTheNextRun)
{
    view->predict();
    view->waitForPrediction();
    auto *arm = window->findChild<arm::FrmArm *>(u"frmArm"_s);
    ASSERT_NE(arm, nullptr);
    // The finished prediction is shown on the virtual arm until a download replaces it.
    EXPECT_TRUE(arm->showingPrediction());
    downloadAndStart();
    EXPECT_FALSE(arm->showingPrediction());
    arm->close();
}

// A learner at the debugger: seeded random sequences of what learners do, against the
// brick on the hand clock, with the debugger's promises checked after every step. A failing
// seed prints its steps.
class RunViewLearnerTest : public RunViewTest
{
  protected:
    using Action = std::function<void()>;

    // Main starts task 1 with GOTO;1. The helper's third line is empty, giving the learner a line
    // without code to click on.
    void SetUp() override
    {
        RunViewTest::SetUp();
        state.program.Tasks(1).Text = QStringList{u"STARTPROG"_s, u"GOTO;1"_s, u"ARM;U;50"_s,
                                                  u"WAIT;30"_s, u"ENDPROG"_s}
                                          .join(u"\r\n"_s);
        state.program.Tasks(2).Name = u"Helper"_s;
        state.program.Tasks(2).Text = u"WAIT;20\r\nCLAW;O;30\r\n\r\nBEEP"_s;
        window->ShowTask(1);
        // The fixture's handler is replaced by one that also records a problem when a breakpoint
        // command with any non-empty range goes out while the texts differ from the last download.
        sim::RemoveBrickCommandHandler(handler);
        handler = sim::AddBrickCommandHandler([this](const sim::BrickCommand &c) {
            commands << c;
            const bool ranges = std::any_of(c.ranges.begin(), c.ranges.end(),
                                            [](const auto &r) { return !r.empty(); });
            if (c.kind == sim::BrickCommand::Kind::Breakpoints && ranges &&
                textsNow() != downloaded)
                problem = u"a breakpoint went out for a text other than the downloaded one"_s;
        });
    }
    // Tasks are numbered 1 to 10 and stored at index s - 1. Each text passes through
    // UpperCaseProgramText before comparison.
    std::array<QString, 10> textsNow() const
    {
        std::array<QString, 10> texts;
        for (int s = 1; s <= 10; ++s)
            texts[s - 1] = UpperCaseProgramText(state.program.Tasks(s).Text);
        return texts;
    }
    void download(bool run)
    {
        // The check runs on a copy, and a program that fails it downloads nothing and is not
        // counted.
        TaskTable checked = state.program;
        if (CheckProgram(checked, state.wiring) != kCorrect)
            return;
        ++downloads;
        // Stopping and ending any pause comes first, as a download does on the brick.
        vm.stopAllTasks(); // the brick's side of a download
        vm.endPause();
        // Recorded before the view is told, so the breakpoint handler compares against the new
        // texts from then on.
        downloaded = textsNow();
        sent = CompileToByteCode(checked, state.wiring);
        vm.setProgram(&sent.code);
        view->programDownloaded(checked, state.wiring, 0);
        if (run)
            vm.startTask(0);
    }
    // Refreshing first makes the enabled state current, and a disabled action is skipped as a
    // greyed menu item would be.
    void trigger(const char *name)
    {
        auto *action = window->findChild<QAction *>(QLatin1String(name));
        view->refresh();
        if (action->isEnabled())
            action->trigger();
    }
    // The promises; empty when all hold.
    QString check(bool stopped)
    {
        view->refresh();
        if (!problem.isEmpty())
            return problem;
        if (vm.paused() && !window->findChild<QAction *>(u"mnuRunContinue"_s)->isEnabled())
            return u"the brick is paused and Continue is disabled"_s;
        if (stopped && (vm.anyTaskRunning() || vm.paused()))
            return u"after Stop something runs or is paused"_s;
        // CurrentTask is 1-based while sent.lines is indexed from 0.
        const int task = state.program.CurrentTask - 1;
        for (const int line : runLines()) {
            bool code = false;
            for (const auto &entry : sent.lines[task].entries())
                code = code || entry.line == line;
            // A run mark fails if its line has no code entry in the compiled program or if the
            // view reports the text changed since the download.
            if (!code || view->watch().textChanged())
                return u"line %1 is marked as run but has no code there"_s.arg(line);
        }
        // pausedAt holds the brick time when the current pause began, so a paused brick must still
        // read that time.
        if (vm.paused() && vm.now() != pausedAt)
            return u"the brick's clock ran on while paused"_s;
        return {};
    }

    QString problem;
    std::array<QString, 10> downloaded;
    // -1 means no pause is being tracked.
    qint64 pausedAt = -1;
    int downloads = 0, pausedSteps = 0;
};

TEST_F(RunViewLearnerTest, KeepsItsPromisesWhateverTheLearnerDoes)
{
    constexpr int kSeeds = 300, kSteps = 30;
    // An empty line and a note give the learner lines without code.
    const QStringList lines = {u"BEEP"_s, QString(), u"' a note"_s, u"WAIT;10"_s, u"ARM;U;20"_s};
    const std::string start = editor->toPlainText().toStdString();
    for (int seed = 1; seed <= kSeeds; ++seed) {
        std::mt19937 random(seed);
        // Picks from 0 to n - 1.
        const auto pick = [&random](int n) { return int(random() % unsigned(n)); };
        bool stopped = false;
        const std::vector<std::pair<const char *, Action>> actions = {
            {"download", [&] { download(false); }},
            {"download and run", [&] { download(true); }},
            {"pause", [&] { trigger("mnuRunPause"); }},
            {"continue", [&] { trigger("mnuRunContinue"); }},
            {"step", [&] { trigger("mnuRunStep"); }},
            {"breakpoint", [&] { emit editor->gutterClicked(1 + pick(editor->blockCount() + 1)); }},
            {"type",
             [&] {
                 // Inserts the new line at the start of a random existing line.
                 QTextCursor at(editor->document()->findBlockByNumber(pick(editor->blockCount())));
                 at.insertText(lines[pick(int(lines.size()))] + u'\n');
             }},
            {"undo", [&] { editor->undo(); }},
            {"stop",
             [&] {
                 vm.stopAllTasks();
                 stopped = true;
             }},
            {"switch task", [&] { window->ShowTask(1 + pick(2)); }},
            {"close port",
             [&] {
                 window->portCommands().closePort();
                 // Port 4 is selected again so later steps still reach the virtual brick.
                 control.setSerialPortNumber(4);
             }},
        };
        QStringList done;
        for (int step = 0; step < kSteps; ++step) {
            const auto &[name, act] = actions[size_t(pick(int(actions.size())))];
            done << QLatin1String(name);
            // Only the stop action sets this, so the stop check applies just to the step right
            // after Stop.
            stopped = false;
            // These may let the brick go on: its clock may move before it pauses again.
            static const QStringList kResuming = {u"download"_s, u"download and run"_s,
                                                  u"continue"_s, u"step"_s, u"close port"_s};
            if (kResuming.contains(done.last()))
                pausedAt = -1;
            act();
            // The host and brick move on by 0 to 590 ms each step.
            runTo(host + 10 * pick(60));
            // Counting paused steps shows the run really reached pauses, which the final check
            // requires.
            pausedSteps += vm.paused() ? 1 : 0;
            if (vm.paused() && pausedAt < 0)
                pausedAt = vm.now();
            if (!vm.paused())
                pausedAt = -1;
            const QString broken = check(stopped);
            if (!broken.isEmpty()) {
                ADD_FAILURE() << "seed " << seed << ": " << broken.toStdString() << " after "
                              << done.join(u", "_s).toStdString();
                // The first broken promise ends the test, since the steps after it would only
                // repeat the failure.
                return;
            }
        }
        // The next seed starts afresh.
        vm.stopAllTasks();
        // Resetting the brick, breakpoints, task, text and problem gives every seed the same
        // start.
        runTo(host + 10);
        view->clearBreakpoints();
        window->ShowTask(1);
        editor->setPlainText(QString::fromStdString(start));
        problem.clear();
    }
    // The learner got somewhere: programs went out and the brick stood paused.
    EXPECT_GT(downloads, kSeeds);
    EXPECT_GT(pausedSteps, kSeeds);
}

} // namespace
