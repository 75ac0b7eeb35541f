// The Edit menu: undo and the clipboard on the program editor, Find and Replace, Go to Line
// by the lines the checker counts, and keys that no two commands share.
#include "shell_fixture.h"

#include "editor/program_editor.h"
#include "shell/edit_commands.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{

// Every case starts from a loaded window with the program editor and the edit commands at hand.
class EditTest : public ShellTest
{
  protected:
    void SetUp() override
    {
        loadWindow();
        editor = window->findChild<ProgramEditor *>(u"txtProgram"_s);
        edit = &window->editCommands();
    }
    // Sends real key clicks, so the text goes through the editor as typing would.
    void type(const QString &text) { QTest::keyClicks(editor, text); }
    QString selected() const { return editor->textCursor().selectedText(); }
    // Selection start as an editor position, in which each line end counts as one character.
    int at() const { return editor->textCursor().selectionStart(); }
    // Triggers the action directly, not through its key.
    void run(const char *name) { window->action(QLatin1String(name))->trigger(); }
    QLineEdit *field(const char *name) const
    {
        return window->findChild<QLineEdit *>(QLatin1String(name));
    }

    ProgramEditor *editor = nullptr;
    EditCommands *edit = nullptr;
};

TEST_F(EditTest, MenuFollowsFileWithTheDesktopsKeys)
{
    const QList<QAction *> menus = window->menuBar()->actions();
    ASSERT_GE(menus.size(), 2);
    EXPECT_EQ(menus[1]->menu()->objectName(), "mnuEdit");
    EXPECT_EQ(menus[1]->text(), "&Edit");
    const struct {
        const char *name;
        QKeySequence key;
    } keys[] = {
        {"mnuEditUndo", QKeySequence::Undo},
        {"mnuEditRedo", QKeySequence::Redo},
        {"mnuEditCut", QKeySequence::Cut},
        {"mnuEditCopy", QKeySequence::Copy},
        {"mnuEditPaste", QKeySequence::Paste},
        {"mnuEditSelectAll", QKeySequence::SelectAll},
        {"mnuEditFind", QKeySequence(u"Ctrl+F"_s)},
        {"mnuEditReplace", QKeySequence(u"Ctrl+H"_s)},
        {"mnuEditGoToLine", QKeySequence(u"Ctrl+G"_s)},
        {"mnuEditFindNext", QKeySequence(u"Ctrl+L"_s)},
        {"mnuEditFindPrevious", QKeySequence(u"Ctrl+Shift+L"_s)},
    };
    for (const auto &k : keys) {
        QAction *item = window->action(QLatin1String(k.name));
        ASSERT_NE(item, nullptr) << k.name;
        EXPECT_EQ(item->shortcut(), k.key) << k.name;
    }
}

// Every key of every command of the window, the second keys of the desktop's standard ones
// too, belongs to one command only.
TEST_F(EditTest, NoTwoCommandsShareAKey)
{
    // Maps each key to the first command seen with it. A key repeated within one command is
    // allowed; the same key on a second command fails.
    QHash<QKeySequence, QString> owners;
    int keys = 0;
    for (QAction *item : window->findChildren<QAction *>()) {
        for (const QKeySequence &key : item->shortcuts()) {
            ++keys;
            const QString owner = owners.value(key);
            EXPECT_TRUE(owner.isEmpty() || owner == item->objectName())
                << key.toString().toStdString() << ": " << owner.toStdString() << " and "
                << item->objectName().toStdString();
            owners.insert(key, item->objectName());
        }
    }
    // More than 30 keys guards against a scan that found almost no actions.
    EXPECT_GT(keys, 30);
    for (const char *key : {"F3", "Ctrl+F", "Ctrl+H", "Ctrl+G", "Ctrl+Z", "F10"})
        EXPECT_TRUE(owners.contains(QKeySequence(QLatin1String(key)))) << key;
}

TEST_F(EditTest, UndoRedoAndTheClipboardWorkOnTheEditor)
{
    window->loadEditor(u"STARTPROG\r\nENDPROG"_s);
    EXPECT_FALSE(window->action(u"mnuEditUndo"_s)->isEnabled());
    editor->moveCursor(QTextCursor::End);
    type(u"X"_s);
    EXPECT_TRUE(window->action(u"mnuEditUndo"_s)->isEnabled());
    run("mnuEditUndo");
    EXPECT_EQ(state.program.Tasks(1).Text, "STARTPROG\r\nENDPROG");
    EXPECT_TRUE(window->action(u"mnuEditRedo"_s)->isEnabled());
    run("mnuEditRedo");
    // Redo puts the X back after ENDPROG, and the table follows the editor.
    EXPECT_EQ(state.program.Tasks(1).Text, "STARTPROG\r\nENDPROGX");

    run("mnuEditSelectAll");
    EXPECT_EQ(selected().size(), editor->toPlainText().size());
    EXPECT_TRUE(window->action(u"mnuEditCopy"_s)->isEnabled());
    run("mnuEditCopy");
    EXPECT_EQ(QApplication::clipboard()->text(), editor->toPlainText());
    run("mnuEditCut");
    EXPECT_EQ(editor->toPlainText(), "");
    // After Cut nothing is selected, so Cut is disabled until the next selection.
    EXPECT_FALSE(window->action(u"mnuEditCut"_s)->isEnabled()) << "nothing selected";
    run("mnuEditPaste");
    EXPECT_EQ(state.program.Tasks(1).Text, "STARTPROG\r\nENDPROGX");
}

TEST_F(EditTest, FindGoesRoundTheTextBothWays)
{
    window->loadEditor(u"STARTPROG\r\nARM;U;10\r\nBASE;L;5\r\narm;d;10\r\nENDPROG"_s);
    editor->moveCursor(QTextCursor::Start);
    run("mnuEditFind");
    QWidget *bar = edit->findBar();
    ASSERT_TRUE(bar->isVisibleTo(window.get()));
    QLineEdit *find = field("txtFind");
    find->setText(u"arm"_s);
    // Case does not matter unless asked; Enter finds the next, Shift+Enter the one before.
    QTest::keyClick(find, Qt::Key_Return);
    // Position 10 is the end of STARTPROG (9) plus one for its line end. The lowercase arm is at
    // 10 + 8 + 1 + 8 + 1 = 28.
    EXPECT_EQ(at(), 10);
    EXPECT_EQ(selected(), "ARM");
    run("mnuEditFindNext");
    EXPECT_EQ(at(), 28);
    EXPECT_EQ(selected(), "arm");
    run("mnuEditFindNext"); // round the end to the start
    EXPECT_EQ(at(), 10);
    QTest::keyClick(find, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(at(), 28); // round the start to the end
    run("mnuEditFindPrevious");
    EXPECT_EQ(at(), 10);

    find->setText(u"GOTO"_s);
    // A missing term returns false, leaves the caret in place and writes the note.
    EXPECT_FALSE(edit->findNext());
    EXPECT_EQ(at(), 10) << "the caret stays";
    EXPECT_EQ(window->findChild<QLabel *>(u"lblFindNote"_s)->text(), "\"GOTO\" was not found");
    QTest::keyClick(find, Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisibleTo(window.get()));
}

TEST_F(EditTest, ReplaceOneThenAllAsOneUndo)
{
    window->loadEditor(u"STARTPROG\r\nARM;U;10\r\nARM;D;10\r\nENDPROG"_s);
    editor->moveCursor(QTextCursor::Start);
    run("mnuEditReplace");
    ASSERT_TRUE(field("txtReplace")->isVisibleTo(window.get()));
    field("txtFind")->setText(u"ARM"_s);
    field("txtReplace")->setText(u"BASE"_s);
    // The first call only selects a match. Each later call replaces the selection and selects the
    // next match, here at 20: STARTPROG (9) + 1, then BASE;U;10 (9) + 1.
    edit->replace(); // selects the first match
    EXPECT_EQ(selected(), "ARM");
    edit->replace(); // replaces it, selects the next
    EXPECT_EQ(state.program.Tasks(1).Text, "STARTPROG\r\nBASE;U;10\r\nARM;D;10\r\nENDPROG");
    EXPECT_EQ(at(), 20);

    field("txtFind")->setText(u"10"_s);
    field("txtReplace")->setText(u"20"_s);
    // Returns the count replaced, and all replacements form one undo step.
    EXPECT_EQ(edit->replaceAll(), 2);
    EXPECT_EQ(state.program.Tasks(1).Text, "STARTPROG\r\nBASE;U;20\r\nARM;D;20\r\nENDPROG");
    EXPECT_EQ(window->findChild<QLabel *>(u"lblFindNote"_s)->text(), "2 matches replaced");
    run("mnuEditUndo");
    EXPECT_EQ(state.program.Tasks(1).Text, "STARTPROG\r\nBASE;U;10\r\nARM;D;10\r\nENDPROG");
}

// A line as the checker and the gutter count it: a line separator (Shift+Return) starts one.
TEST_F(EditTest, GoToLineCountsAsTheChecker)
{
    // Shift+Return adds a line separator inside a block; the checker counts it as a new line,
    // giving STARTPROG, BEEP, WAIT;1, ENDPROG as 4 lines.
    window->loadEditor(u"STARTPROG\r\nBEEP"_s);
    editor->moveCursor(QTextCursor::End);
    QTest::keyClick(editor, Qt::Key_Return, Qt::ShiftModifier);
    type(u"WAIT;1"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    type(u"ENDPROG"_s);
    ASSERT_EQ(editor->lineCount(), 4);
    int asked = 0;
    // The dialog is capped at the last line and starts at the caret's line, 4. Choosing 3 puts the
    // caret at the start of WAIT;1.
    const ModalAnswer answer([&](QWidget *modal) {
        auto *ask = qobject_cast<QInputDialog *>(modal);
        ASSERT_NE(ask, nullptr);
        EXPECT_EQ(ask->windowTitle(), "Go to Line");
        EXPECT_EQ(ask->intMaximum(), 4);
        asked = ask->intValue();
        ask->setIntValue(3);
        ask->accept();
    });
    run("mnuEditGoToLine");
    EXPECT_EQ(asked, 4) << "it starts at the caret's line";
    EXPECT_EQ(editor->caretLine(), 3);
    QTextCursor line = editor->textCursor();
    line.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, 6);
    EXPECT_EQ(line.selectedText(), "WAIT;1");
    EXPECT_EQ(window->findChild<QLabel *>(u"sbTextInfoPanel2"_s)->text(), "Row 3");
    EXPECT_FALSE(edit->showLine(5));
}

} // namespace
