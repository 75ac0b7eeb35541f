/*
 * Exercises the main window's file commands (New, Open, Save, Save As) and the editor behaviour
 * tied to them, by running menu commands or toolbar clicks against the shared program state the
 * ShellTest base provides. Each modal a command raises is answered by a ModalAnswer created before
 * the command runs; its handlers fire in order, one per modal. After a command the checks read
 * back editor text, window title, task panel, Next Task actions, the saved flag and the bytes on
 * disk under scratch. Later cases cover Delete Task and Debug as single undo steps, and an
 * input-method event that changes nothing.
 */
#include "shell_fixture.h"

#include "document/program_file.h"
#include "shell/document_commands.h"
#include "tools/frm_control.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <unistd.h>

namespace
{

// Builds the answer on the heap so the caller can hold it across the command and then ask whether
// the dialog came. An empty path answers the dialog with Cancel, as the cancel cases below use it.
std::unique_ptr<ModalAnswer> AnswerFileDialog(const QString &path)
{
    return std::make_unique<ModalAnswer>(ChooseFile(path));
}

// Deletes task 1 in the Task Manager and closes it.
void DeleteTaskOne(FrmMain &window)
{
    // The handler must be in place before the command opens the Task Manager modally. Row 1 is
    // task 1, and closing the dialog lets the command return.
    const ModalAnswer answer([](QWidget *dialog) {
        dialog->findChild<QListWidget *>("lstTasks")->setCurrentRow(1);
        dialog->findChild<QPushButton *>("cmdDeleteTask")->click();
        dialog->close();
    });
    window.runMenuCommand("mnuTasksManager");
    // ASSERT_TRUE here only leaves this helper, so callers keep running after a failure.
    ASSERT_TRUE(answer.answered());
}

// A file that cannot be opened reads as an empty array, so a missing file compares unequal to any
// content.
QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs once unnamed and once named, since the save question names the file when there is one.
TEST_F(ShellTest, NewAsksAboutChangesAndMakesAFreshProgram)
{
    FrmMain &window = loadWindow();
    struct Case {
        const char *fileName;
        const char *question;
    };
    const Case cases[] = {{"", "Do you want to save changes to current program?"},
                          {"/tmp/arm.obx", "Do you want to save changes to /tmp/arm.obx?"}};
    for (const Case &c : cases) {
        state.program.FileName = c.fileName;
        // A second task and an enabled Next Task give New something to clear.
        state.program.Tasks(2) = {"Extra", "BEEP"};
        window.setNextTaskEnabled(true);
        window.loadEditor("STARTPROG\r\nBEEP\r\nENDPROG");
        auto answer = AnswerMessageBox(QMessageBox::No);
        window.toolbarClick("New");
        EXPECT_EQ(answer->text(), c.question);
        EXPECT_EQ(window.editorText(), "STARTPROG\r\n\r\nENDPROG");
        // Offset 11 is just past "STARTPROG\r\n" (9 + 2 characters), the empty line between the
        // two keywords.
        EXPECT_EQ(window.caretOffset(), 11);
        EXPECT_EQ(window.windowTitle(), "XIMORA2 (Quenlith 2)");
        EXPECT_EQ(window.taskPanelText(), "Current Task: 0. Main");
        EXPECT_TRUE(state.program.FileName.isEmpty());
        EXPECT_TRUE(state.program.Tasks(2).Name.isEmpty());
        EXPECT_FALSE(window.action("mnuTasksNext")->isEnabled());
        EXPECT_FALSE(window.toolButton("NextTask")->isEnabled());
        EXPECT_TRUE(state.program.ProgramSaved);
    }
}

// Opens a two-task fixture through the toolbar. The status is set first so the check can show that
// Open replaces it.
TEST_F(ShellTest, OpenLoadsTheFileAndItsTasks)
{
    FrmMain &window = loadWindow();
    const QString path = fixture("two-tasks.obx");
    window.setStatusText("before");
    auto answer = AnswerFileDialog(path);
    window.toolbarClick("Open");
    ASSERT_TRUE(answer->answered());
    EXPECT_EQ(state.program.FileName, path);
    EXPECT_EQ(window.windowTitle(), "XIMORA2 - " + path);
    EXPECT_EQ(state.program.Tasks(2).Name, "New Task 2");
    EXPECT_EQ(window.editorText(), "STARTPROG\r\nGOTO;1\r\nENDPROG");
    EXPECT_EQ(window.taskPanelText(), "Current Task: 0. Main");
    EXPECT_TRUE(window.action("mnuTasksNext")->isEnabled());
    EXPECT_TRUE(window.toolButton("NextTask")->isEnabled());
    EXPECT_TRUE(state.program.ProgramSaved);
    // Checks that the cursor is back to the arrow once loading ends.
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
    // The port was never opened: the port state is derived again.
    EXPECT_EQ(window.statusText(), "Port not open");
    EXPECT_FALSE(window.action("mnuToolsDiagnostics")->isEnabled());
}

TEST_F(ShellTest, OpenOfABadFileNamesItAndKeepsTheProgram)
{
    FrmMain &window = loadWindow();
    // A truncated file, and one whose named slots have a gap the task manager cannot show.
    const std::pair<const char *, const char *> cases[] = {
        {"truncated.obx", "Cannot open"}, {"gap.obx", "slot 3 is named but slot 2"}};
    for (const auto &[name, fault] : cases) {
        const QString path = fixture(name);
        // Two modals in order: the file dialog, then Ok on the error box. text(1) is the text of
        // that second box.
        ModalAnswer answers({ChooseFile(path), ClickButton(QMessageBox::Ok)});
        window.runMenuCommand("mnuFileOpen");
        ASSERT_TRUE(answers.answered());
        EXPECT_TRUE(answers.text(1).contains(path)) << answers.text(1).toStdString();
        EXPECT_TRUE(answers.text(1).contains(fault)) << answers.text(1).toStdString();
        // The rejected file leaves the fresh program from loadWindow: no name, default title and
        // default main text, which here ends with CR LF.
        EXPECT_TRUE(state.program.FileName.isEmpty());
        EXPECT_EQ(window.windowTitle(), "XIMORA2 (Quenlith 2)");
        EXPECT_EQ(state.program.Tasks(1).Text, "STARTPROG\r\n\r\nENDPROG\r\n");
        EXPECT_TRUE(state.program.Tasks(3).Name.isEmpty());
        EXPECT_EQ(window.editorText(), "STARTPROG\r\n\r\nENDPROG\r\n");
    }
}

// A command cancelled (in the save question, or in its file dialog) leaves the edited
// program as it was: text, tasks, file, title, status and its unsaved state, also on disk.
TEST_F(ShellTest, CancelledNewOpenAndSaveAsChangeNothing)
{
    // Open answers No to the save question before its dialog is cancelled; New is cancelled at the
    // question itself.
    const struct {
        const char *name;
        const char *command;
        QList<ModalAnswer::Handler> answers;
    } commands[] = {
        {"New, question cancelled", "mnuFileNew", {ClickButton(QMessageBox::Cancel)}},
        {"Open, file dialog cancelled",
         "mnuFileOpen",
         {ClickButton(QMessageBox::No), ChooseFile(QString())}},
        {"Save As, file dialog cancelled", "mnuFileSaveAs", {ChooseFile(QString())}},
    };
    const QString named = scratch.filePath("first.obx");
    for (const auto &c : commands) {
        // Each command runs with and without a file name on a freshly loaded window, so one case's
        // state does not carry into the next.
        for (const QString &fileName : {QString(), named}) {
            SCOPED_TRACE(std::string(c.name) + (fileName.isEmpty() ? ", unnamed" : ", named"));
            FrmMain &window = loadWindow();
            const QString title =
                fileName.isEmpty() ? QString("XIMORA2 (Quenlith 2)") : "XIMORA2 - " + fileName;
            state.program.FileName = fileName;
            window.setWindowTitle(title);
            state.program.Tasks(2) = {"Extra", "BEEP"};
            window.setNextTaskEnabled(true);
            window.loadEditor("STARTPROG\r\nBEEP\r\nENDPROG");
            window.setStatusText("as before");
            // The program must be unsaved before the command, otherwise keeping the unsaved state
            // would prove nothing.
            ASSERT_FALSE(state.program.ProgramSaved);
            {
                // The scope ends the ModalAnswer before the checks run.
                ModalAnswer answers(c.answers);
                window.runMenuCommand(QLatin1String(c.command));
                EXPECT_TRUE(answers.answered());
            }
            EXPECT_EQ(window.editorText(), "STARTPROG\r\nBEEP\r\nENDPROG");
            EXPECT_EQ(state.program.Tasks(2).Name, "Extra");
            EXPECT_EQ(state.program.FileName, fileName);
            // A leading asterisk is the unsaved mark; a cancelled command must neither drop it nor
            // change the rest of the title.
            EXPECT_EQ(window.windowTitle(), "*" + title); // still unsaved
            EXPECT_EQ(window.statusText(), "as before");
            EXPECT_TRUE(window.action("mnuTasksNext")->isEnabled());
            EXPECT_FALSE(state.program.ProgramSaved);
            // The named file was never written, so no cancelled command may have created it.
            EXPECT_FALSE(QFile::exists(named));
        }
    }
}

// First Save of an unnamed program goes through the file dialog. A second Save to the now-known
// name asks nothing.
TEST_F(ShellTest, SaveOfAnUnnamedProgramAsksForANameAndSaveKeepsTheTitle)
{
    FrmMain &window = loadWindow();
    window.loadEditor("STARTPROG\r\nBEEP\r\nENDPROG");
    const QString path = scratch.filePath("saved.obx");
    auto answer = AnswerFileDialog(path);
    window.toolbarClick("Save");
    ASSERT_TRUE(answer->answered());
    EXPECT_EQ(state.program.FileName, path);
    EXPECT_EQ(window.windowTitle(), "XIMORA2 - " + path);
    EXPECT_TRUE(state.program.ProgramSaved);
    TaskTable read;
    // Reads the file back through the program file reader instead of comparing raw bytes.
    ASSERT_TRUE(ReadProgramFile(path, read, nullptr));
    EXPECT_EQ(read.Tasks(1).Text, "STARTPROG\r\nBEEP\r\nENDPROG");

    // A custom title shows that a plain Save to a known name leaves the title untouched.
    window.setWindowTitle("kept");
    window.loadEditor("STARTPROG\r\nENDPROG");
    window.runMenuCommand("mnuFileSave");
    EXPECT_EQ(window.windowTitle(), "kept");
    EXPECT_TRUE(state.program.ProgramSaved);
    ASSERT_TRUE(ReadProgramFile(path, read, nullptr));
    EXPECT_EQ(read.Tasks(1).Text, "STARTPROG\r\nENDPROG");
}

// first.obx is only a name and is never written. Save As must write the chosen file and leave the
// old name absent.
TEST_F(ShellTest, SaveAsRenames)
{
    FrmMain &window = loadWindow();
    state.program.FileName = scratch.filePath("first.obx");
    window.setWindowTitle("XIMORA2 - " + state.program.FileName);
    window.loadEditor("STARTPROG\r\nBEEP\r\nENDPROG");

    const QString second = scratch.filePath("second.obx");
    auto choose = AnswerFileDialog(second);
    window.runMenuCommand("mnuFileSaveAs");
    ASSERT_TRUE(choose->answered());
    EXPECT_EQ(state.program.FileName, second);
    EXPECT_EQ(window.windowTitle(), "XIMORA2 - " + second);
    EXPECT_TRUE(state.program.ProgramSaved);
    EXPECT_TRUE(QFile::exists(second));
    EXPECT_FALSE(QFile::exists(scratch.filePath("first.obx")));
}

// Open and Save As start in the user's home, then where a program was last chosen, also in
// the next run; Save As of a program with a file starts in that file's folder.
TEST_F(ShellTest, ProgramDialogsStartWhereAProgramWasLastChosen)
{
    // Each step states the folder its dialog is expected to open in; an empty folder means no
    // dialog is expected.
    const QString home = QDir::homePath();
    const QString fixtures = QFileInfo(fixture("two-tasks.obx")).absolutePath();
    const QString programs = QDir(scratch.path()).absoluteFilePath("programs");
    ASSERT_TRUE(QDir().mkpath(programs));
    const struct {
        const char *step;
        bool newRun;
        const char *command;
        QString answer; // empty: cancel
        QString startedIn;
    } steps[] = {
        {"first open", false, "mnuFileOpen", fixture("two-tasks.obx"), home},
        {"open again", false, "mnuFileOpen", {}, fixtures},
        {"save as a program with a file", false, "mnuFileSaveAs", programs + "/saved.obx",
         fixtures},
        {"new program", false, "mnuFileNew", {}, {}},
        {"save as a new program", false, "mnuFileSaveAs", {}, programs},
        {"open in the next run", true, "mnuFileOpen", {}, programs},
    };
    // The loop uses the window through the fixture's window member, so this first load starts the
    // sequence. Steps marked newRun load again to stand for the next run.
    loadWindow();
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        if (step.newRun)
            loadWindow();
        QString startedIn;
        std::unique_ptr<ModalAnswer> answer;
        // When no dialog is expected, no handler is installed and startedIn stays empty. The "new
        // program" step relies on this, as the program was just saved and New asks nothing.
        if (!step.startedIn.isEmpty()) {
            // Records the folder the file dialog opened in, then answers it like ChooseFile; an
            // empty answer cancels.
            answer = std::make_unique<ModalAnswer>([&](QWidget *modal) {
                if (auto *dialog = qobject_cast<QFileDialog *>(modal))
                    startedIn = dialog->directory().absolutePath();
                ChooseFile(step.answer)(modal);
            });
        }
        window->runMenuCommand(QLatin1String(step.command));
        if (answer) {
            EXPECT_TRUE(answer->answered());
        }
        EXPECT_EQ(startedIn, step.startedIn);
    }
    EXPECT_TRUE(QFile::exists(programs + "/saved.obx"));
}

// Two paths that cannot take the save: one below a regular file, which cannot be a folder, and the
// existing file itself, where the text cannot be encoded.
TEST_F(ShellTest, SaveThatCannotWriteSaysWhyAndKeepsTheChanges)
{
    FrmMain &window = loadWindow();
    const QString existing = scratch.filePath("existing.obx");
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old content\r\n");
    }
    // In both cases existing.obx must keep its old bytes, so the refusal happens before anything
    // is overwritten.
    const QString cases[] = {existing + "/below-a-file.obx", existing};
    for (const QString &path : cases) {
        state.program.FileName = path;
        // A snowman has no place in the file's code page: the save is refused.
        window.loadEditor(QStringLiteral("STARTPROG\r\n'\u2603\r\nENDPROG"));
        // Ok dismisses the error box; its text must name the path that was refused.
        auto answer = AnswerMessageBox(QMessageBox::Ok);
        window.runMenuCommand("mnuFileSave");
        ASSERT_TRUE(answer->answered()) << path.toStdString();
        EXPECT_TRUE(answer->text().contains(path)) << answer->text().toStdString();
        EXPECT_FALSE(state.program.ProgramSaved);
        EXPECT_EQ(FileBytes(existing), "old content\r\n");
    }
}

// Yes, then a save that writes nothing (its dialog cancelled, or the file unwritable): the
// command stops as Cancel would, and the work stays on screen, unsaved.
TEST_F(ShellTest, YesWhoseSaveWritesNothingStopsTheCommand)
{
    // Each of these asks about unsaved changes before it goes ahead: closing the window, New, Open
    // and starting a recording.
    const struct {
        const char *command;
        std::function<void(FrmMain &)> run;
    } commands[] = {
        {"close", [](FrmMain &w) { EXPECT_FALSE(w.close()); }},
        {"New", [](FrmMain &w) { w.runMenuCommand("mnuFileNew"); }},
        {"Open", [](FrmMain &w) { w.runMenuCommand("mnuFileOpen"); }},
        {"Record",
         [this](FrmMain &w) {
             // A control panel on this window; its Record button must ask first and then not start
             // recording.
             FrmControl panel(w, state.wiring, control);
             panel.findChild<QPushButton *>("cmdRecord")->click();
             EXPECT_FALSE(panel.Recording());
         }},
    };
    // An empty name makes Yes open Save As, whose dialog is cancelled. A path in a missing folder
    // makes the write fail, and Ok closes the error box.
    const struct {
        const char *save;
        QString fileName;
        ModalAnswer::Handler answer;
    } saves[] = {
        {"dialog cancelled", QString(), ChooseFile(QString())},
        {"unwritable", scratch.filePath("no-such-folder/arm.obx"), ClickButton(QMessageBox::Ok)},
    };
    for (const auto &c : commands) {
        for (const auto &save : saves) {
            SCOPED_TRACE(std::string(c.command) + ", " + save.save);
            FrmMain &window = loadWindow();
            // Shown so the isVisible check can tell whether close hid the window.
            window.show();
            state.program.FileName = save.fileName;
            window.loadEditor("STARTPROG\r\nBEEP\r\nENDPROG");
            {
                // Yes to the save question, then the answer that makes the save write nothing.
                ModalAnswer answers({ClickButton(QMessageBox::Yes), save.answer});
                c.run(window);
                EXPECT_TRUE(answers.answered());
            }
            EXPECT_TRUE(window.isVisible());
            EXPECT_EQ(window.editorText(), "STARTPROG\r\nBEEP\r\nENDPROG");
            EXPECT_EQ(state.program.FileName, save.fileName);
            EXPECT_FALSE(state.program.ProgramSaved);
            // Hidden again before the next combination loads a new window.
            window.hide();
        }
    }
}

// The error list never outlives the program it describes, and an error naming a task that
// is now empty leaves the editor where it is.
TEST_F(ShellTest, ErrorsOfAProgramNoLongerLoadedAreNotListed)
{
    const QString stale = QStringLiteral("Error 502, Line 1, Task 2: Empty task.\u00a7");
    const struct {
        const char *how;
        std::function<void(FrmMain &)> run;
    } cases[] = {
        {"New", [](FrmMain &w) { w.runMenuCommand("mnuFileNew"); }},
        {"Open",
         [this](FrmMain &w) {
             auto answer = AnswerFileDialog(fixture("two-tasks.obx"));
             w.runMenuCommand("mnuFileOpen");
         }},
        {"clean Debug",
         [this](FrmMain &w) {
             // Clearing tasks 2 and 3 leaves only a valid main task, so the check finds no errors
             // and the list must be rebuilt from that result.
             state.program.Tasks(2) = state.program.Tasks(3) = {};
             state.program.Tasks(1).Text = "STARTPROG\r\nBEEP\r\nENDPROG";
             w.loadEditor(state.program.Tasks(1).Text);
             w.runMenuCommand("mnuProgramDebug");
         }},
        {"clean Download",
         [this](FrmMain &w) {
             state.program.Tasks(2) = state.program.Tasks(3) = {};
             state.program.Tasks(1).Text = "STARTPROG\r\nBEEP\r\nENDPROG";
             w.loadEditor(state.program.Tasks(1).Text);
             // Prepares the port before Download runs.
             w.SetupRCX();
             w.runMenuCommand("mnuProgramDownload");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        FrmMain &window = loadWindow();
        // Task 2 has text and task 3 is empty, so the stale error no longer matches the program.
        state.program.Tasks(2) = {"Lift", "STARTPROG"};
        state.program.Tasks(3) = {"Drop", ""};
        window.ShowErrorList(stale);
        window.ShowTask(1);
        // Marked saved so New and Open go ahead without a save question.
        state.program.ProgramSaved = true;
        c.run(window);
        auto *list = window.findChild<QListWidget *>("lstErrors");
        // Whatever the command, the list must end with the single "No errors" entry, not the stale
        // one.
        ASSERT_EQ(list->count(), 1);
        EXPECT_EQ(list->item(0)->text(), "No errors");
    }

    // Showing the stale list on its own must not move the editor. CurrentTask stays 1, which the
    // panel shows as "0. Main".
    FrmMain &window = loadWindow();
    state.program.Tasks(2) = {"Lift", "STARTPROG"};
    const QString editor = window.editorText();
    window.ShowErrorList(stale);
    EXPECT_EQ(state.program.CurrentTask, 1);
    EXPECT_EQ(window.editorText(), editor);
    EXPECT_EQ(window.taskPanelText(), "Current Task: 0. Main");
}

// Text typed into a task must follow that task in the table when slots shift, and must not survive
// an Open.
TEST_F(ShellTest, TypedTextStaysWithItsTaskWhenTasksMoveOrAFileOpens)
{
    FrmMain &window = loadWindow();
    auto *editor = window.findChild<QPlainTextEdit *>("txtProgram");
    state.program.Tasks(2) = {"Two", "T2"};
    state.program.Tasks(3) = {"Three", "T3"};
    // The editor shows slot 3, so typing X at offset 0 makes its text "XT3".
    window.ShowTask(3);
    window.setCaretOffset(0);
    QTest::keyClicks(editor, "X");
    // Task 1 goes: the typed task moves down to slot 2 and the editor follows it.
    DeleteTaskOne(window);
    EXPECT_EQ(state.program.CurrentTask, 2);
    EXPECT_EQ(state.program.Tasks(2).Text, "XT3");
    QTest::keyClicks(editor, "Y");
    EXPECT_EQ(state.program.Tasks(2).Text, "XYT3");

    // Opening a file replaces every task; what was typed does not creep into it.
    state.program.ProgramSaved = true;
    QTest::keyClicks(editor, "Z");
    state.program.ProgramSaved = true;
    auto open = AnswerFileDialog(fixture("two-tasks.obx"));
    window.toolbarClick("Open");
    ASSERT_TRUE(open->answered());
    EXPECT_EQ(state.program.Tasks(2).Name, "New Task 2");
    // Slot 2 now holds the file's task, and none of the typed X, Y, Z may reach it.
    EXPECT_FALSE(state.program.Tasks(2).Text.contains("XYZ"));
    EXPECT_EQ(state.program.Tasks(1).Text, "STARTPROG\r\nGOTO;1\r\nENDPROG");
}

// Open then Save through the window, the main task shown in the editor: every byte comes
// back, and a file with LF line ends comes back with CR LF.
TEST_F(ShellTest, OpenThenSaveKeepsEveryByte)
{
    // Builds file bytes with the program file writer from a main task and a second task. Expected
    // files therefore match exactly what a save produces.
    const auto bytes = [](const QString &mainText, const QString &secondName) {
        TaskTable table;
        table.Tasks(1) = {"Main", mainText};
        table.Tasks(2) = {secondName, "BEEP\r\n"};
        return ProgramFileBytes(table, nullptr);
    };
    // The CR LF baseline; the last case expects an LF-only file to be saved back as these bytes.
    const QByteArray crLf = bytes("STARTPROG\r\nBEEP\r\nENDPROG", "Two");
    const struct {
        const char *what;
        QByteArray file;
        QByteArray saved; // empty: the file itself
    } cases[] = {
        {"CR LF throughout", crLf, {}},
        {"a non-breaking space",
         bytes(QStringLiteral("STARTPROG\r\n'a\u00a0b\r\nENDPROG"), "Two"),
         {}},
        {"a lone LF", bytes("STARTPROG\r\nBEEP\nBEEP\r\n\nENDPROG\n", "Two"), {}},
        {"the five unassigned bytes",
         bytes(QStringLiteral("STARTPROG\r\n'\u0081\u008d\u008f\u0090\u009d\r\nENDPROG"), "Two"),
         {}},
        {"an LF in a name", bytes("STARTPROG\r\nENDPROG", "Two\nLines"), {}},
        {"LF line ends only", QByteArray(crLf).replace("\r\n", "\n"), crLf},
    };
    FrmMain &window = loadWindow();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = scratch.filePath("round-trip.obx");
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.file);
        }
        // Opens directly, without a file dialog, so the only modal possible is a refused-save box.
        window.documentCommands().openFile(path);
        ASSERT_EQ(state.program.FileName, path);
        {
            // A refused save shows a box: close it so the case fails instead of hanging.
            ModalAnswer refused([](QWidget *box) { qobject_cast<QDialog *>(box)->reject(); });
            window.runMenuCommand("mnuFileSave");
            EXPECT_FALSE(refused.answered()) << refused.text().toStdString();
        }
        EXPECT_TRUE(state.program.ProgramSaved);
        // An empty saved value means the file must come back byte for byte as it was written.
        EXPECT_EQ(FileBytes(path), c.saved.isEmpty() ? c.file : c.saved);
    }
}

// Ctrl+Z right after Delete Task brings the task back: its name, place and text, and the
// main task's text as it was; the step typed before it stays undoable.
TEST_F(ShellTest, DeleteTaskCanBeUndoneInTheEditor)
{
    // Task 2 goes with task 1 deleted, so goto;2 must become GOTO;1, the line that called the
    // deleted task is marked with a leading quote, and the text is upper-cased.
    FrmMain &window = loadWindow();
    auto *editor = window.findChild<QPlainTextEdit *>("txtProgram");
    state.program.Tasks(2) = {"Lift", "ARM;U;1"};
    state.program.Tasks(3) = {"Drop", "ARM;D;1"};
    window.loadEditor("startprog\r\ngoto;1\r\ngoto;2\r\nendprog");
    window.applyNextTaskAvailability();
    window.setCaretOffset(0);
    // A quote typed at offset 0 is the undo step that must survive after the delete is undone.
    QTest::keyClicks(editor, "'");
    // Snapshot of the whole task table after the typing, compared again after the first Ctrl+Z.
    const TaskTableState typed = StateOf(state.program);
    DeleteTaskOne(window);
    EXPECT_EQ(state.program.Tasks(2).Name, "Drop");
    EXPECT_EQ(window.editorText(), "'STARTPROG\r\n'GOTO;1\r\nGOTO;1\r\nENDPROG");
    EXPECT_TRUE(window.windowTitle().startsWith("*"));

    // The first Ctrl+Z undoes the whole delete: table, lower-case text and main task shown. The
    // second removes the typed quote.
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(StateOf(state.program) == typed);
    EXPECT_EQ(window.editorText(), "'startprog\r\ngoto;1\r\ngoto;2\r\nendprog");
    EXPECT_EQ(window.taskPanelText(), "Current Task: 0. Main");
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window.editorText(), "startprog\r\ngoto;1\r\ngoto;2\r\nendprog");
    EXPECT_EQ(state.program.Tasks(3).Name, "Drop");
}

// Debug upper-cases every task as one step: one Ctrl+Z gives back every text as typed, and
// the typing before it can still be undone.
TEST_F(ShellTest, TheChecksUpperCasingIsOneUndoableStep)
{
    // Debug upper-cases the letters of every task but keeps the non-breaking space. One Ctrl+Z
    // must restore the main task and task 2 alike.
    FrmMain &window = loadWindow();
    auto *editor = window.findChild<QPlainTextEdit *>("txtProgram");
    state.program.Tasks(2) = {"Lift", "arm;u;1"};
    window.loadEditor(QStringLiteral("startprog\r\ngoto;1\r\n'a\u00a0b\r\nendprog"));
    window.setCaretOffset(0);
    QTest::keyClicks(editor, "'");
    const QString typed = window.editorText();
    window.runMenuCommand("mnuProgramDebug");
    EXPECT_EQ(window.editorText(), QStringLiteral("'STARTPROG\r\nGOTO;1\r\n'A\u00a0B\r\nENDPROG"));
    EXPECT_EQ(state.program.Tasks(2).Text, "ARM;U;1");

    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window.editorText(), typed);
    EXPECT_EQ(state.program.Tasks(1).Text, typed);
    EXPECT_EQ(state.program.Tasks(2).Text, "arm;u;1");
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window.editorText(), QStringLiteral("startprog\r\ngoto;1\r\n'a\u00a0b\r\nendprog"));
}

// An input method that resets an empty pre-edit changes no character: the program stays
// saved, and only typing marks it changed, in the title too.
TEST_F(ShellTest, AnInputMethodResetIsNoChange)
{
    // An input-method event with an empty commit string and only a cursor attribute changes no
    // character.
    FrmMain &window = loadWindow();
    auto *editor = window.findChild<QPlainTextEdit *>("txtProgram");
    ASSERT_TRUE(state.program.ProgramSaved);
    QInputMethodEvent reset(QString(), {{QInputMethodEvent::Cursor, 0, 1, QVariant()}});
    QCoreApplication::sendEvent(editor, &reset);
    EXPECT_TRUE(state.program.ProgramSaved);
    // Still no asterisk in the title; real typing must then add it and clear the saved flag.
    EXPECT_EQ(window.windowTitle(), "XIMORA2 (Quenlith 2)");
    QTest::keyClicks(editor, "B");
    EXPECT_FALSE(state.program.ProgramSaved);
    EXPECT_EQ(window.windowTitle(), "*XIMORA2 (Quenlith 2)");
}

// The Save As dialog must open with the current file name selected; it is then dismissed without
// saving.
TEST_F(ShellTest, SaveAsProposesTheCurrentName)
{
    FrmMain &window = loadWindow();
    state.program.FileName = scratch.filePath("arm.obx");
    QStringList proposed;
    auto answer = std::make_unique<ModalAnswer>([&](QWidget *modal) {
        if (auto *dialog = qobject_cast<QFileDialog *>(modal))
            proposed = dialog->selectedFiles();
        DismissModal(modal);
    });
    window.runMenuCommand("mnuFileSaveAs");
    ASSERT_TRUE(answer->answered());
    ASSERT_EQ(proposed.size(), 1);
    EXPECT_EQ(QFileInfo(proposed.first()).fileName(), "arm.obx");
}

// A folder we may not write in allows no safe save: the message says so and offers Save As.
TEST_F(ShellTest, SaveBesideAReadOnlyFolderSaysWhyAndOffersSaveAs)
{
    // Folder permissions do not bind root, so the read-only case cannot be produced.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write in any folder";
    FrmMain &window = loadWindow();
    const QString locked = scratch.filePath("locked");
    ASSERT_TRUE(QDir().mkpath(locked));
    const QString path = locked + "/arm.obx";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old content\r\n");
    }
    // The folder loses write permission while the file itself stays writable, so only a save that
    // writes into the folder can be refused.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    state.program.FileName = path;
    window.loadEditor("STARTPROG\r\nBEEP\r\nENDPROG");
    const QString elsewhere = scratch.filePath("elsewhere.obx");
    QString message;
    // The first handler records the message and clicks its default button, which goes on to Save
    // As; the second answers that dialog.
    ModalAnswer answers({[&](QWidget *modal) {
                             auto *box = qobject_cast<QMessageBox *>(modal);
                             ASSERT_NE(box, nullptr);
                             message = box->text();
                             box->defaultButton()->click();
                         },
                         ChooseFile(elsewhere)});
    window.runMenuCommand("mnuFileSave");
    // Write permission comes back before the checks, so the scratch folder can still be removed if
    // a check fails.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(answers.answered());
    EXPECT_TRUE(message.contains("is not writable")) << message.toStdString();
    EXPECT_TRUE(message.contains("Save As")) << message.toStdString();
    // The file in the locked folder keeps its old bytes; the program now lives at the new path and
    // counts as saved.
    EXPECT_EQ(FileBytes(path), "old content\r\n");
    EXPECT_EQ(state.program.FileName, elsewhere);
    EXPECT_TRUE(state.program.ProgramSaved);
}

} // namespace
