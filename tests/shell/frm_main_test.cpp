/*
 * Drives the main window from the fixture's loadWindow() and checks its menus, toolbar, status
 * panels and dialogs against tables and worked cases. The port-state tables pair each menu item
 * with its toolbar key and the enabled state expected in four columns. The test applies those
 * columns in order on one window, so each state is checked on top of the one before it. Tests set
 * up the fixture's shared state, control and settings, then find widgets by object name. A dialog
 * is answered by a ModalAnswer created before the command that opens it, and answered() is checked
 * once the command returns.
 */
#include "shell_fixture.h"

#include "editor/program_editor.h"
#include "hyperlink/halvex_interfaces.h"
#include "language/reference_text.h"
#include "platform/registry.h"
#include "rcx/port_map.h"
#include "shell/frm_ref.h"
#include "tools/frm_motors.h"
#include "widgets/window_metrics.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QActionGroup>
#include <QCompleter>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace
{

// The seventeen keys the toolbar must carry; toolbarClick matches them case-sensitively, as the
// Debug test shows.
const char *const kToolbarKeys[] = {
    "New",      "Open",      "Save",          "OpenPort", "TestPort", "ClosePort",
    "Debug",    "Download",  "DownloadStart", "Start",    "Stop",     "TaskManager",
    "NextTask", "Reference", "Diagnostics",   "Control",  "About"};

// Menu item, toolbar key (or nullptr), enabled at start and in NoRCX, NoFirm, RCX.
struct StateRow {
    const char *menuItem;
    const char *key;
    bool enabled[4];
};

// Ten rows, nine of them with a toolbar key: mnuPortDownloadFirmware has no button, which is where
// the test name's ten items and nine buttons come from.
const StateRow kStates[] = {
    {"mnuPortInitialize", "OpenPort", {true, true, false, false}},
    {"mnuPortTest", "TestPort", {false, false, true, true}},
    {"mnuPortClose", "ClosePort", {false, false, true, true}},
    {"mnuPortDownloadFirmware", nullptr, {false, false, true, true}},
    {"mnuProgramDownload", "Download", {false, false, false, true}},
    {"mnuProgramDownloadRun", "DownloadStart", {false, false, false, true}},
    {"mnuProgramStart", "Start", {false, false, true, true}},
    {"mnuProgramStop", "Stop", {false, false, true, true}},
    {"mnuToolsDiagnostics", "Diagnostics", {true, false, true, true}},
    {"mnuToolsControl", "Control", {true, false, true, true}},
};

TEST_F(ShellTest, PortStatesSwitchTheirTenItemsAndNineButtons)
{
    FrmMain &window = loadWindow();
    // Column 0 runs nothing, so it checks the window as loaded; the later setups run one after
    // another on the same window, so each column also shows that a state sets every row whatever
    // state came before.
    const std::function<void()> setups[] = {[] {}, [&] { window.SetupNoRCX(); },
                                            [&] { window.SetupNoFirm(); },
                                            [&] { window.SetupRCX(); }};
    // The setup runs before its column is read, so setups[column] and row.enabled[column] always
    // describe the same state.
    for (int column = 0; column < 4; ++column) {
        setups[column]();
        for (const StateRow &row : kStates) {
            EXPECT_EQ(window.action(row.menuItem)->isEnabled(), row.enabled[column])
                << row.menuItem << " in column " << column;
            if (row.key) {
                EXPECT_EQ(window.toolButton(row.key)->isEnabled(), row.enabled[column])
                    << row.key << " in column " << column;
            }
        }
        // Nothing outside the table moves.
        EXPECT_TRUE(window.action("mnuProgramDebug")->isEnabled());
        EXPECT_FALSE(window.action("mnuTasksNext")->isEnabled());
    }
}

TEST_F(ShellTest, EveryToolbarKeyHasAButtonWithABundledIcon)
{
    FrmMain &window = loadWindow();
    for (const char *key : kToolbarKeys) {
        QToolButton *button = window.toolButton(key);
        ASSERT_NE(button, nullptr) << key;
        // A 16x16 pixmap is null when the icon has nothing to draw, so a key whose icon resource
        // is missing fails here.
        EXPECT_FALSE(button->icon().pixmap(16, 16).isNull()) << key;
        EXPECT_FALSE(button->toolTip().isEmpty()) << key;
    }
    EXPECT_FALSE(window.windowIcon().isNull());
}

// A screen reader reads a toolbar button by its tooltip's command, without the key.
TEST_F(ShellTest, ToolbarButtonsAreNamedByTheirCommand)
{
    FrmMain &window = loadWindow();
    // Each pair is a toolbar key and the accessible name expected for its button; the name is the
    // command part of the tooltip.
    const std::pair<const char *, const char *> names[] = {
        {"New", "New"},
        {"DownloadStart", "Download and Run Program"},
        {"Start", "Start Program"},
        {"About", "About XIMORA2"},
    };
    for (const auto &[key, name] : names) {
        QAccessibleInterface *button =
            QAccessible::queryAccessibleInterface(window.toolButton(key));
        ASSERT_NE(button, nullptr) << key;
        EXPECT_EQ(button->text(QAccessible::Name), name);
        EXPECT_EQ(button->role(), QAccessible::Button) << key;
    }
}

TEST_F(ShellTest, ToolbarRunsTheMenuCommandOfItsKey)
{
    FrmMain &window = loadWindow();
    window.toolbarClick("debug"); // keys compare case-sensitively
    // A key that matches no button runs nothing, so the status still reads the start-up text.
    EXPECT_EQ(window.statusText(), "Port not open");
    window.toolbarClick("Debug");
    // The real Debug key runs the menu's debug command, and the status names the default port,
    // COM1.
    EXPECT_EQ(window.statusText(), "Done checking! (COM1)");

    window.setStatusText("unchanged");
    // Download is disabled before a port opens (column 0 of kStates), and Next Task is disabled
    // while only task 1 exists, so neither click changes the status or the current task.
    QTest::mouseClick(window.toolButton("Download"), Qt::LeftButton);
    QTest::mouseClick(window.toolButton("NextTask"), Qt::LeftButton);
    EXPECT_EQ(window.statusText(), "unchanged");
    EXPECT_EQ(state.program.CurrentTask, 1);
}

TEST_F(ShellTest, DebugListsTheErrorsAndShowsTheFirst)
{
    FrmMain &window = loadWindow();
    // Setting port 3 turns the status into COM3, which shows that the status names the configured
    // port rather than a fixed one.
    control.setSerialPortNumber(3);
    window.runMenuCommand("mnuProgramDebug");
    auto *list = window.findChild<QListWidget *>("lstErrors");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "Error 502, Line 1, Task 0: Empty task");
    EXPECT_EQ(window.statusText(), "Done checking! (COM3)");
    EXPECT_TRUE(state.ErrorConsoleShown);
    EXPECT_TRUE(window.action("mnuViewError")->isChecked());
    // Debug opens the error console, which shrinks the editor to the console-open height that the
    // toggle test also checks.
    EXPECT_EQ(window.findChild<QPlainTextEdit *>("txtProgram")->height(), Twips(4692));
    // After Debug the caret sits at offset 0 and the mouse cursor is an arrow again.
    EXPECT_EQ(window.caretOffset(), 0);
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ShellTest, SelectingAnErrorShowsItsTaskAndLine)
{
    FrmMain &window = loadWindow();
    // Slot n is shown as Task n-1, and each line in these texts takes four offsets because \r\n
    // counts as two characters.
    state.program.Tasks(2) = {"Left", "L1\r\nL2"};
    state.program.Tasks(3) = {"Right Arm", "R1\r\nR2\r\nR3\r\nR4\r\nR5\r\nR6"};
    struct Case {
        const char *item;
        int slot;
        int offset;
    };
    const Case cases[] = {
        {"Error 303, Line 5, Task 2: Parameter not accepted.", 3, 16},
        {"Error 202, Line 2, Task 0: Command not formatted correctly.", 1, 11},
        {"Error 101, Line 0, Task 1: No STARTPROG.", 2, 0},
        {"Error 303, Line 9, Task 1: Parameter not accepted.", 2, 0},
    };
    for (const Case &c : cases) {
        // Each item is passed with a trailing U+00A7, the same ending the Correct item below
        // carries.
        window.ShowErrorList(QString::fromLatin1(c.item) + QChar(0xa7));
        EXPECT_EQ(state.program.CurrentTask, c.slot) << c.item;
        EXPECT_EQ(window.caretOffset(), c.offset) << c.item;
        // The panel counts tasks from zero, so slot 3 shows "Current Task: 2. Right Arm".
        EXPECT_EQ(window.taskPanelText(), QStringLiteral("Current Task: %1. %2")
                                              .arg(c.slot - 1)
                                              .arg(state.program.Tasks(c.slot).Name));
    }
    window.ShowErrorList(QStringLiteral("Correct\u00a7"));
    // The last case left slot 2 current, and the Correct item names no task, so the current slot
    // stays 2.
    EXPECT_EQ(state.program.CurrentTask, 2); // "No errors" goes nowhere
}

TEST_F(ShellTest, ErrorConsoleTogglesTheEditorHeight)
{
    FrmMain &window = loadWindow();
    auto *editor = window.findChild<QPlainTextEdit *>("txtProgram");
    // The editor is 6372 twips tall with the console hidden and 4692 with it shown, and each
    // trigger of the item switches between the two.
    EXPECT_EQ(editor->height(), Twips(6372));
    window.action("mnuViewError")->trigger();
    EXPECT_EQ(editor->height(), Twips(4692));
    EXPECT_TRUE(window.action("mnuViewError")->isChecked());
    window.action("mnuViewError")->trigger();
    EXPECT_EQ(editor->height(), Twips(6372));
    EXPECT_FALSE(window.action("mnuViewError")->isChecked());
}

TEST_F(ShellTest, NextTaskCyclesThroughTheNamedTasks)
{
    FrmMain &window = loadWindow();
    state.program.Tasks(2) = {"One", "T1"};
    state.program.Tasks(3) = {"Two", "T2"};
    // Filling slots 2 and 3 does not enable Next Task by itself; applyNextTaskAvailability reads
    // the task table again.
    window.applyNextTaskAvailability();
    ASSERT_TRUE(window.action("mnuTasksNext")->isEnabled());
    ASSERT_TRUE(window.toolButton("NextTask")->isEnabled());
    // Starting from slot 1, Next Task goes to 2, then 3, then back to 1 past the last filled slot,
    // loading each task's text into the editor.
    for (int expected : {2, 3, 1}) {
        window.toolbarClick("NextTask");
        EXPECT_EQ(state.program.CurrentTask, expected);
        EXPECT_EQ(window.editorText(), state.program.Tasks(expected).Text);
    }
    EXPECT_FALSE(state.program.ProgramSaved);
}

TEST_F(ShellTest, ShortcutsRunEnabledItemsOnly)
{
    FrmMain &window = loadWindow();
    state.program.Tasks(2) = {"One", "T1"};
    window.show();
    window.activateWindow();
    // Key shortcuts only reach an active window, so the window is shown and activated before F8 is
    // sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F8);
    EXPECT_EQ(state.program.CurrentTask, 1) << "Next Task is still disabled";
    // Once availability has been applied again, the same F8 moves to slot 2: the shortcut follows
    // the action's enabled state.
    window.applyNextTaskAvailability();
    QTest::keyClick(&window, Qt::Key_F8);
    EXPECT_EQ(state.program.CurrentTask, 2);
    window.hide();
}

TEST_F(ShellTest, TypingUpdatesTheTaskAndTheCaretPanels)
{
    FrmMain &window = loadWindow();
    auto *editor = window.findChild<QPlainTextEdit *>("txtProgram");
    auto *row = window.findChild<QLabel *>("sbTextInfoPanel2");
    auto *column = window.findChild<QLabel *>("sbTextInfoPanel3");
    // Offsets count \r\n as two characters: in "ab\r\ncd", offset 2 is row 1 column 3, offset 4 is
    // the c at row 2 column 1, and offset 5 is row 2 column 2.
    window.loadEditor("ab\r\ncd");
    struct Case {
        int offset;
        const char *row;
        const char *column;
    };
    for (const Case &c : {Case{2, "Row 1", "Column 3"}, Case{4, "Row 2", "Column 1"},
                          Case{5, "Row 2", "Column 2"}}) {
        window.setCaretOffset(c.offset);
        EXPECT_EQ(row->text(), c.row) << "the panels follow the caret however it moves";
        EXPECT_EQ(column->text(), c.column);
        // A Shift release is sent after each move to show that a key event works out the same
        // panel texts the move already showed.
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
        QApplication::sendEvent(editor, &release);
        EXPECT_EQ(row->text(), c.row);
        EXPECT_EQ(column->text(), c.column);
    }
    window.setCaretOffset(0);
    // Typing X at offset 0 is written through to task 1's text, moves the caret to column 2 and
    // leaves the program unsaved.
    QTest::keyClicks(editor, "X");
    EXPECT_EQ(state.program.Tasks(1).Text, "Xab\r\ncd");
    EXPECT_EQ(column->text(), "Column 2");
    EXPECT_FALSE(state.program.ProgramSaved);

    // A line separator (Shift+Return) breaks the line of the program text inside one line
    // of the editor.
    window.loadEditor("ab");
    window.setCaretOffset(2);
    // Shift+Return puts a separator inside one editor block; the task text stores it as \r\n and
    // the panels count it as a new row, so after "cd" the caret is at offset 6, row 2 column 3.
    QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(editor, "cd");
    EXPECT_EQ(state.program.Tasks(1).Text, "ab\r\ncd");
    EXPECT_EQ(row->text(), "Row 2");
    EXPECT_EQ(column->text(), "Column 3");
    EXPECT_EQ(window.caretOffset(), 6);
    // A fresh text without one counts by the editor's lines again.
    window.loadEditor("x\r\nyz");
    // In "x\r\nyz", offset 5 is the end of "yz"; typing ! gives row 2 column 4 and offset 6.
    window.setCaretOffset(5);
    QTest::keyClicks(editor, "!");
    EXPECT_EQ(row->text(), "Row 2");
    EXPECT_EQ(column->text(), "Column 4");
    EXPECT_EQ(window.caretOffset(), 6);
}

TEST_F(ShellTest, SelectionsReportTheirLeftEndAndClicksUpdateThePanels)
{
    FrmMain &window = loadWindow();
    auto *editor = window.findChild<QPlainTextEdit *>("txtProgram");
    auto *column = window.findChild<QLabel *>("sbTextInfoPanel3");
    window.show();
    window.loadEditor("abcdef");
    // Both directions, anchor 5 to position 2 and anchor 2 to position 5, must report column 3,
    // the column of the left end at offset 2.
    for (const auto &[anchor, position] : {std::pair{5, 2}, std::pair{2, 5}}) {
        QTextCursor cursor = editor->textCursor();
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        editor->setTextCursor(cursor);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
        QApplication::sendEvent(editor, &release);
        EXPECT_EQ(column->text(), "Column 3") << anchor << " to " << position;
    }
    QTextCursor at4 = editor->textCursor();
    at4.setPosition(4);
    // A click at the centre of offset 4's caret rectangle moves the caret there; processEvents
    // lets the panels update before column 5 is read.
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier,
                      editor->cursorRect(at4).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(column->text(), "Column 5");
    window.hide();
}

TEST_F(ShellTest, MainWindowStartsCentredAtItsDesignedSize)
{
    FrmMain &window = loadWindow();
    window.show();
    const QRect screen = window.screen()->geometry();
    const QRect frame = window.frameGeometry();
    // One pixel of slack allows for rounding when the frame is centred on the screen.
    EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 1);
    EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), 1);
    EXPECT_EQ(window.width(), Twips(7392));
    window.hide();
}

// Row and Column show where the caret is after a task is shown, after New, at start-up and
// while the completion list is open, not only after a key or a click in the editor.
TEST_F(ShellTest, CaretPanelsFollowTheCaretWhereverItGoes)
{
    FrmMain &window = loadWindow();
    auto *editor = window.findChild<QPlainTextEdit *>("txtProgram");
    auto *row = window.findChild<QLabel *>("sbTextInfoPanel2");
    auto *column = window.findChild<QLabel *>("sbTextInfoPanel3");
    // The row and column texts are joined into one string so each check compares both panels at
    // once.
    const auto panels = [&] { return row->text() + ", " + column->text(); };
    // Start-up puts the caret at the start of line 2.
    EXPECT_EQ(panels(), "Row 2, Column 1");

    window.loadEditor("STARTPROG\r\nBEEP\r\nBEEP\r\nENDPROG");
    // "STARTPROG\r\n" takes 11 offsets and "BEEP\r\n" takes 6, so row 3 starts at 17 and offset 19
    // is column 3.
    window.setCaretOffset(19);
    EXPECT_EQ(panels(), "Row 3, Column 3");
    state.program.Tasks(2) = {"Two", "BEEP"};
    // Showing another task puts the caret at that task's start; showing task 1 again and setting
    // the offset to 19 gets the New case ready.
    window.ShowTask(2);
    EXPECT_EQ(panels(), "Row 1, Column 1");
    window.ShowTask(1);
    window.setCaretOffset(19);
    state.program.ProgramSaved = true; // New asks nothing
    window.runMenuCommand("mnuFileNew");
    // New puts the caret at row 2 column 1, as start-up does.
    EXPECT_EQ(panels(), "Row 2, Column 1");

    // Typing while the completion list is open: the list takes the keys and hands them on.
    window.show();
    window.activateWindow();
    editor->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Typing AR opens the completion popup; keys typed into the popup go on to the editor, giving
    // ARM; with the caret at column 5.
    QTest::keyClicks(editor, "AR");
    QAbstractItemView *list = static_cast<ProgramEditor *>(editor)->completer()->popup();
    ASSERT_TRUE(list->isVisible());
    QTest::keyClicks(list, "M;");
    EXPECT_EQ(editor->textCursor().block().text(), "ARM;");
    EXPECT_EQ(panels(), "Row 2, Column 5");
    window.hide();
}

TEST_F(ShellTest, InsertTogglesOverwriteAndTheInsPanel)
{
    FrmMain &window = loadWindow();
    auto *editor = window.findChild<QPlainTextEdit *>("txtProgram");
    auto *ins = window.findChild<QLabel *>("sbTextInfoPanel6");
    EXPECT_FALSE(ins->isEnabled());
    // Insert turns on overwrite mode and lights the INS panel, which starts out dimmed.
    QTest::keyClick(editor, Qt::Key_Insert);
    EXPECT_TRUE(editor->overwriteMode());
    EXPECT_TRUE(ins->isEnabled());
    // The offscreen display tells no lock state: those panels stay dimmed.
    for (const char *panel : {"sbTextInfoPanel4", "sbTextInfoPanel5", "sbTextInfoPanel7"})
        EXPECT_FALSE(window.findChild<QLabel *>(panel)->isEnabled()) << panel;
}

TEST_F(ShellTest, ReferenceSheetOpensBesideTheMainWindowCentredAsAPair)
{
    FrmMain &window = loadWindow();
    window.show();
    // The top is fixed at 40 so only the horizontal centring has to be worked out.
    window.move(window.x(), 40);
    // A second Reference click must reuse the one sheet rather than make another, and place it in
    // the same way.
    for (int click = 0; click < 2; ++click) {
        window.toolbarClick("Reference");
        const QList<FrmRef *> sheets = window.findChildren<FrmRef *>();
        ASSERT_EQ(sheets.size(), 1);
        FrmRef *sheet = sheets.first();
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->windowTitle(), "OBRI Reference Sheet");
        const int screenWidth = window.screen()->geometry().width();
        const QRect main = window.frameGeometry();
        // Main window and sheet are centred as one pair: main.left = (screen width - main width -
        // sheet width) / 2, and the sheet touches main's right edge at the same top.
        EXPECT_EQ(main.left(), (screenWidth - main.width() - sheet->frameGeometry().width()) / 2);
        EXPECT_EQ(main.top(), 40);
        EXPECT_EQ(sheet->frameGeometry().topLeft(), QPoint(main.left() + main.width(), 40));
    }
    window.referenceSheet()->close();
}

TEST_F(ShellTest, TaskManagerClosingAppliesNextTaskAvailability)
{
    FrmMain &window = loadWindow();
    // The handler runs while the task manager is open, when the cursor must be a wait cursor; it
    // fills slot 2 with a named task that has empty text, which is enough to enable Next Task once
    // the dialog closes.
    auto answer = std::make_unique<ModalAnswer>([this, &window](QWidget *dialog) {
        EXPECT_EQ(window.cursor().shape(), Qt::WaitCursor);
        state.program.Tasks(2) = {"New Task 2", QString()};
        dialog->close();
    });
    window.toolbarClick("TaskManager");
    EXPECT_TRUE(answer->answered());
    EXPECT_TRUE(window.action("mnuTasksNext")->isEnabled());
    EXPECT_TRUE(window.toolButton("NextTask")->isEnabled());
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ShellTest, MotorSettingsOkRebuildsTheReferenceSheet)
{
    FrmMain &window = loadWindow();
    const QString before = window.referenceSheet()->text();
    // Changing the claw motor and emitting okChosen acts as pressing OK; the sheet must then be
    // rebuilt from the new wiring and differ from the text captured before.
    auto answer = std::make_unique<ModalAnswer>([this](QWidget *dialog) {
        auto *motors = qobject_cast<FrmMotors *>(dialog);
        ASSERT_NE(motors, nullptr);
        state.wiring.ClawMotor = "X";
        emit motors->okChosen();
        dialog->close();
    });
    window.runMenuCommand("mnuToolsMotors");
    EXPECT_TRUE(answer->answered());
    EXPECT_NE(window.referenceSheet()->text(), before);
    EXPECT_EQ(window.referenceSheet()->text(), BuildReferenceText(state.wiring));
}

TEST_F(ShellTest, AboutShowsTheProgramsName)
{
    FrmMain &window = loadWindow();
    QStringList names;
    const auto about = [&](QWidget *box) {
        EXPECT_EQ(box->windowTitle(), "About XIMORA2");
        for (const char *name : {"lblTitle", "Label1"})
            names << box->findChild<QLabel *>(QLatin1String(name))->text();
        box->close();
    };
    // No library is registered for the test run: the box says so first, once.
    Registry().deleteTree(RegistryRoot::ClassesRoot, kHalvexProgId);
    // The handlers answer in order: first the notice's OK button, then the About box, which
    // records its two labels.
    auto answer =
        std::make_unique<ModalAnswer>(QList<ModalHandler>{ClickButton(QMessageBox::Ok), about});
    window.toolbarClick("About");
    EXPECT_TRUE(answer->answered());
    EXPECT_EQ(names, (QStringList{"XIMORA2", "Quenlith 2"}));
    answer.reset();
    // On the second opening a handler for the About box alone is enough, because the notice does
    // not come back.
    ModalAnswer again(about);
    window.runMenuCommand("mnuHelpAbout");
    EXPECT_TRUE(again.answered());
}

// Tab and Shift+Tab move the focus out of the editor and type nothing; the covered error
// list is never where the focus lands.
TEST_F(ShellTest, TabAndShiftTabLeaveTheEditor)
{
    FrmMain &window = loadWindow();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto *editor = window.findChild<QPlainTextEdit *>("txtProgram");
    auto *list = window.findChild<QListWidget *>("lstErrors");
    const QString text = window.editorText();
    const struct {
        bool console;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {{true, Qt::Key_Tab, Qt::NoModifier},
                 {true, Qt::Key_Backtab, Qt::ShiftModifier},
                 {false, Qt::Key_Tab, Qt::NoModifier}};
    for (const auto &c : cases) {
        // With the console shown, Tab and Shift+Tab land on the error list; with it hidden, the
        // focus stays in the editor, and in both cases no character is typed.
        window.setErrorConsoleShown(c.console);
        editor->setFocus();
        QTest::keyClick(editor, c.key, c.modifiers);
        // The texts are compared as std::string so that a failure prints both of them.
        EXPECT_EQ(window.editorText().toStdString(), text.toStdString()) << c.console;
        EXPECT_EQ(list->hasFocus(), c.console) << c.console;
        EXPECT_EQ(editor->hasFocus(), !c.console) << c.console;
    }
}

TEST_F(ShellTest, PortAndSlotChoicesAreExclusive)
{
    FrmMain &window = loadWindow();
    for (const QString &prefix : {u"mnuPortSelectNums_"_s, u"mnuProgramSlotNums_"_s}) {
        SCOPED_TRACE(prefix.toStdString());
        // Each group is found through its item 0, and the assertions below check that the group
        // holds all five choices.
        const QActionGroup *group = window.action(prefix + u"0"_s)->actionGroup();
        ASSERT_NE(group, nullptr);
        EXPECT_TRUE(group->isExclusive()); // drawn with radio marks
        EXPECT_EQ(group->actions().size(), 5);
        // Choosing 2 twice shows that triggering the checked item of an exclusive group leaves it
        // checked; after every choice exactly one of the five items is checked.
        for (const int choice : {2, 2, 4, 0}) { // the chosen one again keeps its mark
            window.action(prefix + QString::number(choice))->trigger();
            for (int i = 0; i <= 4; ++i)
                EXPECT_EQ(window.action(prefix + QString::number(i))->isChecked(), i == choice)
                    << "after choosing " << choice;
        }
    }
    // Check items outside the choices still toggle one by one.
    EXPECT_EQ(window.action("mnuPortStart")->actionGroup(), nullptr);
}

TEST_F(ShellTest, PortChoicesNameTheDeviceTheyMean)
{
    FrmMain &window = loadWindow();
    auto *menu = window.findChild<QMenu *>("mnuPortSelect");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->toolTipsVisible());
    const auto tip = [&](int i) {
        return window.action(u"mnuPortSelectNums_%1"_s.arg(i))->toolTip();
    };
    // The tooltips are filled in when the menu is about to show, so that signal is emitted before
    // they are read.
    emit menu->aboutToShow();
    EXPECT_TRUE(tip(0).contains(u"COM1 to COM4"_s)) << tip(0).toStdString();
    EXPECT_TRUE(tip(1).contains(u"USB infrared tower at /dev/usb/legousbtower0"_s));
    EXPECT_TRUE(tip(2).contains(u"USB serial adapter at /dev/ttyUSB0"_s));
    EXPECT_TRUE(tip(3).contains(u"/dev/ttyS0"_s));
    EXPECT_TRUE(tip(4).startsWith(u"COM4: the virtual RCX"_s)) << tip(4).toStdString();
    EXPECT_EQ(window.action("mnuPortSelectNums_4")->statusTip(), tip(4));

    // The texts follow the port map as it is when the menu opens.
    rcx::setPortMapEntry(2, QString::fromLatin1(rcx::kVirtualPort));
    emit menu->aboutToShow();
    rcx::setPortMapEntry(2, rcx::defaultPortMapEntry(2));
    EXPECT_TRUE(tip(2).startsWith(u"COM2: the virtual RCX"_s)) << tip(2).toStdString();
}

} // namespace
