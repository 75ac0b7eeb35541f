/*
 * Drives the task manager dialog (FrmTasks) through its list, buttons and keys against a fixture
 * that plays the main window. The fixture hands the dialog three hooks: one shows a slot, one
 * records a change as an undo step, and one undoes the latest step. Through them it keeps an
 * editor string and a panel text in step with the TaskTable the dialog edits. Each test fills the
 * table, calls open() to build and show the dialog, acts on it, and then checks the table, the
 * list items, the button states and what the hooks recorded. List items read "n. Name", where n is
 * the slot number minus one.
 */
#include "document/frm_tasks.h"
#include "modal_answer.h"
#include "widgets/window_metrics.h"

#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

// Stands in for the main window: an editor whose change notification writes back into the
// current slot, and a task panel.
class TaskManagerTest : public ::testing::Test
{
  protected:
    // The main task sits in slot 1 with the startup text, and the editor starts out showing it.
    void SetUp() override
    {
        program.Tasks(1) = {"Main", StartupProgramText()};
        editor = program.Tasks(1).Text;
    }

    // Task i goes into slot i+1, so "Task 1" is in slot 2 with text "BEEP;1".
    void addTasks(int count)
    {
        for (int i = 1; i <= count; ++i)
            program.Tasks(i + 1) = {QStringLiteral("Task %1").arg(i),
                                    QStringLiteral("BEEP;%1").arg(i)};
    }

    // Writing the text back into the current slot and marking the program unsaved copies what the
    // real editor's change notification does. Without this, a load would leave the table and the
    // editor apart.
    void loadEditor(const QString &text)
    {
        editor = text;
        program.ProgramSaved = false;
        program.Tasks(program.CurrentTask).Text = text;
    }

    // As the main window does: the editor and the panel follow a change of the table, and
    // each change is a step that undo takes back.
    TaskManagerHooks hooks()
    {
        // The show hook records the slot, makes it current, loads its text and redraws the panel
        // for it.
        return {[this](int slot) {
                    shown << slot;
                    program.CurrentTask = slot;
                    loadEditor(program.Tasks(slot).Text);
                    panel = TaskPanelText(program, slot);
                },
                [this](const TaskTableState &before) {
                    steps << before;
                    followTable(before.currentTask);
                },
                [this] {
                    const int current = program.CurrentTask;
                    RestoreState(program, steps.takeLast());
                    followTable(current);
                }};
    }

    // A new text in the editor counts as a task shown when CurrentTask moved, else as loaded.
    void followTable(int shownBefore)
    {
        // This must be read before the editor is updated. Example: deleting a task while the main
        // task is current leaves CurrentTask unchanged, so the renumbered main text is counted as
        // loaded rather than shown.
        const bool moved = program.CurrentTask != shownBefore;
        // An unchanged text counts as neither shown nor loaded, which lets tests tell that nothing
        // was reloaded.
        if (editor != program.Tasks(program.CurrentTask).Text) {
            editor = program.Tasks(program.CurrentTask).Text;
            if (moved)
                shown << program.CurrentTask;
            else
                loaded << editor;
        }
        if (moved)
            panel = TaskPanelText(program, program.CurrentTask);
    }

    void open()
    {
        // The dialog edits this fixture's program directly and reports back only through the
        // hooks.
        dialog = std::make_unique<FrmTasks>(program, hooks());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        // Widgets are found by object name, so every lookup depends on the names the dialog gives
        // them.
        list = dialog->findChild<QListWidget *>("lstTasks");
        ASSERT_NE(list, nullptr);
    }

    QPushButton *button(const char *name) { return dialog->findChild<QPushButton *>(name); }

    QStringList items() const
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }

    // Enabled states of Go To, Rename, Delete, Add, in that order.
    QString buttonStates()
    {
        QString states;
        // "1001", for example, means only Go To and Add are enabled.
        for (const char *name : {"cmdGoToTask", "cmdRenameTask", "cmdDeleteTask", "cmdAddTask"})
            states += button(name)->isEnabled() ? '1' : '0';
        return states;
    }

    TaskTable program;
    QString editor;
    // This is the text for the main task. Tests expect it unchanged to check that no other task
    // was shown.
    QString panel = "Current Task: 0. Main";
    QList<int> shown;
    QStringList loaded;
    QList<TaskTableState> steps;
    std::unique_ptr<FrmTasks> dialog;
    QListWidget *list = nullptr;
};

// The main task can be neither renamed nor deleted, so only Go To and Add are enabled. Go To is
// the default button.
TEST_F(TaskManagerTest, FreshProgramListsOnlyTheMainTask)
{
    open();
    EXPECT_EQ(dialog->windowTitle(), "Task Manager");
    EXPECT_EQ(dialog->size(), QSize(Twips(4092), Twips(2892)));
    EXPECT_EQ(dialog->findChild<QLabel *>("lblCurrentTask")->text(), "Main");
    EXPECT_EQ(items(), QStringList{"0. Main"});
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(buttonStates(), "1001");
    EXPECT_TRUE(button("cmdGoToTask")->isDefault());
    EXPECT_TRUE(button("cmdClose")->isEnabled());
}

// Each add names the next free slot after its slot number ("New Task 2" in slot 2), lists it as
// task n and selects it. After nine adds all ten slots are used and Add turns off. Adding never
// shows the new task or changes CurrentTask.
TEST_F(TaskManagerTest, AddingNineTimesFillsEverySlotThenDisablesAdd)
{
    open();
    for (int n = 1; n <= 9; ++n) {
        ASSERT_TRUE(button("cmdAddTask")->isEnabled());
        button("cmdAddTask")->click();
        EXPECT_EQ(program.Tasks(n + 1).Name, QStringLiteral("New Task %1").arg(n + 1));
        EXPECT_EQ(items().last(), QStringLiteral("%1. New Task %2").arg(n).arg(n + 1));
        EXPECT_EQ(list->currentRow(), n);
    }
    EXPECT_EQ(buttonStates(), "1110");
    EXPECT_EQ(program.CurrentTask, 1);
    EXPECT_TRUE(shown.isEmpty());
}

// The answer is stored as typed, spaces and case included. An empty answer or a cancel keeps "Task
// 1".
TEST_F(TaskManagerTest, RenameStoresTheAnswerAsTypedUnlessEmptyOrCancelled)
{
    const struct {
        QString typed;
        bool accept;
        QString expected;
    } cases[] = {
        {" lift Arm ", true, " lift Arm "}, {"", true, "Task 1"}, {"Other", false, "Task 1"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The table is not reset between cases, but addTasks writes slots 2 and 3 again, so each
        // case starts from "Task 1" and "Task 2".
        addTasks(2);
        open();
        list->setCurrentRow(1);
        QString title, label, proposed;
        // The handler answers the input dialog that the Rename click opens.
        AnswerNextModal([&](QWidget *modal) {
            auto *input = qobject_cast<QInputDialog *>(modal);
            ASSERT_NE(input, nullptr);
            title = input->windowTitle();
            label = input->labelText();
            proposed = input->textValue();
            input->setTextValue(c.typed);
            c.accept ? input->accept() : input->reject();
        });
        button("cmdRenameTask")->click();
        EXPECT_EQ(title, "Rename Task");
        EXPECT_EQ(label, "Enter new name for task Task 1:");
        EXPECT_EQ(proposed, "Task 1");
        EXPECT_EQ(program.Tasks(2).Name, c.expected);
        EXPECT_EQ(items().at(1), "1. " + c.expected);
        EXPECT_EQ(panel, "Current Task: 0. Main");
    }
}

// Row r is task r, which lives in slot r+1. After a delete the next item is selected, or the new
// last one if the last was deleted. Deleting the only task leaves row 0, the main task, so Rename
// and Delete turn off.
TEST_F(TaskManagerTest, DeleteRenumbersTheMainTasksGotosAndSelectsTheNextItem)
{
    const struct {
        int tasks;   // further tasks besides the main task
        int deleted; // task number
        QString mainText;
        QString expectedMain;
        QStringList expectedItems;
        int expectedRow;
    } cases[] = {
        {3,
         2,
         "GOTO;1\r\nGOTO;2\r\ngoto;3",
         "GOTO;1\r\n'GOTO;2\r\nGOTO;2",
         {"0. Main", "1. Task 1", "2. Task 3"},
         2},
        {3, 3, "goto;1\r\nGOTO;3", "GOTO;1\r\n'GOTO;3", {"0. Main", "1. Task 1", "2. Task 2"}, 2},
        {1, 1, "GOTO;1", "'GOTO;1", {"0. Main"}, 0},
        {9, 9, "goto;9\r\nGOTO;9", "goto;9\r\n'GOTO;9", {}, 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mainText.toStdString());
        program = TaskTable{};
        program.Tasks(1) = {"Main", c.mainText};
        program.CurrentTask = 2; // the main task is not shown: its text is not reloaded
        addTasks(c.tasks);
        editor = program.Tasks(2).Text;
        open();
        list->setCurrentRow(c.deleted);
        button("cmdDeleteTask")->click();
        EXPECT_EQ(program.Tasks(1).Text, c.expectedMain);
        if (!c.expectedItems.isEmpty()) {
            EXPECT_EQ(items(), c.expectedItems);
        }
        EXPECT_EQ(items().size(), c.tasks);
        // Deleting frees the highest used slot.
        EXPECT_TRUE(program.Tasks(c.tasks + 1).Name.isEmpty());
        EXPECT_EQ(list->currentRow(), c.expectedRow);
        EXPECT_EQ(buttonStates(), c.expectedRow == 0 ? "1001" : "1111");
        // Even though the main text was rewritten, it is not current, so the editor loads nothing.
        EXPECT_TRUE(loaded.isEmpty());
    }
}

TEST_F(TaskManagerTest, SelectionRuleSetsTheButtons)
{
    addTasks(1);
    open();
    const struct {
        int row;
        QString states;
    } cases[] = {{-1, "0001"}, {0, "1001"}, {1, "1111"}};
    for (const auto &c : cases) {
        if (c.row < 0)
            list->clearSelection();
        else
            list->setCurrentRow(c.row);
        EXPECT_EQ(buttonStates(), c.states) << c.row;
    }
}

// Each case deletes task 2 (slot 3) while a different slot is shown. The main text "goto;3"
// becomes "GOTO;2" because task 3 moves to task 2, and slot 3 then holds "BEEP;3".
TEST_F(TaskManagerTest, DeleteKeepsTheEditorOnTheTaskItShowed)
{
    const struct {
        int current;         // slot shown before the delete of task 2 (slot 3)
        int expectedCurrent; // slot shown after
        QString expectedPanel;
        bool editorReloaded;
    } cases[] = {
        {1, 1, "Current Task: 0. Main", true},    // main: reload its renumbered text
        {2, 2, "Current Task: 0. Main", false},   // earlier task: nothing moves
        {3, 1, "Current Task: 0. Main", true},    // the deleted task: show the main task
        {4, 3, "Current Task: 2. Task 3", false}, // later task: follow it
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.current);
        program = TaskTable{};
        program.Tasks(1) = {"Main", "goto;3"};
        addTasks(3);
        program.CurrentTask = c.current;
        editor = program.Tasks(c.current).Text;
        panel = "Current Task: 0. Main";
        loaded.clear();
        open();
        list->setCurrentRow(2);
        button("cmdDeleteTask")->click();
        EXPECT_EQ(program.CurrentTask, c.expectedCurrent);
        EXPECT_EQ(editor, program.Tasks(program.CurrentTask).Text);
        EXPECT_EQ(program.Tasks(1).Text, "GOTO;2");
        EXPECT_EQ(program.Tasks(3).Text, "BEEP;3");
        EXPECT_EQ(panel, c.expectedPanel);
        // A reload counts whether it came through the show hook or as a plain load.
        EXPECT_EQ(!loaded.isEmpty() || !shown.isEmpty(), c.editorReloaded);
        shown.clear();
    }
}

// The button, a double click and Enter all show slot 3 (task 2) once, accept the dialog, hide it
// and redraw the panel for that task.
TEST_F(TaskManagerTest, GoToTaskShowsTheSelectedTaskAndCloses)
{
    addTasks(2);
    const std::pair<const char *, std::function<void()>> triggers[] = {
        {"button",
         [this] {
             list->setCurrentRow(2);
             button("cmdGoToTask")->click();
         }},
        {"double click",
         [this] {
             // The item must be on screen, or the click would land on nothing.
             ASSERT_FALSE(list->visualItemRect(list->item(2)).isEmpty());
             // A double click is a click followed by the double-click event.
             const QPoint at = list->visualItemRect(list->item(2)).center();
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
             QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
         }},
        {"enter",
         [this] {
             list->setCurrentRow(2);
             QTest::keyClick(dialog.get(), Qt::Key_Return);
         }},
    };
    for (const auto &[name, trigger] : triggers) {
        SCOPED_TRACE(name);
        shown.clear();
        open();
        trigger();
        EXPECT_EQ(shown, QList<int>{3});
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(panel, "Current Task: 2. Task 2");
    }
}

// The first pass adds "New Task 2" and the second adds "New Task 3", because the table is kept
// between passes. Closing by either way rejects the dialog but keeps what was changed.
TEST_F(TaskManagerTest, CloseAndEscapeCloseWithoutShowingATask)
{
    for (bool escape : {false, true}) {
        open();
        button("cmdAddTask")->click();
        if (escape)
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        else
            button("cmdClose")->click();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_TRUE(shown.isEmpty());
    }
    EXPECT_EQ(program.Tasks(3).Name, "New Task 3");
}

// Each real change marks the program unsaved through ProgramSaved. Accepting the proposed name
// unchanged is not counted as a change.
TEST_F(TaskManagerTest, ChangesToTheTaskTableMarkTheProgramChanged)
{
    const struct {
        const char *change;
        std::function<void()> make;
        bool changed;
    } cases[] = {
        {"add", [this] { button("cmdAddTask")->click(); }, true},
        {"rename",
         [this] {
             list->setCurrentRow(1);
             AnswerNextModal([](QWidget *modal) {
                 qobject_cast<QInputDialog *>(modal)->setTextValue("Lift");
                 static_cast<QDialog *>(modal)->accept();
             });
             button("cmdRenameTask")->click();
         },
         true},
        {"rename to the same name",
         [this] {
             list->setCurrentRow(1);
             AnswerNextModal([](QWidget *modal) { static_cast<QDialog *>(modal)->accept(); });
             button("cmdRenameTask")->click();
         },
         false},
        {"delete while another task is current",
         [this] {
             list->setCurrentRow(2);
             button("cmdDeleteTask")->click();
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.change);
        program = TaskTable{};
        // SetUp runs again after the reset so the main task and editor are as at the start.
        SetUp();
        addTasks(2);
        // Slot 2 is current and row 2 is slot 3, so the delete case removes a task that is not
        // being shown.
        program.CurrentTask = 2;
        program.ProgramSaved = true;
        open();
        c.make();
        EXPECT_EQ(program.ProgramSaved, !c.changed);
        dialog->close();
    }
}

// Undo (and Ctrl+Z) takes back each change made in the dialog, latest first: the deleted
// task comes back with its name, place and text, the main task's text as it was, and the
// label names the current task again.
TEST_F(TaskManagerTest, UndoTakesBackTheChangesMadeHere)
{
    // The add puts "New Task 4" in slot 4. Deleting row 1 then removes task 1, the current slot 2.
    // CurrentTask falls back to the main task, and its text becomes "'GOTO;1\r\nGOTO;1": the GOTO
    // to the deleted task becomes a remark and task 2 is renumbered to 1.
    program.Tasks(1) = {"Main", "goto;1\r\ngoto;2"};
    addTasks(2);
    program.CurrentTask = 2;
    editor = program.Tasks(2).Text;
    const TaskTableState original = StateOf(program);
    open();
    auto *label = dialog->findChild<QLabel *>("lblCurrentTask");
    EXPECT_FALSE(button("cmdUndo")->isEnabled());
    button("cmdAddTask")->click();
    list->setCurrentRow(1);
    button("cmdDeleteTask")->click();
    EXPECT_EQ(program.Tasks(2).Name, "Task 2");
    EXPECT_EQ(program.CurrentTask, 1);
    EXPECT_EQ(label->text(), "Main");
    EXPECT_EQ(editor, "'GOTO;1\r\nGOTO;1");

    // The first undo brings back the state before the delete: the task list with "New Task 4" in
    // it, the main text, and slot 2 as current with its text in the editor.
    button("cmdUndo")->click();
    EXPECT_EQ(items(), (QStringList{"0. Main", "1. Task 1", "2. Task 2", "3. New Task 4"}));
    EXPECT_EQ(program.Tasks(1).Text, "goto;1\r\ngoto;2");
    EXPECT_EQ(program.CurrentTask, 2);
    EXPECT_EQ(editor, "BEEP;1");
    EXPECT_EQ(label->text(), "Task 1");
    EXPECT_EQ(panel, "Current Task: 1. Task 1");
    EXPECT_TRUE(button("cmdUndo")->isEnabled());
    // Ctrl+Z undoes the add as well. With no steps left Undo turns off, and Add is available
    // again.
    QTest::keyClick(dialog.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(StateOf(program) == original);
    EXPECT_EQ(items(), (QStringList{"0. Main", "1. Task 1", "2. Task 2"}));
    EXPECT_FALSE(button("cmdUndo")->isEnabled());
    EXPECT_TRUE(button("cmdAddTask")->isEnabled());
}

// Enter presses the focused button; with the focus elsewhere it presses Go To Task.
TEST_F(TaskManagerTest, EnterPressesTheFocusedButton)
{
    // Row 1 is selected in every case, so Delete removes "Task 1", and Rename would ask about it.
    const struct {
        const char *focus;
        const char *outcome;
    } cases[] = {
        {"lstTasks", "go to"}, {"cmdGoToTask", "go to"},    {"cmdDeleteTask", "delete"},
        {"cmdAddTask", "add"}, {"cmdRenameTask", "rename"}, {"cmdClose", "close"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.focus);
        program = TaskTable{};
        SetUp();
        addTasks(2);
        shown.clear();
        open();
        list->setCurrentRow(1);
        QWidget *target = dialog->findChild<QWidget *>(c.focus);
        ASSERT_NE(target, nullptr);
        dialog->activateWindow();
        target->setFocus(Qt::TabFocusReason);
        bool renameAsked = false;
        // Rename opens a modal, so an answer must be queued first or the key press would wait on
        // it.
        if (QString(c.outcome) == "rename")
            AnswerNextModal([&](QWidget *modal) {
                renameAsked = true;
                static_cast<QDialog *>(modal)->reject();
            });
        QTest::keyClick(target, Qt::Key_Return);
        // The outcome is read from effects in order. Something shown means go to, and slot 4 named
        // means add, since slots 2 and 3 are taken. "Task 2" moved into slot 2 means delete. A
        // rename question means rename, and a hidden dialog means close.
        QString outcome = "nothing";
        if (!shown.isEmpty())
            outcome = "go to";
        else if (program.Tasks(4).Name == "New Task 4")
            outcome = "add";
        else if (program.Tasks(2).Name == "Task 2")
            outcome = "delete";
        else if (renameAsked)
            outcome = "rename";
        else if (!dialog->isVisible())
            outcome = "close";
        EXPECT_EQ(outcome, c.outcome);
        dialog->close();
    }
}

} // namespace
