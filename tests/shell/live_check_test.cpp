/*
 * Tests the live check, which checks the whole program after a pause in editing and shows error
 * marks in the editor, the caret line's error in its own panel, and a count of errors in the other
 * tasks. Parts finds the editor, the LiveCheck object and the two status panels by object name.
 * ErrorMarks reduces the editor's marks to pairs of line and tooltip so they can be compared. Most
 * tests call flush() to run a waiting check at once, and use pending() and runs() to see whether a
 * check is scheduled or has run. The pause test instead watches the check's QTimer on the real
 * event loop.
 */
#include "shell_fixture.h"

#include "editor/live_check.h"
#include "editor/program_editor.h"
#include "language/error_items.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace
{

// Any pointer is null when no widget of that name and type exists; the table test asserts all four
// before using them.
struct LiveView {
    ProgramEditor *editor;
    LiveCheck *check;
    QLabel *lineError;
    QLabel *otherErrors;
};

LiveView Parts(FrmMain &window)
{
    return {window.findChild<ProgramEditor *>(u"txtProgram"_s),
            window.findChild<LiveCheck *>(u"liveCheck"_s),
            window.findChild<QLabel *>(u"sbLineError"_s),
            window.findChild<QLabel *>(u"sbOtherTaskErrors"_s)};
}

// Only Error marks are kept, in the order editor.marks() gives them, so other kinds of mark do not
// affect the comparison.
QList<std::pair<int, QString>> ErrorMarks(const ProgramEditor &editor)
{
    QList<std::pair<int, QString>> marks;
    for (const EditorMark &mark : editor.marks())
        if (mark.kind == MarkKind::Error)
            marks.append({mark.line, mark.tooltip});
    return marks;
}

TEST_F(ShellTest, EditsGiveTheLiveMarksOfTheWholeProgram)
{
    struct Case {
        const char *name;
        std::function<void(FrmMain &, TaskTable &)> edit;
        QList<std::pair<int, QString>> marks; // in the shown task
        QString others;                        // the other tasks' count, empty when hidden
    };
    const auto typeAfterFirstLine = [](const char *keys) {
        return [keys](FrmMain &window, TaskTable &) {
            ProgramEditor *editor = Parts(window).editor;
            editor->moveCursor(QTextCursor::Start);
            editor->moveCursor(QTextCursor::EndOfLine);
            QTest::keyClick(editor, Qt::Key_Return);
            QTest::keyClicks(editor, keys);
        };
    };
    const Case cases[] = {
        {"one error", typeAfterFirstLine("ARM;U;1O0"),
         {{2, u"Error 303, Line 2, Task 0: Parameter not accepted"_s}}, {}},
        {"an error fixed",
         [](FrmMain &window, TaskTable &) {
             // The first text is checked so that it carries a mark; the fixed text must then leave
             // none, which shows that old marks are cleared.
             window.loadEditor(u"STARTPROG\r\nLOOP 3\r\nENDPROG"_s);
             Parts(window).check->flush();
             window.loadEditor(u"STARTPROG\r\nLOOP;3\r\nENDLOOP\r\nENDPROG"_s);
         },
         {}, {}},
        {"an error in another task",
         [](FrmMain &window, TaskTable &table) {
             // The error is in slot 2, which is not shown, so the editor gets no mark and the
             // other-tasks panel counts it.
             table.Tasks(2) = {u"Lift"_s, u"BEEP\r\nWAIT;0"_s};
             window.loadEditor(u"STARTPROG\r\nGOTO;1\r\nENDPROG"_s);
         },
         {}, u"1 error in other tasks"_s},
        {"a GOTO to a task that gets deleted",
         [](FrmMain &window, TaskTable &table) {
             table.Tasks(2) = {u"One"_s, u"BEEP"_s};
             table.Tasks(3) = {u"Two"_s, u"BEEP"_s};
             window.loadEditor(u"STARTPROG\r\nGOTO;1\r\nGOTO;2\r\nENDPROG"_s);
             Parts(window).check->flush();
             EXPECT_TRUE(ErrorMarks(*Parts(window).editor).isEmpty());
             table.Tasks(3) = {};
             Parts(window).check->schedule(); // as closing the task manager does
         },
         {{3, u"Error 503, Line 3, Task 0: GOTO references a non-existent task"_s}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new window with slots 2 and up emptied, so tasks left over from
        // an earlier case cannot add errors.
        window.reset();
        for (int slot = 2; slot <= kSlotCount; ++slot)
            state.program.Tasks(slot) = {};
        FrmMain &shown = loadWindow();
        const LiveView view = Parts(shown);
        ASSERT_TRUE(view.editor && view.check && view.lineError && view.otherErrors);
        // A clean baseline is checked and flushed first, so the pending() check below reflects
        // only the case's own edit.
        shown.loadEditor(u"STARTPROG\r\nENDPROG"_s);
        view.check->flush();
        c.edit(shown, state.program);
        EXPECT_TRUE(view.check->pending()) << "the check waits for the pause";
        view.check->flush();
        EXPECT_EQ(ErrorMarks(*view.editor), c.marks);
        // isVisibleTo(&shown) reads the panel's own visibility even though the window itself is
        // never shown.
        EXPECT_EQ(view.otherErrors->isVisibleTo(&shown), !c.others.isEmpty());
        if (!c.others.isEmpty()) {
            EXPECT_EQ(view.otherErrors->text(), c.others);
        }
    }
}

TEST_F(ShellTest, LiveCheckLeavesTextCaretSelectionSavedFlagAndConsole)
{
    FrmMain &window = loadWindow();
    const LiveView view = Parts(window);
    window.loadEditor(u"startprog\r\narm;u;1o0\r\nLOOP 3\r\nendprog"_s);
    QTextCursor selection = view.editor->textCursor();
    // A backward selection from anchor 14 to position 3, which must come through the check
    // unchanged.
    selection.setPosition(14);
    selection.setPosition(3, QTextCursor::KeepAnchor);
    view.editor->setTextCursor(selection);
    state.program.ProgramSaved = true;
    auto *console = window.findChild<QListWidget *>(u"lstErrors"_s);
    const QString before = view.editor->toPlainText();

    view.check->schedule();
    view.check->flush();

    EXPECT_EQ(ErrorMarks(*view.editor).size(), 2);
    EXPECT_EQ(view.editor->toPlainText(), before) << "no upper-casing written back";
    EXPECT_EQ(view.editor->textCursor().anchor(), 14);
    EXPECT_EQ(view.editor->textCursor().position(), 3);
    EXPECT_TRUE(state.program.ProgramSaved);
    EXPECT_FALSE(state.ErrorConsoleShown);
    // The check writes nothing to the console, which still holds only the no-errors item.
    ASSERT_EQ(console->count(), 1);
    EXPECT_EQ(console->item(0)->text(), kNoErrorsItem);

    // The caret's line error is in a panel of its own; Debug still fills the console.
    view.editor->moveCursor(QTextCursor::Start);
    view.editor->moveCursor(QTextCursor::Down);
    EXPECT_EQ(view.lineError->text(), u"Error 303, Line 2, Task 0: Parameter not accepted"_s);
    EXPECT_TRUE(view.lineError->isVisibleTo(&window));
    view.editor->moveCursor(QTextCursor::Start);
    EXPECT_FALSE(view.lineError->isVisibleTo(&window));
    window.runMenuCommand(u"mnuProgramDebug"_s);
    EXPECT_TRUE(state.ErrorConsoleShown);
    // Debug fills the console with its own run, so the two errors give two entries.
    EXPECT_EQ(console->count(), 2);
}

// Typing with the event loop turning between keys: each key starts the pause anew, so the
// check waits for the whole pause after the last key and then runs once.
TEST_F(ShellTest, LiveCheckRunsOncePerPause)
{
    FrmMain &window = loadWindow();
    const LiveView view = Parts(window);
    // This QTimer child of the check is the pause, and its remaining time shows when the pause
    // restarts.
    const QTimer *pause = view.check->findChild<QTimer *>();
    ASSERT_NE(pause, nullptr);
    const char keys[] = {'\r', 'B', 'E', 'E', 'P'};
    // False when the machine stalled so long between two keys that the pause ran out.
    const auto typeWithGaps = [&] {
        for (size_t i = 0; i < std::size(keys); ++i) {
            int before = -1;
            if (i > 0) {
                // Until the pause has visibly run down, events handled meanwhile.
                (void)QTest::qWaitFor(
                    [&] {
                        // Waits until at least 50 ms of the pause have run down, so that the
                        // restart caused by the next key shows up as a larger remaining time.
                        return !pause->isActive() ||
                               pause->remainingTime() <= LiveCheck::kPauseMs - 50;
                    },
                    5000);
                if (!pause->isActive())
                    return false;
                before = pause->remainingTime();
            }
            QTest::keyClick(view.editor, keys[i]);
            EXPECT_GT(pause->remainingTime(), before) << "key " << i << " restarts the pause";
        }
        return true;
    };
    int runs = 0;
    bool typed = false;
    // Up to five tries, each reloading the text and recording runs() afresh, in case a slow
    // machine lets the pause run out partway through typing.
    for (int attempt = 0; attempt < 5 && !typed; ++attempt) {
        window.loadEditor(u"STARTPROG\r\nENDPROG"_s);
        view.check->flush();
        runs = view.check->runs();
        view.editor->moveCursor(QTextCursor::End);
        typed = typeWithGaps();
    }
    ASSERT_TRUE(typed) << "every try stalled for a whole pause";
    EXPECT_EQ(view.check->runs(), runs) << "typing goes on: no check yet";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.check->pending(); }, 5000));
    EXPECT_EQ(view.check->runs(), runs + 1);
}

TEST_F(ShellTest, ViewSwitchTurnsTheAidsOffAndIsRemembered)
{
    {
        FrmMain &first = loadWindow();
        const LiveView view = Parts(first);
        QAction *item = first.action(u"mnuViewEditorAids"_s);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isChecked());
        first.loadEditor(u"STARTPROG\r\nLOOP 3\r\nENDPROG"_s);
        view.check->flush();
        ASSERT_FALSE(view.editor->marks().isEmpty());
        // Turning the aids off clears the marks and stops scheduling: the next load leaves nothing
        // pending, and the choice is saved as EditorAids=False.
        first.runMenuCommand(u"mnuViewEditorAids"_s);
        EXPECT_FALSE(item->isChecked());
        EXPECT_FALSE(view.editor->aidsEnabled());
        EXPECT_TRUE(view.editor->marks().isEmpty());
        first.loadEditor(u"STARTPROG\r\nLOOP 4\r\nENDPROG"_s);
        EXPECT_FALSE(view.check->pending());
        EXPECT_EQ(settings.ReadSetting(u"EditorAids"_s), u"False"_s);
    }
    window.reset();
    // A new window reads the saved setting back, so the item is unchecked and both the editor aids
    // and the live check start disabled.
    FrmMain &again = loadWindow();
    EXPECT_FALSE(again.action(u"mnuViewEditorAids"_s)->isChecked());
    EXPECT_FALSE(Parts(again).editor->aidsEnabled());
    EXPECT_FALSE(Parts(again).check->enabled());
}

} // namespace

namespace
{

// A new program, at start-up or after New, is not wrong before the user types into it.
TEST_F(ShellTest, NewProgramShowsNoErrorBeforeTyping)
{
    FrmMain &shown = loadWindow();
    const LiveView view = Parts(shown);
    for (const char *when : {"start-up", "New"}) {
        SCOPED_TRACE(when);
        if (QString(when) == u"New"_s) {
            // Marking the program saved keeps New from asking before it clears the program.
            state.program.ProgramSaved = true;
            shown.runMenuCommand(u"mnuFileNew"_s);
        }
        view.check->flush();
        EXPECT_TRUE(ErrorMarks(*view.editor).isEmpty());
        EXPECT_FALSE(view.lineError->isVisibleTo(&shown));
    }
    // Typing on the empty line: the check speaks from now on.
    QTest::keyClicks(view.editor, "ARM;Q");
    view.check->flush();
    EXPECT_EQ(ErrorMarks(*view.editor).size(), 1);
    EXPECT_FALSE(view.lineError->text().isEmpty());
}

// The README's example, typed into a new program, is a correct program.
TEST_F(ShellTest, ReadmeExampleRunsAsTypedIntoANewProgram)
{
    QFile readme(QStringLiteral(XIMORA_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(readme.readAll()).split(u'\n');
    // The example is the indented block that starts at the line "    STARTPROG"; lines are taken
    // with their four-space indent removed until the first line without it.
    const qsizetype first = lines.indexOf(u"    STARTPROG"_s);
    ASSERT_GE(first, 0);
    QStringList example;
    for (qsizetype i = first; i < lines.size() && lines[i].startsWith(u"    "_s); ++i)
        example << lines[i].mid(4);
    ASSERT_EQ(example.last(), u"ENDPROG"_s);

    FrmMain &shown = loadWindow();
    shown.runMenuCommand(u"mnuFileNew"_s);
    auto *editor = Parts(shown).editor;
    // The new program's text is deleted first, so only the example is in the editor.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    for (const QString &line : example) {
        QTest::keyClicks(editor, line);
        QTest::keyClick(editor, Qt::Key_Escape); // the completion list, should one be open
        QTest::keyClick(editor, Qt::Key_Return);
    }
    // Debug must find no error, so the console holds only the no-errors item; on failure the typed
    // example is printed.
    shown.runMenuCommand(u"mnuProgramDebug"_s);
    auto *errors = shown.findChild<QListWidget *>(u"lstErrors"_s);
    ASSERT_EQ(errors->count(), 1);
    EXPECT_EQ(errors->item(0)->text(), kNoErrorsItem) << example.join(u'\n').toStdString();
}

} // namespace
