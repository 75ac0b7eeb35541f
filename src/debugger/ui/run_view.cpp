/*
 * Ties the editor, the virtual brick and RunWatch together. The brick listener stores counter
 * reports and queues takeReport on this object, and refresh redraws the run-line, breakpoint and
 * prediction marks, the status panel, the task list and the Run actions. Breakpoints are kept per
 * task as line sets and moved through edits by followLines. They are sent as byte ranges of the
 * download only while the text matches it. predict compiles a checked copy of the program and runs
 * PredictRun on a thread. finishPrediction shows the result as warning marks and writes it as a
 * trace for the Virtual Arm.
 */
#include "debugger/ui/run_view.h"

#include "arm/ui/frm_arm.h"
#include "debugger/run_prediction.h"
#include "editor/program_editor.h"
#include "language/checker.h"
#include "platform/instance_files.h"
#include "rcx/port_map.h"
#include "rcx/rcx_control.h"
#include "widgets/elided_label.h"
#include "widgets/window_command.h"
#include "widgets/window_metrics.h"

#include <QAction>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace
{

// The Run menu: none of these keys is taken by another command of the window or the editor.
struct RunMenuRow {
    const char *name;
    const char *caption;
    const char *shortcut;
    // Member function of RunView run when the row's action is triggered.
    void (RunView::*command)();
};

constexpr RunMenuRow kRunMenuRows[] = {
    {"mnuRunPause", "&Pause", "Ctrl+F5", &RunView::pause},
    {"mnuRunContinue", "&Continue", "Shift+F5", &RunView::resume},
    {"mnuRunStep", "&Step", "F10", &RunView::step},
    {"mnuRunBreakpoint", "Toggle &Breakpoint", "Ctrl+B", &RunView::toggleBreakpointAtCaret},
    {nullptr, nullptr, nullptr, nullptr},
    {"mnuRunPredict", "P&redict Run", "", &RunView::predict},
};

QString TaskName(const TaskTable &program, int task)
{
    // TaskTable's tasks are numbered from 1, this view's from 0.
    const QString name = program.Tasks(task + 1).Name;
    return name.isEmpty() ? u"Task %1"_s.arg(task) : u"Task %1 (%2)"_s.arg(task).arg(name);
}

QString PredictedTracePath()
{
    return InstanceFiles::ofThisProgram().path(u"predicted-run.trace"_s);
}

// The first line from `line` on whose code the task runs; 0 when none follows.
int CodeLineFrom(const rcx::LineMap &map, int line)
{
    // The smallest mapped line at or after `line`: entries 3, 7 and 9 with `line` 5 give 7.
    int found = 0;
    for (const rcx::LineMap::Entry &entry : map.entries())
        if (entry.line >= line && (found == 0 || entry.line < found))
            found = entry.line;
    return found;
}

} // namespace

RunView::RunView(QMainWindow &window, TaskTable &program, MotorWiring &wiring, RcxControl &control,
                 SettingsStore &settings, ProgramEditor &editor, StatusText setStatusText)
    : QObject(&window), m_window(window), m_program(program), m_wiring(wiring),
      m_setStatusText(std::move(setStatusText)), m_control(control), m_settings(settings),
      m_editor(editor)
{
    buildMenu();
    buildPanels();
    connect(&m_editor, &ProgramEditor::gutterClicked, this, &RunView::toggleBreakpoint);
    // A new task shown or the text edited: the marks follow after a pause in typing, and
    // only when there are marks to follow, so typing never waits for the text to be read.
    m_textTimer = new QTimer(this);
    m_textTimer->setSingleShot(true);
    // Each edit restarts the single-shot timer, so refresh runs 150 ms after the last keystroke.
    m_textTimer->setInterval(150);
    connect(m_textTimer, &QTimer::timeout, this, &RunView::refresh);
    connect(&m_editor, &QPlainTextEdit::textChanged, this, [this] {
        // textsNow must read the task texts again.
        m_textsRead = false;
        cancelPrediction(); // it would foretell a text that is gone
        if (m_watch.hasDownload() || !m_predicted.isEmpty() || !m_breakpoints.empty())
            m_textTimer->start();
    });
    // The task, line count and character count before the next edit, which followLines compares
    // against.
    m_trackedTask = shownTask();
    m_trackedLines = m_editor.document()->blockCount();
    m_trackedChars = m_editor.document()->characterCount();
    connect(m_editor.document(), &QTextDocument::contentsChange, this, &RunView::followLines);
    // The port may lead elsewhere after Initialize or a port choice: the commands follow.
    auto *portWatch = new QTimer(this);
    portWatch->setInterval(500);
    connect(portWatch, &QTimer::timeout, this, &RunView::updateActions);
    portWatch->start();
    // The report is kept under the mutex, a newer one replacing an older one not yet taken.
    // m_posted keeps at most one queued takeReport waiting.
    m_listener = sim::AddBrickListener([this](const QString &line) {
        std::optional<sim::BrickCounters> counters = sim::ParseCounters(line);
        if (!counters)
            return;
        {
            const std::lock_guard lock(m_mutex);
            m_pending = std::move(counters);
        }
        if (!m_posted.exchange(true))
            QMetaObject::invokeMethod(this, &RunView::takeReport, Qt::QueuedConnection);
    });
    // Draws the initial state before any report arrives.
    refresh();
}

RunView::~RunView()
{
    // The prediction thread is stopped and joined before this object goes, and the brick is let go
    // of paused state and breakpoints.
    cancelPrediction();
    letGo();
    sim::RemoveBrickListener(m_listener);
}

void RunView::buildMenu()
{
    m_menu = new QMenu(u"&Run"_s, &m_window);
    m_menu->setObjectName(u"mnuRun"_s);
    for (const RunMenuRow &row : kRunMenuRows) {
        if (!row.name) {
            m_menu->addSeparator();
            continue;
        }
        QAction *action = AddWindowCommand(m_menu, &m_window, row.name, row.caption,
                                           {QKeySequence(QLatin1String(row.shortcut))});
        connect(action, &QAction::triggered, this, row.command);
    }
    // The actions are found by the object names AddWindowCommand gave them.
    m_pause = m_window.findChild<QAction *>(u"mnuRunPause"_s);
    m_continue = m_window.findChild<QAction *>(u"mnuRunContinue"_s);
    m_step = m_window.findChild<QAction *>(u"mnuRunStep"_s);
    m_breakpoint = m_window.findChild<QAction *>(u"mnuRunBreakpoint"_s);
    connect(m_menu, &QMenu::aboutToShow, this, &RunView::updateActions);
    // After the Program menu, which downloads and starts what this menu watches.
    QMenuBar *bar = m_window.menuBar();
    QAction *before = nullptr;
    const QList<QAction *> menus = bar->actions();
    // The action after the Program menu; with no Program menu, or with it last, `before` stays
    // null and the Run menu is appended.
    for (qsizetype i = 0; i + 1 < menus.size(); ++i)
        if (menus[i]->menu() && menus[i]->menu()->objectName() == "mnuProgram"_L1)
            before = menus[i + 1];
    bar->insertMenu(before, m_menu);
}

void RunView::buildPanels()
{
    // Cut with "…" where the window is too narrow for it, and whole in its tooltip.
    m_status = AsStatusPanel(new ElidedLabel(&m_window), u"sbRunView"_s);
    m_status->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    if (auto *bar = m_window.findChild<QStatusBar *>(u"sbStatus"_s))
        bar->addPermanentWidget(m_status);
    m_status->hide();

    // A panel of the window beside the editor: it never floats, so it is never a window of
    // its own over another one's controls, nor one mapped empty while hidden.
    m_dock = new QDockWidget(u"Running Tasks"_s, &m_window);
    m_dock->setObjectName(u"dockRunTasks"_s);
    m_dock->setFeatures(QDockWidget::DockWidgetClosable);
    m_dock->setAllowedAreas(Qt::RightDockWidgetArea);
    m_tasks = new QListWidget(m_dock);
    m_tasks->setObjectName(u"lstRunTasks"_s);
    m_tasks->setAccessibleName(u"Running tasks"_s);
    m_tasks->setFrameShape(QFrame::StyledPanel);
    m_dock->setWidget(m_tasks);
    m_window.addDockWidget(Qt::RightDockWidgetArea, m_dock);
    m_dock->hide();
    QAction *show = m_dock->toggleViewAction();
    show->setObjectName(u"mnuRunTasks"_s);
    show->setText(u"Running &Tasks"_s);
    m_menu->addSeparator();
    m_menu->addAction(show);
}

bool RunView::realRcx() const
{
    // Any port whose map entry is not the virtual port counts as a real RCX.
    return rcx::portMapEntry(m_control.serialPortNumber()) != QLatin1String(rcx::kVirtualPort);
}

int RunView::shownTask() const
{
    // CurrentTask counts from 1.
    return m_program.CurrentTask - 1;
}

const std::array<QString, RunWatch::kTasks> &RunView::textsNow()
{
    // The texts are read from the program once per edit; textChanged clears m_textsRead.
    if (!m_textsRead) {
        for (int s = 1; s <= RunWatch::kTasks; ++s)
            m_texts[s - 1] = m_program.Tasks(s).Text;
        m_textsRead = true;
    }
    return m_texts;
}

void RunView::programDownloaded(const TaskTable &program, const MotorWiring &wiring, int slot)
{
    std::array<QString, RunWatch::kTasks> texts;
    for (int s = 1; s <= RunWatch::kTasks; ++s)
        texts[s - 1] = program.Tasks(s).Text;
    const CompiledProgram compiled = CompileToByteCode(program, wiring, slot);
    m_watch.downloaded(compiled, texts);
    m_watch.setRealRcx(realRcx());
    // Compares the texts now against those just downloaded, which can differ when the download
    // came from another TaskTable.
    m_watch.setTexts(textsNow());
    // A breakpoint set while the text had errors may sit on a line without code.
    for (auto &[task, lines] : m_breakpoints) {
        if (m_watch.textChanged())
            break; // typed meanwhile: its lines are not the download's
        std::set<int> moved;
        for (const int line : lines)
            if (const int code = CodeLineFrom(compiled.lines[task], line); code > 0)
                moved.insert(code);
        lines = std::move(moved);
    }
    // The brick gets the breakpoints as ranges of the new code.
    sendBreakpoints();
    if (arm::FrmArm *arm = m_window.findChild<arm::FrmArm *>(u"frmArm"_s))
        arm->leavePrediction();
    refresh();
}

void RunView::takeReport()
{
    // Cleared before the report is taken, so a report arriving after the swap queues another call.
    m_posted = false;
    std::optional<sim::BrickCounters> counters;
    {
        const std::lock_guard lock(m_mutex);
        counters.swap(m_pending);
    }
    if (counters)
        m_watch.take(*counters);
    refresh();
}

QList<EditorMark> RunView::runMarks(int task) const
{
    const int line = m_watch.lineOf(task);
    if (line <= 0)
        return {};
    const QString tooltip = m_watch.paused() ? u"Task %1 is paused on this line"_s.arg(task)
                                             : u"Task %1 runs this line"_s.arg(task);
    return {EditorMark{line, MarkKind::RunLine, tooltip, 2}};
}

void RunView::refresh()
{
    m_watch.setTexts(textsNow());
    const int task = shownTask();
    showMarks(u"run-view"_s, runMarks(task));

    QList<EditorMark> breakpoints;
    if (const auto found = m_breakpoints.find(task); found != m_breakpoints.end())
        for (const int line : found->second)
            breakpoints.append(EditorMark{line, MarkKind::Breakpoint, u"Breakpoint"_s, 1});
    showMarks(u"breakpoints"_s, breakpoints);

    QList<EditorMark> warnings;
    // Prediction marks are shown only while the texts are the ones predicted from.
    if (textsNow() == m_predictedTexts)
        for (const auto &[predictedTask, mark] : m_predicted)
            if (predictedTask == task)
                warnings.append(mark);
    showMarks(u"prediction"_s, warnings);

    const QString status = m_watch.hasDownload() ? m_watch.statusText(task) : QString();
    m_status->setText(status);
    m_status->setVisible(!status.isEmpty());
    updateTaskList();
    updateActions();
}

void RunView::showMarks(const QString &owner, const QList<EditorMark> &marks)
{
    const auto shown = m_shown.constFind(owner);
    // Unchanged marks are not sent to the editor again.
    if (shown != m_shown.constEnd() && *shown == marks)
        return;
    m_shown.insert(owner, marks);
    m_editor.setMarks(owner, marks);
}

void RunView::updateTaskList()
{
    QStringList rows;
    for (int task = 0; task < RunWatch::kTasks; ++task) {
        const int line = m_watch.lineOf(task);
        if (line <= 0)
            continue;
        QString row = TaskName(m_program, task) + u": line %1"_s.arg(line);
        if (m_watch.paused() && m_watch.pausedBy() == task)
            row += " (paused here)"_L1;
        rows << row;
    }
    // The list is rebuilt only when the row count changes; otherwise only rows whose text differs
    // are rewritten.
    if (rows.size() != m_tasks->count()) {
        m_tasks->clear();
        m_tasks->addItems(rows);
        return;
    }
    for (int i = 0; i < rows.size(); ++i)
        if (m_tasks->item(i)->text() != rows[i])
            m_tasks->item(i)->setText(rows[i]);
}

void RunView::updateActions()
{
    const int port = m_control.serialPortNumber();
    if (port != m_port) {
        // A new port releases the brick on the old one; the first port seen (m_port < 0) releases
        // nothing.
        if (m_port >= 0)
            letGo();
        m_port = port;
    }
    const bool real = realRcx();
    // The watch is told of a real RCX only after a download.
    m_watch.setRealRcx(real && m_watch.hasDownload());
    // Whatever the view can show, a paused brick can always go on.
    const bool paused = !real && m_watch.brickPaused();
    // Pause needs a virtual brick that runs and is not already paused.
    m_pause->setEnabled(!real && m_watch.brickRunning() && !paused);
    m_continue->setEnabled(paused);
    // Step needs the shown task's line, which exists only while the view can show the run.
    m_step->setEnabled(paused && m_watch.paused() && m_watch.lineOf(shownTask()) > 0);
    m_breakpoint->setEnabled(!real);
}

void RunView::letGo()
{
    // A Breakpoints command without ranges clears the brick's breakpoints.
    if (m_watch.brickPaused() || !m_breakpoints.empty())
        sim::SendBrickCommand({sim::BrickCommand::Kind::Breakpoints});
    if (m_watch.brickPaused())
        sim::SendBrickCommand({sim::BrickCommand::Kind::Continue});
}

void RunView::pause()
{
    sim::SendBrickCommand({sim::BrickCommand::Kind::Pause});
}

void RunView::resume()
{
    sim::SendBrickCommand({sim::BrickCommand::Kind::Continue});
}

void RunView::step()
{
    const int task = shownTask();
    const int line = m_watch.lineOf(task);
    if (line <= 0)
        return;
    sim::BrickCommand command{sim::BrickCommand::Kind::Step, task};
    // The brick gets the byte ranges of the line the shown task is on.
    command.ranges[task] = m_watch.rangesOf(task, line);
    sim::SendBrickCommand(command);
}

void RunView::toggleBreakpoint(int line)
{
    if (line <= 0 || realRcx())
        return;
    std::set<int> &lines = m_breakpoints[shownTask()];
    // erase gives 0 when the line held no breakpoint, so the line is added instead.
    if (!lines.erase(line)) {
        // A line without code moves to the next line with code.
        const int code = codeLineFrom(line);
        if (code <= 0) {
            m_setStatusText(
                u"Line %1 has no code and no line with code follows: no breakpoint set"_s.arg(
                    line));
            return;
        }
        if (code != line)
            m_setStatusText(
                u"Line %1 has no code: the breakpoint is on line %2, the next line with code"_s
                    .arg(line)
                    .arg(code));
        lines.insert(code);
    }
    m_watch.setTexts(textsNow());
    // Lines of a text other than the downloaded one would land on other code.
    if (!m_watch.textChanged())
        sendBreakpoints();
    refresh();
}

void RunView::clearBreakpoints()
{
    m_breakpoints.clear();
    // An empty Breakpoints command clears those on the brick too.
    sim::SendBrickCommand({sim::BrickCommand::Kind::Breakpoints});
    refresh();
}

int RunView::codeLineFrom(int line)
{
    const int task = shownTask();
    m_watch.setTexts(textsNow());
    // While the text matches the download, its line map decides.
    if (m_watch.hasDownload() && !m_watch.textChanged())
        return CodeLineFrom(m_watch.lineMap(task), line);
    TaskTable program = m_program;
    // The check and compile work on a copy, so the program shown is untouched; a text with errors
    // keeps the line as given.
    if (CheckProgram(program, m_wiring) != kCorrect)
        return line; // unknown yet: the download moves it if need be
    const CompiledProgram compiled = CompileToByteCode(program, m_wiring);
    return compiled.ok() ? CodeLineFrom(compiled.lines[task], line) : line;
}

// Lines inserted or deleted above a breakpoint move it with its line; a deleted line takes
// its breakpoint along. Another task shown or the whole text replaced moves nothing.
void RunView::followLines(int position, int removed, int added)
{
    Q_UNUSED(added);
    const QTextDocument *document = m_editor.document();
    const int lines = document->blockCount();
    const int chars = document->characterCount();
    const int task = shownTask();
    // Another task shown, or an edit from the start removing all the tracked characters but the
    // document's final one, counts as the whole text replaced.
    const bool replaced = task != m_trackedTask || (position == 0 && removed >= m_trackedChars - 1);
    const int delta = lines - m_trackedLines;
    m_trackedTask = task;
    m_trackedLines = lines;
    m_trackedChars = chars;
    const auto found = m_breakpoints.find(task);
    if (replaced || delta == 0 || found == m_breakpoints.end())
        return;
    const QTextBlock block = document->findBlock(position);
    // From a line's start its own line moves too; from within it, only the lines below.
    const int from = block.blockNumber() + 1 + (position == block.position() ? 0 : 1);
    std::set<int> moved;
    for (const int line : found->second) {
        if (line < from)
            moved.insert(line);
        else if (delta > 0 || line >= from - delta)
            moved.insert(line + delta);
    }
    found->second = std::move(moved);
    // The marks are redrawn after the typing pause.
    if (m_textTimer)
        m_textTimer->start();
}

void RunView::toggleBreakpointAtCaret()
{
    toggleBreakpoint(m_editor.caretLine());
}

// Lines become byte ranges of the downloaded code; while the text differs from what was
// downloaded the lines mean other code, so the brick gets none.
void RunView::sendBreakpoints()
{
    sim::BrickCommand command{sim::BrickCommand::Kind::Breakpoints};
    m_watch.setTexts(textsNow());
    if (m_watch.hasDownload() && !m_watch.textChanged()) {
        for (const auto &[task, lines] : m_breakpoints)
            for (const int line : lines)
                for (const auto &range : m_watch.rangesOf(task, line))
                    command.ranges[task].push_back(range);
    }
    sim::SendBrickCommand(command);
}

void RunView::predict()
{
    // A prediction still under way is stopped and joined first.
    cancelPrediction();
    TaskTable program = m_program;
    if (CheckProgram(program, m_wiring) != kCorrect) {
        m_setStatusText(u"Predicted run: the program has errors; Debug (F5) lists them"_s);
        return;
    }
    const CompiledProgram compiled = CompileToByteCode(program, m_wiring);
    if (!compiled.ok()) {
        m_setStatusText("Predicted run: "_L1 + compiled.errors.first());
        return;
    }
    // Remembered so that refresh shows the warnings only while the text stays the same.
    m_predictedTexts = textsNow();
    m_setStatusText(u"Predicting the run..."_s);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto result = std::make_shared<RunPrediction>();
    m_predictCancel = cancel;
    m_predictResult = result;
    // The compiled program and the wiring are copied into the thread, and the result and cancel
    // flag are shared. The finished result is posted back to this object's thread.
    m_predictThread = std::thread([this, compiled, wiring = m_wiring, cancel, result] {
        *result = PredictRun(compiled, wiring, kPredictionLimitMs, cancel.get());
        QMetaObject::invokeMethod(
            this, [this, result] { finishPrediction(result); }, Qt::QueuedConnection);
    });
}

void RunView::cancelPrediction()
{
    // After the reset, a finishPrediction already queued for this result finds it is no longer
    // m_predictResult and returns.
    if (m_predictCancel)
        *m_predictCancel = true;
    if (m_predictThread.joinable())
        m_predictThread.join();
    m_predictCancel.reset();
    m_predictResult.reset();
}

void RunView::waitForPrediction()
{
    // Shows the result at once; the call the thread queued then finds it reset and does nothing.
    if (m_predictThread.joinable())
        m_predictThread.join();
    if (m_predictResult)
        finishPrediction(m_predictResult);
}

void RunView::finishPrediction(std::shared_ptr<RunPrediction> result)
{
    if (result != m_predictResult)
        return; // cancelled, or already shown
    // The thread has posted its result and ends, so joining it only waits for it to return.
    if (m_predictThread.joinable())
        m_predictThread.join();
    m_predictResult.reset();
    m_predictCancel.reset();
    showPrediction(*result);
}

void RunView::showPrediction(const RunPrediction &p)
{
    m_predictionReport = p.report(m_wiring);
    m_predicted.clear();
    const QStringList warnings = p.warnings();
    // warnings() gives one text per contact in contact order, so index i matches contact i.
    for (size_t i = 0; i < p.contacts.size(); ++i)
        m_predicted.append({p.contacts[i].task,
                            EditorMark{p.contacts[i].line, MarkKind::Warning, warnings[i], 1}});
    // The same one-decimal seconds as the report.
    const QString length = p.endless ? u"still running after %1"_s.arg(p.limitText())
                                     : QString::number(double(p.runMs) / 1000.0, 'f', 1) + " s"_L1;
    m_setStatusText(u"Predicted run: %1, %2 warning(s)"_s.arg(length).arg(warnings.size()));
    refresh();
    emit predictionShown();

    // The Virtual Arm shows the predicted run as it shows a trace.
    const QString path = PredictedTracePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile trace(path);
    // When the trace cannot be written, the marks and status are still shown, but the Virtual Arm
    // is not opened.
    if (!trace.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    trace.write(p.traceText());
    trace.close();
    QString error;
    if (arm::FrmArm *arm = arm::ShowVirtualArm(&m_window, m_settings))
        arm->showPrediction(path, &error);
}
