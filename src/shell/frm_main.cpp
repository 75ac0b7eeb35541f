/*
 * Builds the program's main window and routes every user command through it. Rows from the menu,
 * toolbar and panel tables become actions and status panels, and each action's trigger goes by
 * name to runMenuCommand or toolbarClick, which use the name-to-function map that registerCommands
 * fills with calls into PortCommands, DocumentCommands or this window. The constructor keeps a
 * strict order: the editor exists before anything that takes it, and the command objects exist
 * before registerCommands binds to them. One application-wide event filter keeps the lock-key and
 * caret panels current, lays out the editor area, and starts the steps that wait for the window to
 * appear. Busy calls nest through a depth counter, and closing asks about a running transfer and
 * unsaved changes before anything stops.
 */
#include "shell/frm_main.h"

#include "arm/ui/frm_arm.h"
#include "debugger/ui/run_view.h"
#include "dialogs/common_dialog.h"
#include "document/frm_tasks.h"
#include "editor/live_check.h"
#include "editor/program_editor.h"
#include "language/error_items.h"
#include "language/reference_text.h"
#include "platform/settings_store.h"
#include "rcx/rcx_control.h"
#include "shell/app_state.h"
#include "shell/document_commands.h"
#include "shell/edit_commands.h"
#include "shell/frm_about.h"
#include "shell/frm_ref.h"
#include "shell/main_window_tables.h"
#include "shell/port_commands.h"
#include "shell/port_devices.h"
#include "shell/program_icon.h"
#include "tools/frm_control.h"
#include "tools/frm_diagnostic.h"
#include "tools/frm_motors.h"
#include "widgets/elided_label.h"
#include "widgets/lock_keys.h"
#include "widgets/screen_fit.h"
#include "widgets/window_metrics.h"
#include "widgets/window_placement.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

using namespace mainwindow;

// Each step needs what the earlier ones made: buildStatusBars adds to the layout that
// buildEditorArea creates, bindEditor and RunView need m_editor, and registerCommands dereferences
// m_port and m_documents.
FrmMain::FrmMain(AppState &state, RcxControl &control, SettingsStore &settings, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_state(state), m_control(control), m_settings(settings)
{
    // Registers the resource collection named shell before buildToolbar loads its icons by
    // resource path.
    Q_INIT_RESOURCE(shell);
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(kUnnamedTitle);
    setWindowIcon(ProgramIcon());
    MarkFitsItself(this);
    FitWindowsToScreen();

    // buildMenus runs before buildToolbar so the menu actions exist by the time later steps look
    // commands up by name.
    buildMenus();
    buildToolbar();
    buildEditorArea();
    buildStatusBars();
    bindEditor();

    // The interval is set here, but the timer is not started; other modules reach it through
    // downloadTimer(), and it is deleted as the window's child.
    m_downloadTimer = new QTimer(this);
    m_downloadTimer->setObjectName(QStringLiteral("tmrDownload"));
    m_downloadTimer->setInterval(1000);

    // The task shown in the editor takes its text from there when someone reads it.
    m_state.program.entries.setEditorSource([this] { return editorText(); });

    // Until m_port is set, updateLinkKind does nothing, so status texts set before this point do
    // not touch the link panel.
    m_port = std::make_unique<PortCommands>(*this, state, control, settings);
    // The run view follows what this window downloads; it lives as the window's child.
    auto *runView = new RunView(*this, state.program, state.wiring, control, settings, *m_editor,
                                [this](const QString &text) { setStatusText(text); });
    connect(m_port.get(), &PortCommands::programDownloaded, runView, &RunView::programDownloaded);
    connect(m_port.get(), &PortCommands::linkClosed, runView, &RunView::letGo);
    connect(this, &FrmMain::programReplaced, runView, &RunView::clearBreakpoints);
    connect(runView, &RunView::predictionShown, this, &FrmMain::updateLineErrorPanel);
    m_documents = std::make_unique<DocumentCommands>(*this, state, settings);
    m_edit = new EditCommands(*this, *m_editor);
    // The map's lambdas hold references to *m_port and *m_documents, so this call must follow both
    // make_unique calls above.
    registerCommands();
    setToolWindow(QStringLiteral("mnuToolsControl"), [this](QWidget *) {
        return std::make_unique<FrmControl>(*this, m_state.wiring, m_control);
    });
    setToolWindow(QStringLiteral("mnuToolsDiagnostics"), [this](QWidget *owner) {
        // A panel that opens communication itself opens the port the user chose last.
        if (action(QStringLiteral("mnuPortInitialize"))->isEnabled())
            m_port->adoptChosenPort();
        // The callback reads the Initialize item's state each time it is called, so the panel sees
        // the port state of that moment, not the state when it opened.
        return std::make_unique<FrmDiagnostic>(
            m_control, [this] { return action(QStringLiteral("mnuPortInitialize"))->isEnabled(); },
            owner);
    });

    // The designed size is the bands at their designed heights together; from there the
    // editor area takes whatever room the user gives the window.
    m_designedSize = QSize(Twips(kWindowWidth), sizeHint().height());
    // The designed size above was measured with the area at its fixed height; from here the area
    // may shrink to kAreaLeast or grow without bound.
    m_area->setMinimumHeight(Twips(kAreaLeast));
    m_area->setMaximumHeight(QWIDGETSIZE_MAX);
    // The area is not shown yet, so the layouts above it keep the fixed height they measured
    // (and the window's minimum with it): they measure again.
    centralWidget()->layout()->invalidate();
    centralWidget()->updateGeometry();
    layout()->invalidate();
    resize(m_designedSize);
    // Installed on the application, so eventFilter sees every object's events, including the
    // window handle's Expose and ApplicationActivate; the destructor removes it.
    qApp->installEventFilter(this);
    // Gives the lock-key and Ins panels their first state before any key or activation event
    // arrives.
    updateKeyPanels();
}

FrmMain::~FrmMain()
{
    // Removing the filter first means no event reaches a window that is being torn down.
    qApp->removeEventFilter(this);
    // The entries belong to the AppState, which the window only references, so the lambda that
    // captures this must be dropped before the window goes.
    m_state.program.entries.setEditorSource({});
}

// Rows are read in table order, and a parent is found only if its row came earlier. A submenu
// whose parent is not found goes onto the menu bar.
void FrmMain::buildMenus()
{
    QHash<QString, QMenu *> menus;
    // Radio rows that share a parent menu share one exclusive group, made the first time that menu
    // needs one.
    QHash<QMenu *, QActionGroup *> choices;
    for (const MenuRow &row : kMenuRows) {
        const QString name = QLatin1String(row.name);
        QMenu *parentMenu = menus.value(QLatin1String(row.parent));
        QAction *item = nullptr;
        if (row.flags & Submenu) {
            QMenu *menu = parentMenu ? parentMenu->addMenu(QLatin1String(row.caption))
                                     : menuBar()->addMenu(QLatin1String(row.caption));
            menu->setObjectName(name);
            menus.insert(name, menu);
            item = menu->menuAction();
        } else if (row.flags & Separator) {
            item = parentMenu->addSeparator();
        } else {
            item = parentMenu->addAction(QLatin1String(row.caption));
            // WindowShortcut lets the key work from any widget in this window, the editor
            // included.
            item->setShortcut(QKeySequence(QLatin1String(row.shortcut)));
            item->setShortcutContext(Qt::WindowShortcut);
            connect(item, &QAction::triggered, this, [this, item, name] {
                // Qt flips a check mark before it reports the choice; the command alone
                // decides the mark, so put it back first. An exclusive choice has already
                // moved its mark to the chosen item, as its command does too.
                if (item->isCheckable() && !item->actionGroup())
                    item->setChecked(!item->isChecked());
                runMenuCommand(name);
            });
        }
        item->setObjectName(name);
        // Checkable and Radio rows can both show a check mark; only Radio rows also join a group.
        item->setCheckable(row.flags & (Checkable | Radio));
        if (row.flags & Radio) {
            // A reference into the hash, so a group created here is stored under its menu at once.
            QActionGroup *&group = choices[parentMenu];
            if (!group) {
                group = new QActionGroup(parentMenu);
                group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
            }
            group->addAction(item);
        }
        item->setChecked(row.flags & Checked);
        // Enabling goes through setCommandEnabled, as it does everywhere else in this file,
        // instead of QAction::setEnabled.
        setCommandEnabled(item, !(row.flags & Disabled));
    }

    // The port choices say which device each one means here; the port map may change while
    // the program runs, so the texts are made as the menu opens.
    QMenu *ports = menus.value(QStringLiteral("mnuPortSelect"));
    ports->setToolTipsVisible(true);
    connect(ports, &QMenu::aboutToShow, this, [this] {
        // Indices 0 to 4 match the mnuPortSelectNums items that registerCommands binds to
        // selectPort.
        for (int i = 0; i <= 4; ++i) {
            QAction *port = action(QStringLiteral("mnuPortSelectNums_%1").arg(i));
            port->setToolTip(PortChoiceDescription(i));
            port->setStatusTip(port->toolTip());
        }
    });
}

namespace
{
// A tooltip's command without the key in brackets: "New (Ctrl+N)" names "New".
QString CommandName(const QString &tooltip)
{
    // "New (Ctrl+N)" finds " (" at index 3 and gives left(3), which is "New"; a tooltip without "
    // (" is returned whole.
    const qsizetype key = tooltip.indexOf(QLatin1String(" ("));
    return key < 0 ? tooltip : tooltip.left(key);
}
} // namespace

// A row with a null key adds a separator. Any other row adds a button whose icon path is the key
// in lower case, so the key "NextTask" loads ":/icons/nexttask.svg".
void FrmMain::buildToolbar()
{
    m_toolbar = addToolBar(QStringLiteral("Toolbar1"));
    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolbar->setIconSize(QSize(16, 16));
    // The toolbar cannot be moved, floated or hidden: its toggle action is hidden and its context
    // menu is blocked.
    m_toolbar->toggleViewAction()->setVisible(false);
    for (const ToolRow &row : kToolRows) {
        if (!row.key) {
            m_toolbar->addSeparator();
            continue;
        }
        const QString key = QLatin1String(row.key);
        QAction *button = m_toolbar->addAction(
            QIcon(QStringLiteral(":/icons/%1.svg").arg(key.toLower())), QString());
        button->setObjectName(key);
        button->setToolTip(QLatin1String(row.tooltip));
        setCommandEnabled(button, row.enabled);
        QWidget *widget = m_toolbar->widgetForAction(button);
        widget->setObjectName(key);
        // A screen reader names the button by its command, as the tooltip does (the icon has
        // no text to read).
        widget->setAccessibleName(CommandName(button->toolTip()));
        connect(button, &QAction::triggered, this, [this, key] { toolbarClick(key); });
    }
    // At least the designed band height, or more where the style's buttons need more.
    m_toolbar->setFixedHeight(std::max(Twips(kToolbarBand), m_toolbar->sizeHint().height()));
}

// The area has no layout of its own. The error list and the editor are placed by layoutEditorArea,
// which the area's Resize event triggers through the event filter.
void FrmMain::buildEditorArea()
{
    auto *centre = new QWidget(this);
    auto *column = new QVBoxLayout(centre);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *area = new QWidget(centre);
    m_area = area;
    m_areaHeight = Twips(kEditorFull);
    // The constructor lifts this fixed height once the designed window size has been measured.
    area->setFixedHeight(m_areaHeight); // the designed height, until the window is measured
    column->addWidget(area, 1);
    setCentralWidget(centre);

    m_errors = new QListWidget(area);
    m_errors->setObjectName(QStringLiteral("lstErrors"));
    m_errors->setAccessibleName(QStringLiteral("Error console"));
    m_errors->addItem(kNoErrorsItem);
    QPalette listPalette = m_errors->palette();
    // The list's background takes the button colour instead of the usual text-field colour.
    listPalette.setColor(QPalette::Base, listPalette.color(QPalette::Button));
    m_errors->setPalette(listPalette);
    // A tab stop only while the console is uncovered.
    m_errors->setFocusPolicy(Qt::NoFocus);
    // A click on the row that is already current does not change the row, so itemClicked covers a
    // second click on the same message.
    connect(m_errors, &QListWidget::currentRowChanged, this, [this] { errorItemSelected(); });
    connect(m_errors, &QListWidget::itemClicked, this, [this] { errorItemSelected(); });

    // The editor lies over the list and hides it while the console is covered.
    m_editor = new ProgramEditor(area);
    m_editor->setObjectName(QStringLiteral("txtProgram"));
    m_editor->setAccessibleName(QStringLiteral("Program editor"));
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_editor->setFont(ProgramFont());
    // Tab and Shift+Tab move the focus; a tab character would only make the line invalid.
    m_editor->setTabChangesFocus(true);
    m_editor->installEventFilter(this);
    m_editor->viewport()->installEventFilter(this);
    // Raised above the list, which it covers until setErrorConsoleShown shortens it.
    m_editor->raise();
    m_editor->setFocus();
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] { editorChanged(); });
    area->installEventFilter(this); // its new sizes go to the editor and the list
    // Sets the designed width before the first layout, so the editor and the list start at that
    // width.
    resize(Twips(kWindowWidth), height());
    layoutEditorArea();
}

// The first bar sits inside the central column, below the editor area, and holds seven panels. The
// second is the window's own status bar, with the status text and the virtual-link marker.
void FrmMain::buildStatusBars()
{
    m_textInfo = new QStatusBar(centralWidget());
    m_textInfo->setObjectName(QStringLiteral("sbTextInfo"));
    m_textInfo->setSizeGripEnabled(false);
    for (int i = 0; i < 7; ++i) {
        const PanelRow &row = kPanelRows[i];
        auto *panel = NewStatusPanel(m_textInfo, QStringLiteral("sbTextInfoPanel%1").arg(i + 1),
                                     QLatin1String(row.text));
        // Room for the label in this desktop's font, which may be wider than the designed one.
        const int textWidth = panel->fontMetrics().horizontalAdvance(panel->text()) + 10;
        // Panels from CapsPanel on are at least their text width plus 10: a 40-pixel label gives
        // max(Twips(minimumTwips), 50).
        panel->setMinimumWidth(std::max(Twips(row.minimumTwips), i >= CapsPanel ? textWidth : 0));
        // The task panel takes the width the others leave; row and column grow with their text.
        if (i == TaskPanel)
            panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        if (i >= CapsPanel)
            panel->setAlignment(Qt::AlignCenter);
        m_textInfo->addWidget(panel, i == TaskPanel ? 1 : 0);
        m_panels[i] = panel;
    }
    m_textInfo->setFixedHeight(std::max(Twips(kStatusBarHeight), m_textInfo->sizeHint().height()));
    centralWidget()->layout()->addWidget(m_textInfo);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("sbStatus"));
    m_statusBar->setSizeGripEnabled(false);
    m_statusLabel = new ElidedLabel(QStringLiteral("Port not open"), m_statusBar);
    m_statusLabel->setObjectName(QStringLiteral("sbStatusText"));
    m_statusBar->addWidget(m_statusLabel, 1);
    // The built-in virtual RCX moves no real arm: a link to it says so at all times.
    m_linkPanel = new QLabel(tr("Virtual RCX"), m_statusBar);
    m_linkPanel->setObjectName(QStringLiteral("lblVirtualRcx"));
    m_linkPanel->setToolTip(tr("The port leads to the built-in virtual RCX, not to a tower"));
    // Hidden until updateLinkKind finds the virtual link in use; as a permanent widget it stays at
    // the right end of the bar.
    m_linkPanel->hide();
    m_statusBar->addPermanentWidget(m_linkPanel);
    m_statusBar->setFixedHeight(
        std::max(Twips(kStatusBarHeight), m_statusBar->sizeHint().height()));
    setStatusBar(m_statusBar);
}

// Maps each menu item's name to its command. The lambdas hold references into objects that the
// window owns through unique pointers.
void FrmMain::registerCommands()
{
    PortCommands &port = *m_port;
    DocumentCommands &docs = *m_documents;
    m_commands = {
        {QStringLiteral("mnuFileNew"), [&docs] { docs.newProgram(); }},
        {QStringLiteral("mnuFileOpen"), [&docs] { docs.open(); }},
        {QStringLiteral("mnuFileSave"), [&docs] { docs.save(); }},
        {QStringLiteral("mnuFileSaveAs"), [&docs] { docs.saveAs(); }},
        {QStringLiteral("mnuFileExit"), [this] { close(); }},
        {QStringLiteral("mnuPortInitialize"), [&port] { port.initialize(); }},
        {QStringLiteral("mnuPortTest"), [&port] { port.test(); }},
        {QStringLiteral("mnuPortClose"), [&port] { port.closePort(); }},
        {QStringLiteral("mnuPortStart"), [&port] { port.toggleInitializeOnStartup(); }},
        {QStringLiteral("mnuPortDownloadFirmware"), [&port] { port.downloadFirmware(); }},
        {QStringLiteral("mnuProgramDebug"), [this] { debugProgram(); }},
        {QStringLiteral("mnuProgramDownload"), [&port] { port.download(); }},
        {QStringLiteral("mnuProgramDownloadRun"), [&port] { port.downloadAndRun(); }},
        {QStringLiteral("mnuProgramStart"), [&port] { port.startProgram(); }},
        {QStringLiteral("mnuProgramStop"), [&port] { port.stopProgram(); }},
        {QStringLiteral("mnuTasksManager"), [this] { openTaskManager(); }},
        {QStringLiteral("mnuTasksNext"), [this] { nextTask(); }},
        {QStringLiteral("mnuToolsRef"), [this] { showReferenceSheet(); }},
        {QStringLiteral("mnuToolsDiagnostics"),
         [this] { openToolWindow(QStringLiteral("mnuToolsDiagnostics")); }},
        {QStringLiteral("mnuToolsControl"),
         [this] { openToolWindow(QStringLiteral("mnuToolsControl")); }},
        {QStringLiteral("mnuToolsMotors"), [this] { changeMotorSettings(); }},
        {QStringLiteral("mnuToolsVirtualOn"), [&port] { port.switchOnVirtualRcx(); }},
        {QStringLiteral("mnuViewError"), [this] { toggleErrorConsole(); }},
        {QStringLiteral("mnuViewEditorAids"), [this] { setEditorAids(!m_editor->aidsEnabled()); }},
        {QStringLiteral("mnuViewArm"), [this] { arm::ShowVirtualArm(this, m_settings); }},
        {QStringLiteral("mnuHelpAbout"), [this] { showAbout(); }},
    };
    // Numbers 0 to 4 give five port choices and five program slots, each bound with its number.
    for (int i = 0; i <= 4; ++i) {
        m_commands.insert(QStringLiteral("mnuPortSelectNums_%1").arg(i),
                          [&port, i] { port.selectPort(i); });
        m_commands.insert(QStringLiteral("mnuProgramSlotNums_%1").arg(i),
                          [&port, i] { port.selectSlot(i); });
    }
}

void FrmMain::ShowTask(int slot)
{
    // CurrentTask changes before the editor is loaded with that task's text and the task panel is
    // updated.
    m_state.program.CurrentTask = slot;
    loadEditor(m_state.program.Tasks(slot).Text);
    setTaskPanel(TaskPanelText(m_state.program, slot));
}

void FrmMain::setNextTaskEnabled(bool enabled)
{
    // The Next Task menu item and its toolbar button are always switched together.
    setCommandEnabled(action(QStringLiteral("mnuTasksNext")), enabled);
    setCommandEnabled(action(QStringLiteral("NextTask")), enabled);
}

void FrmMain::applyNextTaskAvailability()
{
    setNextTaskEnabled(NextTaskAvailable(m_state.program));
}

// The hooks let the dialog show a task, turn a table change into an editor undo step, and undo in
// the editor. After the modal dialog closes, the live check runs again, Next Task is reassessed
// and the title's saved mark is refreshed.
void FrmMain::openTaskManager()
{
    beginBusy();
    TaskManagerHooks hooks;
    hooks.showTask = [this](int slot) { ShowTask(slot); };
    hooks.tableChanged = [this](const TaskTableState &before) { recordTableStep(before); };
    hooks.undo = [this] { m_editor->undo(); };
    FrmTasks tasks(m_state.program, hooks, this);
    tasks.exec();
    m_liveCheck->schedule();
    applyNextTaskAvailability();
    showSavedState();
    endBusy();
}

void FrmMain::nextTask()
{
    beginBusy();
    // The wait cursor shows while the editor loads the next task's text.
    ShowTask(NextTaskSlot(m_state.program));
    endBusy();
}

void FrmMain::updateKeyPanels()
{
    // A key whose state the display server does not tell (Wayland) has no panel: a dimmed
    // one would read as off while the key may be on.
    const std::pair<int, LockKey> locks[] = {
        {CapsPanel, LockKey::Caps}, {NumPanel, LockKey::Num}, {ScrollPanel, LockKey::Scroll}};
    for (const auto &[panel, key] : locks) {
        const std::optional<bool> on = LockKeyState(key);
        // With no known state, the panel is hidden; a known false shows it dimmed, and a known
        // true shows it lit.
        m_panels[panel]->setEnabled(on.value_or(false));
        m_panels[panel]->setHidden(!on.has_value());
    }
    // The Ins panel is lit only in overwrite mode, which the Insert key toggles in eventFilter.
    m_panels[InsPanel]->setEnabled(m_editor->overwriteMode());
}

// Tab and Insert presses in the editor are consumed; every other event still goes on to the base
// class.
bool FrmMain::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_editor && type == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Tab moves the focus and never types a tab character, even with nowhere to go.
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        // Ctrl+Tab and Alt+Tab reach the editor. Tab moves forward; Backtab or Shift+Tab moves
        // back.
        if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            focusNextPrevChild(key->key() == Qt::Key_Tab &&
                               !(key->modifiers() & Qt::ShiftModifier));
            return true;
        }
        // Only a plain Insert toggles overwrite mode, so Shift+Insert and Ctrl+Insert still reach
        // the editor.
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            m_editor->setOverwriteMode(!m_editor->overwriteMode());
            updateKeyPanels();
            return true;
        }
    }
    // After the key has moved the caret, the caret's row and column panels are read again.
    if (watched == m_editor && type == QEvent::KeyRelease)
        updateCaretPanels();
    // A click inside a selection moves the caret only once the editor has the release.
    if (watched == m_editor->viewport() && type == QEvent::MouseButtonRelease)
        QMetaObject::invokeMethod(this, &FrmMain::updateCaretPanels, Qt::QueuedConnection);
    // The user gave the window another size: the editor and the error list take it.
    if (watched == m_area && type == QEvent::Resize)
        layoutEditorArea();
    // The window is on the screen: what waited for that runs once it has painted.
    if (type == QEvent::Expose && !m_up && m_placed && watched == windowHandle() &&
        windowHandle()->isExposed())
        QTimer::singleShot(0, this, &FrmMain::runShownSteps);
    // Closing the sheet leaves the main window within the screen.
    if (watched == m_reference && type == QEvent::Hide)
        MoveFrameTo(this, KeepWithin(AvailableArea(this), FrameGeometry(this)));
    // A lock key may have changed while another application had the focus, so activation refreshes
    // the panels as well as any key release.
    if (type == QEvent::KeyRelease || type == QEvent::ApplicationActivate ||
        (watched == this && type == QEvent::WindowActivate))
        updateKeyPanels();
    return QMainWindow::eventFilter(watched, event);
}

void FrmMain::setStatusText(const QString &text)
{
    // Each new status text also re-evaluates the link kind, so the virtual-link marker follows
    // every port message.
    m_statusLabel->setText(text);
    updateLinkKind();
}
void FrmMain::updateLinkKind()
{
    // This guards the constructor's early steps, before PortCommands exists.
    if (!m_port)
        return;
    m_linkPanel->setVisible(m_port->virtualLinkInUse());
    // The On command stays available only while the chosen port is the virtual one.
    setCommandEnabled(action(QStringLiteral("mnuToolsVirtualOn")), m_port->virtualPortChosen());
}
QString FrmMain::statusText() const
{
    return m_statusLabel->text();
}
void FrmMain::setTaskPanel(const QString &text)
{
    m_panels[TaskPanel]->setText(text);
}
QString FrmMain::taskPanelText() const
{
    return m_panels[TaskPanel]->text();
}

void FrmMain::setEditorFullHeight()
{
    // False asks for the height that covers the error list completely.
    m_editor->resize(m_editor->width(), editorHeight(false));
}

void FrmMain::setErrorConsoleShown(bool shown)
{
    m_state.ErrorConsoleShown = shown;
    action(QStringLiteral("mnuViewError"))->setChecked(shown);
    // Shortening the editor uncovers the list beneath it; with the console hidden, the editor
    // covers it again.
    m_editor->resize(m_editor->width(), editorHeight(shown));
    m_errors->setFocusPolicy(shown ? Qt::StrongFocus : Qt::NoFocus);
    // The focus leaves a list that the editor is about to cover, so no hidden widget keeps it.
    if (!shown && m_errors->hasFocus())
        m_editor->setFocus();
}

void FrmMain::BuildReferenceText()
{
    // The leading :: calls the free function of the same name instead of this member.
    referenceSheet()->setText(::BuildReferenceText(m_state.wiring));
}

FrmRef *FrmMain::referenceSheet() const
{
    // Created on first use, even through this const accessor. As the window's child it is deleted
    // with the window.
    if (!m_reference)
        const_cast<FrmMain *>(this)->m_reference = new FrmRef(const_cast<FrmMain *>(this));
    return m_reference;
}

void FrmMain::openModal(QDialog &window)
{
    // The wait cursor stays on the main window while the modal window runs.
    beginBusy();
    window.exec();
    endBusy();
}

void FrmMain::setToolWindow(const QString &menuItem, WindowFactory factory)
{
    m_toolWindows.insert(menuItem, std::move(factory));
}

void FrmMain::openToolWindow(const QString &menuItem)
{
    // An unknown name gives an empty factory, and nothing opens. The window the factory makes is
    // destroyed when this call returns.
    if (const WindowFactory factory = m_toolWindows.value(menuItem)) {
        const std::unique_ptr<QDialog> window = factory(this);
        openModal(*window);
    }
}

void FrmMain::changeMotorSettings()
{
    FrmMotors motors(m_state.wiring, m_settings, this);
    // OK changes the wiring, so the reference text is rebuilt and the live check runs again.
    connect(&motors, &FrmMotors::okChosen, this, [this] {
        BuildReferenceText();
        m_liveCheck->schedule();
    });
    openModal(motors);
}

void FrmMain::showAbout()
{
    // The busy cursor covers only building the environment and the dialog; openModal then starts a
    // busy span of its own. The environment is built once and then kept.
    beginBusy();
    if (!m_aboutEnvironment)
        m_aboutEnvironment = std::make_unique<AboutEnvironment>();
    FrmAbout about(*m_aboutEnvironment, this);
    endBusy();
    openModal(about);
}

CommonDialog &FrmMain::commonDialog()
{
    // The dialog is created on first use.
    if (!m_commonDialog)
        createCommonDialog();
    return *m_commonDialog;
}

void FrmMain::createCommonDialog()
{
    m_commonDialog = std::make_unique<CommonDialog>();
}

QTimer *FrmMain::downloadTimer() const
{
    return m_downloadTimer;
}
PortCommands &FrmMain::portCommands() const
{
    return *m_port;
}
DocumentCommands &FrmMain::documentCommands() const
{
    return *m_documents;
}
EditCommands &FrmMain::editCommands() const
{
    return *m_edit;
}

void FrmMain::beginBusy()
{
    // Calls nest by depth: begin, begin, end leaves the depth at 1 with the wait cursor still on,
    // and the second end restores it. The editor's viewport keeps its own cursor, so it is set
    // separately.
    if (m_busyDepth++ == 0) {
        setCursor(Qt::WaitCursor);
        m_editor->viewport()->setCursor(Qt::WaitCursor);
    }
}

void FrmMain::endBusy()
{
    // An end at depth 0 changes nothing, so an extra end cannot make the depth negative.
    if (m_busyDepth > 0 && --m_busyDepth == 0) {
        unsetCursor();
        m_editor->viewport()->setCursor(Qt::IBeamCursor);
    }
}

bool FrmMain::confirmStopTransfer(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Ximora2"), text,
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("StopTransferQuestion"));
    // No is the default button, so pressing Enter does not stop the transfer.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void FrmMain::closeEvent(QCloseEvent *event)
{
    // An empty question means no transfer is under way.
    const QString question = m_port->stopTransferQuestion();
    if (!question.isEmpty() && !confirmStopTransfer(question)) {
        event->ignore();
        return;
    }
    // A refusal at either question ignores the event and the window stays open. Only after both
    // questions pass does the port stop.
    if (!m_state.program.ProgramSaved && !m_documents->PromptSaveChanges()) {
        event->ignore();
        return;
    }
    m_port->stopAll();
    // The place is stored only once the window has been placed.
    if (m_placed)
        rememberPlace();
    event->accept();
    if (m_reference)
        m_reference->close();
    // Sent after the event is accepted and the reference sheet is closed.
    emit programEnded();
}
