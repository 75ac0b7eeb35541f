/*
 * These tests drive start-up and the main window's load and close through Startup and
 * LoadMainWindow against a scratch settings file from the fixture. They check when the first-run
 * motor dialog appears and what its OK, Cancel and close box store and lead to. They also check
 * how stored ComPort and AutoInitialize values, valid or not, set the port menu and Initialize on
 * Startup, and how a file named at start is opened once the window is up. The remaining checks
 * cover the program loaded at start and the save question on close.
 */
#include "shell_fixture.h"

#include "language/reference_text.h"
#include "platform/app_settings.h"
#include "shell/frm_ref.h"
#include "shell/program_icon.h"
#include "tools/frm_motors.h"

#include <QAction>
#include <QApplication>
#include <QFontInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

namespace
{

// Returns the numbers of the checked items among port menu entries 0 to 4.
QStringList CheckedPortItems(FrmMain &window)
{
    QStringList checked;
    for (int i = 0; i <= 4; ++i)
        if (window.action(QStringLiteral("mnuPortSelectNums_%1").arg(i))->isChecked())
            checked << QString::number(i);
    return checked;
}

TEST_F(ShellTest, FirstRunShowsMotorSettingsThenTheMainWindowAfterOk)
{
    // An empty settings file counts as a first run, so the dialog shows first and the main window
    // waits for it.
    Startup startup(state, control, settings);
    startup.start();
    ASSERT_NE(startup.firstRunDialog(), nullptr);
    EXPECT_TRUE(startup.firstRunDialog()->isVisible());
    EXPECT_EQ(startup.mainWindow(), nullptr);
    EXPECT_EQ(state.wiring.BaseMotor, "0");
    EXPECT_EQ(state.wiring.ArmMotor, "1");
    EXPECT_EQ(state.wiring.ClawMotor, "2");

    // What the dialog's OK does before it reports: store the wiring.
    state.wiring.ArmMotor = QStringLiteral("X");
    AppSettings(settings).setMotorWiring(state.wiring);
    emit startup.firstRunDialog()->okChosen();
    startup.firstRunDialog()->close();

    FrmMain *window = startup.mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // After OK, both keys are stored, yet the Start item stays unchecked on this first run.
    EXPECT_EQ(settings.ReadSetting("ComPort"), "0");
    EXPECT_EQ(settings.ReadSetting("AutoInitialize"), "True");
    EXPECT_EQ(CheckedPortItems(*window), QStringList{"0"});
    EXPECT_FALSE(window->action("mnuPortStart")->isChecked());
    // With the arm's motor set to X, the reference sheet leaves out the arm text.
    EXPECT_FALSE(window->referenceSheet()->text().contains(ReferenceArmText()));
    window->close();
}

TEST_F(ShellTest, EveryWindowCarriesTheProgramIcon)
{
    // The application icon is cleared first, so the checks show that Startup sets it. A message
    // box created afterwards picks it up.
    QApplication::setWindowIcon(QIcon());
    Startup startup(state, control, settings);
    startup.start();
    const QImage icon = ProgramIcon().pixmap(32, 32).toImage();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(startup.firstRunDialog()->windowIcon().pixmap(32, 32).toImage(), icon);
    QMessageBox box;
    EXPECT_EQ(box.windowIcon().pixmap(32, 32).toImage(), icon);
    emit startup.firstRunDialog()->cancelChosen();
    startup.firstRunDialog()->close();
    ASSERT_NE(startup.mainWindow(), nullptr);
    EXPECT_EQ(startup.mainWindow()->windowIcon().pixmap(32, 32).toImage(), icon);
    startup.mainWindow()->close();
}

TEST_F(ShellTest, FirstRunCancelledStoresNoMotorKeys)
{
    Startup startup(state, control, settings);
    startup.start();
    emit startup.firstRunDialog()->cancelChosen();
    startup.firstRunDialog()->close();
    ASSERT_NE(startup.mainWindow(), nullptr);
    // Reading with a default of absent tells a missing key apart from an empty one.
    for (const char *key : {"BaseMotor", "BaseInv", "ArmMotor", "ArmInv", "ClawMotor", "ClawInv"})
        EXPECT_EQ(settings.ReadSetting(QLatin1String(key), "absent"), "absent") << key;
    // Cancel leaves the reference sheet built from the default wiring.
    EXPECT_EQ(startup.mainWindow()->referenceSheet()->text(), BuildReferenceText(MotorWiring{}));
    startup.mainWindow()->close();
}

TEST_F(ShellTest, FirstRunCloseBoxEndsTheProgram)
{
    Startup startup(state, control, settings);
    // Closing the dialog without OK or Cancel must emit finished within 2 s and leave no main
    // window.
    QSignalSpy finished(&startup, &Startup::finished);
    startup.start();
    startup.firstRunDialog()->close();
    EXPECT_TRUE(finished.wait(2000));
    EXPECT_EQ(startup.mainWindow(), nullptr);
}

TEST_F(ShellTest, SecondStartGoesStraightToTheMainWindowAndInitializes)
{
    // With ComPort stored, start-up skips the dialog, and AutoInitialize True shows as a checked
    // Start item.
    settings.WriteSetting("ComPort", "0");
    settings.WriteSetting("AutoInitialize", "True");
    Startup startup(state, control, settings);
    startup.start();
    EXPECT_EQ(startup.firstRunDialog(), nullptr);
    ASSERT_NE(startup.mainWindow(), nullptr);
    EXPECT_TRUE(startup.mainWindow()->action("mnuPortStart")->isChecked());
    startup.mainWindow()->close();
}

// `ximora2 FILE.obx`: the file opens once the main window is up, also after the first run's
// motor settings; a file Open refuses gets Open's message and the start-up program stays.
TEST_F(ShellTest, AFileGivenAtStartOpensOnceTheWindowIsUp)
{
    const QString good = fixture("two-tasks.obx");
    const QString missing = scratch.filePath("missing.obx");
    for (const bool firstRun : {false, true}) {
        // Each round gets a fresh state and its own settings file, so the first-run round truly
        // lacks ComPort.
        AppState fresh;
        SettingsStore store(scratch.filePath(QStringLiteral("start-%1.ini").arg(firstRun)));
        if (!firstRun)
            store.WriteSetting("ComPort", "0");
        Startup startup(fresh, control, store);
        // The file is named before start and opened only once the main window is up.
        startup.openAfterStart(good);
        startup.start();
        if (firstRun) {
            EXPECT_EQ(startup.mainWindow(), nullptr);
            emit startup.firstRunDialog()->okChosen();
            startup.firstRunDialog()->close();
        }
        FrmMain *window = startup.mainWindow();
        ASSERT_NE(window, nullptr);
        // Opening happens after start returns, so the test waits up to 5 s for the file name to be
        // set.
        ASSERT_TRUE(QTest::qWaitFor([&] { return fresh.program.FileName == good; }, 5000));
        EXPECT_EQ(window->windowTitle(), "XIMORA2 - " + good);
        EXPECT_EQ(fresh.program.Tasks(2).Name, "New Task 2");
        EXPECT_EQ(window->editorText(), "STARTPROG\r\nGOTO;1\r\nENDPROG");
        EXPECT_TRUE(fresh.program.ProgramSaved);
        window->close();
    }

    settings.WriteSetting("ComPort", "0");
    Startup startup(state, control, settings);
    startup.openAfterStart(missing);
    // The answer is prepared before start so the box is answered as soon as it opens.
    auto answer = AnswerMessageBox(QMessageBox::Ok);
    startup.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer->answered(); }, 5000));
    EXPECT_TRUE(answer->text().startsWith("Cannot open \"" + missing + "\""))
        << answer->text().toStdString();
    EXPECT_TRUE(state.program.FileName.isEmpty());
    EXPECT_EQ(startup.mainWindow()->editorText(), "STARTPROG\r\n\r\nENDPROG\r\n");
    EXPECT_EQ(startup.mainWindow()->windowTitle(), "XIMORA2 (Quenlith 2)");
    startup.mainWindow()->close();
}

struct PortCase {
    const char *comPort;
    QStringList checked;
    int portNumber;
    bool autoPort;
};

TEST_F(ShellTest, LoadRestoresThePortSelection)
{
    // A valid 3 is kept as is. 0, out-of-range 7, -1 and a non-number all end with item 0 checked,
    // port 1 in use and AutoPort set.
    const PortCase cases[] = {{"3", {"3"}, 3, false},
                              {"0", {"0"}, 1, true},
                              {"7", {"0"}, 1, true},
                              {"-1", {"0"}, 1, true},
                              {"!!!", {"0"}, 1, true}};
    for (const PortCase &c : cases) {
        FrmMain &window = loadWindow({{"ComPort", c.comPort}, {"AutoInitialize", "False"}});
        EXPECT_EQ(CheckedPortItems(window), c.checked) << c.comPort;
        EXPECT_EQ(control.serialPortNumber(), c.portNumber) << c.comPort;
        EXPECT_EQ(state.AutoPort, c.autoPort) << c.comPort;
    }
    // The last case stored "!!!", and the load wrote 0 back in its place.
    EXPECT_EQ(settings.ReadSetting("ComPort"), "0"); // the absent marker was repaired
}

struct AutoInitializeCase {
    const char *stored; // nullptr: absent
    bool checked;
    bool initialized;
    const char *storedAfter;
};

TEST_F(ShellTest, LoadFollowsInitializeOnStartup)
{
    // Only "True" checks the item and initializes. A missing or unknown value counts as off but is
    // stored back as True, while "False" stays.
    const AutoInitializeCase cases[] = {{"True", true, true, "True"},
                                        {"False", false, false, "False"},
                                        {nullptr, false, false, "True"},
                                        {"maybe", false, false, "True"}};
    for (const AutoInitializeCase &c : cases) {
        // Three cases share the file name auto-0.ini, so each file is removed after its case.
        SettingsStore store(scratch.filePath(QStringLiteral("auto-%1.ini").arg(c.checked)));
        store.WriteSetting("ComPort", "2");
        if (c.stored)
            store.WriteSetting("AutoInitialize", c.stored);
        FrmMain window(state, control, store);
        QSignalSpy initialize(window.action("mnuPortInitialize"), &QAction::triggered);
        LoadMainWindow(window, state, control, store);
        EXPECT_EQ(window.action("mnuPortStart")->isChecked(), c.checked) << c.stored;
        // Initialize waits for the window to be up, and the steps after it for Initialize.
        EXPECT_EQ(initialize.count(), 0) << "before the window is up";
        bool up = false;
        window.runWhenShown([&] { up = true; });
        window.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return up; }, 5000));
        EXPECT_EQ(initialize.count(), c.initialized ? 1 : 0) << c.stored;
        window.hide();
        EXPECT_EQ(store.ReadSetting("AutoInitialize"), c.storedAfter);
        QFile::remove(store.path());
    }
}

TEST_F(ShellTest, LoadPutsTheStartupProgramInTheEditor)
{
    FrmMain &window = loadWindow();
    EXPECT_EQ(window.editorText(), "STARTPROG\r\n\r\nENDPROG\r\n");
    EXPECT_EQ(state.program.Tasks(1).Name, "Main");
    EXPECT_EQ(window.caretOffset(), 11);
    EXPECT_TRUE(state.program.ProgramSaved);
    EXPECT_EQ(window.windowTitle(), "XIMORA2 (Quenlith 2)");
    EXPECT_EQ(window.taskPanelText(), "Current Task: 0. Main");
    EXPECT_EQ(window.statusText(), "Port not open");
    EXPECT_EQ(window.cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(window.downloadTimer()->isActive());
    EXPECT_EQ(window.downloadTimer()->interval(), 1000);
    const QFontInfo font(window.findChild<QPlainTextEdit *>("txtProgram")->font());
    EXPECT_TRUE(font.fixedPitch()) << font.family().toStdString();
}

TEST_F(ShellTest, ClosingAnUnchangedProgramEndsWithoutAQuestion)
{
    FrmMain &window = loadWindow();
    QSignalSpy ended(&window, &FrmMain::programEnded);
    window.show();
    EXPECT_TRUE(window.close());
    EXPECT_EQ(ended.count(), 1);
}

TEST_F(ShellTest, ClosingWithChangesAsks)
{
    struct Case {
        QMessageBox::StandardButton answer;
        bool closes;
        bool written;
    };
    const Case cases[] = {{QMessageBox::Cancel, false, false},
                          {QMessageBox::No, true, false},
                          {QMessageBox::Yes, true, true}};
    for (const Case &c : cases) {
        FrmMain &window = loadWindow();
        // Each answer gets its own file, so the exists check sees only the save made in that case.
        const QString path = scratch.filePath(QStringLiteral("close-%1.obx").arg(int(c.answer)));
        state.program.FileName = path;
        // Text that differs from the start-up program makes the window ask on close.
        window.loadEditor("STARTPROG\r\nBEEP\r\nENDPROG");
        QSignalSpy ended(&window, &FrmMain::programEnded);
        window.show();
        auto answer = AnswerMessageBox(c.answer);
        EXPECT_EQ(window.close(), c.closes);
        EXPECT_TRUE(answer->answered());
        EXPECT_EQ(answer->text(), "Do you want to save changes to " + path + "?");
        EXPECT_EQ(ended.count(), c.closes ? 1 : 0);
        EXPECT_EQ(window.isVisible(), !c.closes);
        EXPECT_EQ(QFile::exists(path), c.written);
        // After Cancel the window is still visible, so it is hidden before the next case.
        window.hide();
    }
}

} // namespace
