#include "shell_fixture.h"

#include "document/program_file.h"
#include "shell/document_commands.h"
#include "tools/frm_control.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace
{

// Answers a file dialog with `path`, or cancels it when `path` is empty. A window that
// accept() opens meanwhile (a question, a warning) is one the test did not expect: the
// answer dismisses it and the test fails, and the typing stops after five seconds.
ModalAnswer::Handler ChooseFile(const QString &path)
{
    return [path](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog)
            ADD_FAILURE() << "not a file dialog: " << modal->windowTitle().toStdString();
        if (!dialog || path.isEmpty()) {
            DismissModal(modal);
            return;
        }
        // The dialog fills its folder in the background and clears the name field when the
        // folder arrives: type the answer again until the dialog takes it.
        auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        const bool taken = QTest::qWaitFor(
            [&] {
                name->setText(path);
                static_cast<QDialog *>(dialog)->accept(); // QFileDialog hides accept()
                return !dialog->isVisible();
            },
            5000);
        if (!taken)
            dialog->close(); // the test's own checks fail
    };
}

std::unique_ptr<ModalAnswer> AnswerFileDialog(const QString &path)
{
    return std::make_unique<ModalAnswer>(ChooseFile(path));
}

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
        state.program.Tasks(2) = {"Extra", "BEEP"};
        window.setNextTaskEnabled(true);
        window.loadEditor("STARTPROG\r\nBEEP\r\nENDPROG");
        auto answer = AnswerMessageBox(QMessageBox::No);
        window.toolbarClick("New");
        EXPECT_EQ(answer->text(), c.question);
        EXPECT_EQ(window.editorText(), "STARTPROG\r\n\r\nENDPROG");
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

TEST_F(ShellTest, CancelInTheQuestionKeepsTheProgram)
{
    FrmMain &window = loadWindow();
    window.loadEditor("STARTPROG\r\nBEEP\r\nENDPROG");
    auto answer = AnswerMessageBox(QMessageBox::Cancel);
    window.runMenuCommand("mnuFileNew");
    EXPECT_TRUE(answer->answered());
    EXPECT_EQ(window.editorText(), "STARTPROG\r\nBEEP\r\nENDPROG");
    EXPECT_FALSE(state.program.ProgramSaved);
}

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
        ModalAnswer answers({ChooseFile(path), ClickButton(QMessageBox::Ok)});
        window.runMenuCommand("mnuFileOpen");
        ASSERT_TRUE(answers.answered());
        EXPECT_TRUE(answers.text(1).contains(path)) << answers.text(1).toStdString();
        EXPECT_TRUE(answers.text(1).contains(fault)) << answers.text(1).toStdString();
        EXPECT_TRUE(state.program.FileName.isEmpty());
        EXPECT_EQ(window.windowTitle(), "XIMORA2 (Quenlith 2)");
        EXPECT_EQ(state.program.Tasks(1).Text, "STARTPROG\r\n\r\nENDPROG\r\n");
        EXPECT_TRUE(state.program.Tasks(3).Name.isEmpty());
        EXPECT_EQ(window.editorText(), "STARTPROG\r\n\r\nENDPROG\r\n");
    }
}

TEST_F(ShellTest, CancelledOpenChangesNothing)
{
    FrmMain &window = loadWindow();
    window.setStatusText("as before");
    auto answer = AnswerFileDialog(QString());
    window.runMenuCommand("mnuFileOpen");
    EXPECT_TRUE(answer->answered());
    EXPECT_EQ(window.windowTitle(), "XIMORA2 (Quenlith 2)");
    EXPECT_EQ(window.statusText(), "as before");
}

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
    ASSERT_TRUE(ReadProgramFile(path, read, nullptr));
    EXPECT_EQ(read.Tasks(1).Text, "STARTPROG\r\nBEEP\r\nENDPROG");

    window.setWindowTitle("kept");
    window.loadEditor("STARTPROG\r\nENDPROG");
    window.runMenuCommand("mnuFileSave");
    EXPECT_EQ(window.windowTitle(), "kept");
    EXPECT_TRUE(state.program.ProgramSaved);
    ASSERT_TRUE(ReadProgramFile(path, read, nullptr));
    EXPECT_EQ(read.Tasks(1).Text, "STARTPROG\r\nENDPROG");
}

TEST_F(ShellTest, SaveAsRenamesAndCancelledSaveAsChangesNothing)
{
    FrmMain &window = loadWindow();
    state.program.FileName = scratch.filePath("first.obx");
    window.setWindowTitle("XIMORA2 - " + state.program.FileName);
    window.loadEditor("STARTPROG\r\nBEEP\r\nENDPROG");

    auto cancel = AnswerFileDialog(QString());
    window.runMenuCommand("mnuFileSaveAs");
    EXPECT_TRUE(cancel->answered());
    EXPECT_EQ(state.program.FileName, scratch.filePath("first.obx"));
    EXPECT_FALSE(state.program.ProgramSaved);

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
        {"save as a program with a file", false, "mnuFileSaveAs", programs + "/saved.obx", fixtures},
        {"new program", false, "mnuFileNew", {}, {}},
        {"save as a new program", false, "mnuFileSaveAs", {}, programs},
        {"open in the next run", true, "mnuFileOpen", {}, programs},
    };
    loadWindow();
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        if (step.newRun)
            loadWindow();
        QString startedIn;
        std::unique_ptr<ModalAnswer> answer;
        if (!step.startedIn.isEmpty()) {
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

TEST_F(ShellTest, SaveThatCannotWriteSaysWhyAndKeepsTheChanges)
{
    FrmMain &window = loadWindow();
    const QString existing = scratch.filePath("existing.obx");
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old content\r\n");
    }
    const QString cases[] = {existing + "/below-a-file.obx", existing};
    for (const QString &path : cases) {
        state.program.FileName = path;
        // A snowman has no place in the file's code page: the save is refused.
        window.loadEditor(QStringLiteral("STARTPROG\r\n'\u2603\r\nENDPROG"));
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
    const struct {
        const char *command;
        std::function<void(FrmMain &)> run;
    } commands[] = {
        {"close", [](FrmMain &w) { EXPECT_FALSE(w.close()); }},
        {"New", [](FrmMain &w) { w.runMenuCommand("mnuFileNew"); }},
        {"Open", [](FrmMain &w) { w.runMenuCommand("mnuFileOpen"); }},
        {"Record",
         [this](FrmMain &w) {
             FrmControl panel(w, state.wiring, control);
             panel.findChild<QPushButton *>("cmdRecord")->click();
             EXPECT_FALSE(panel.Recording());
         }},
    };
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
            window.show();
            state.program.FileName = save.fileName;
            window.loadEditor("STARTPROG\r\nBEEP\r\nENDPROG");
            {
                ModalAnswer answers({ClickButton(QMessageBox::Yes), save.answer});
                c.run(window);
                EXPECT_TRUE(answers.answered());
            }
            EXPECT_TRUE(window.isVisible());
            EXPECT_EQ(window.editorText(), "STARTPROG\r\nBEEP\r\nENDPROG");
            EXPECT_EQ(state.program.FileName, save.fileName);
            EXPECT_FALSE(state.program.ProgramSaved);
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
             w.SetupRCX();
             w.runMenuCommand("mnuProgramDownload");
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        FrmMain &window = loadWindow();
        state.program.Tasks(2) = {"Lift", "STARTPROG"};
        state.program.Tasks(3) = {"Drop", ""};
        window.ShowErrorList(stale);
        window.ShowTask(1);
        state.program.ProgramSaved = true;
        c.run(window);
        auto *list = window.findChild<QListWidget *>("lstErrors");
        ASSERT_EQ(list->count(), 1);
        EXPECT_EQ(list->item(0)->text(), "No errors");
    }

    FrmMain &window = loadWindow();
    state.program.Tasks(2) = {"Lift", "STARTPROG"};
    const QString editor = window.editorText();
    window.ShowErrorList(stale);
    EXPECT_EQ(state.program.CurrentTask, 1);
    EXPECT_EQ(window.editorText(), editor);
    EXPECT_EQ(window.taskPanelText(), "Current Task: 0. Main");
}

TEST_F(ShellTest, TypedTextStaysWithItsTaskWhenTasksMoveOrAFileOpens)
{
    FrmMain &window = loadWindow();
    auto *editor = window.findChild<QPlainTextEdit *>("txtProgram");
    state.program.Tasks(2) = {"Two", "T2"};
    state.program.Tasks(3) = {"Three", "T3"};
    window.ShowTask(3);
    window.setCaretOffset(0);
    QTest::keyClicks(editor, "X");
    // Task 1 goes: the typed task moves down to slot 2 and the editor follows it.
    auto answer = std::make_unique<ModalAnswer>([](QWidget *dialog) {
        dialog->findChild<QListWidget *>("lstTasks")->setCurrentRow(1);
        dialog->findChild<QPushButton *>("cmdDeleteTask")->click();
        dialog->close();
    });
    window.runMenuCommand("mnuTasksManager");
    ASSERT_TRUE(answer->answered());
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
    EXPECT_FALSE(state.program.Tasks(2).Text.contains("XYZ"));
    EXPECT_EQ(state.program.Tasks(1).Text, "STARTPROG\r\nGOTO;1\r\nENDPROG");
}

} // namespace
