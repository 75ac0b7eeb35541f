/*
 * Drives the main window's port and program menu commands against a scripted recording control and
 * checks the status texts, the enabled commands and the log of control calls each command leaves.
 * The fixture builds a fresh window per load() on a settings file in a scratch folder, while one
 * ScriptedControl and one AppState stay across loads, so scripted answers and state carry over
 * unless a test sets them again. ScriptedControl answers per port and runs the hooks a test
 * installs while communication opens, a version is queried or a task begins. Those hooks are how a
 * test fires commands or reads the window in the middle of another command that waits on the link.
 */
#include "modal_answer.h"
#include "platform/settings_store.h"
#include "rcx/call_log_control.h"
#include "shell/app_state.h"
#include "shell/frm_main.h"
#include "shell/port_commands.h"
#include "shell/startup.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

namespace
{

// Version text that the tests expect to be reported as an RCX with firmware.
const QString kFirmware = "ROM 03.01 / FW 03.09";
// Version text that the tests expect to be reported as "no firmware", as FixedPortInitialize
// shows.
const QString kNoFirmware = "ROM 03.01 / FW 00.00";

// The recording control with answers per port: whether communication opens and which
// version text the RCX gives. It notes the status text each time communication opens, so
// a test sees the texts an automatic search passes through.
class ScriptedControl : public CallLogControl
{
  public:
    // Open result per port; a port not listed gets whatever the base control returns.
    QHash<int, bool> opens;
    // Version text per port; a port not listed gets the base control's text.
    QHash<int, QString> versions;
    // Set by load() to read the window's status text; when empty, nothing is noted at open.
    std::function<QString()> statusNow;
    // One entry per open, taken after the base open has run. Each entry is the text left by the
    // port before, so entry 1 holds COM1's result.
    QStringList statusAtOpen;
    // Every port opened, in order, including ports whose open is scripted to fail.
    QList<int> openedPorts;
    QHash<int, bool> towers; // tower working per port; unlisted: as set for all
    QSet<int> virtualPorts;  // ports that lead to the built-in virtual RCX
    QSet<int> passedOver;    // ports Automatic may not open (default serial devices)
    // Answer for portHeldElsewhere on every port.
    bool heldElsewhere = false;
    // Counts switchOnBuiltInVirtual calls, so a test can tell whether the On command reached the
    // control.
    int onPresses = 0;
    // Runs while a version query waits, as window events do during the real control's wait.
    std::function<void()> duringQuery;
    // Runs while communication opens, and while a download's translation begins a task.
    std::function<void()> duringOpen;
    // Runs before the base beginTask is called, once for each task the download begins.
    std::function<void()> duringCompile;

    // The hook runs before the base open, so a command it fires sees the port about to be opened.
    // The status is noted after the base open, and the scripted result then overrides the base
    // result for listed ports only.
    bool openCommunication() override
    {
        if (duringOpen)
            duringOpen();
        const bool base = CallLogControl::openCommunication();
        if (statusNow)
            statusAtOpen << statusNow();
        openedPorts << serialPortNumber();
        return opens.value(serialPortNumber(), base);
    }
    // A tower counts as working unless the port is listed in towers; only listed ports override
    // the base answer.
    bool towerWorking() override
    {
        const bool base = CallLogControl::towerWorking();
        return towers.value(serialPortNumber(), base);
    }
    bool isBuiltInVirtual(int port) const override { return virtualPorts.contains(port); }
    // Only ports in passedOver are refused, so an empty set lets Automatic try every port.
    bool automaticMayTry(int port) const override { return !passedOver.contains(port); }
    bool portHeldElsewhere() const override { return heldElsewhere; }
    // The press is counted whatever the port, but it succeeds only on a port listed in
    // virtualPorts.
    bool switchOnBuiltInVirtual() override
    {
        ++onPresses;
        return isBuiltInVirtual(serialPortNumber());
    }
    // The hook runs first, while the calling command is still waiting on the link. Commands a test
    // fires from it are therefore nested inside the one that asked for the version.
    QString versionText() override
    {
        if (duringQuery)
            duringQuery();
        const QString base = CallLogControl::versionText();
        return versions.value(serialPortNumber(), base);
    }
    // The hook runs before the base call is logged, so a hook that reads the call log does not yet
    // see this task.
    void beginTask(int task) override
    {
        if (duringCompile)
            duringCompile();
        CallLogControl::beginTask(task);
    }
};

// The eight menu commands that talk to the link; LinkCommandsAreHeldWhileTheLinkIsBusy runs each
// one and expects none of them to log a call.
const char *const kLinkCommands[] = {
    "mnuPortInitialize",  "mnuPortTest",           "mnuPortClose",    "mnuPortDownloadFirmware",
    "mnuProgramDownload", "mnuProgramDownloadRun", "mnuProgramStart", "mnuProgramStop"};

// Members are built in declaration order: scratch exists before settings takes a file path in it,
// and window, declared last, is destroyed before the objects passed to its constructor.
class PortCommandsTest : public ::testing::Test
{
  protected:
    PortCommandsTest() : settings(scratch.filePath("settings.ini")) {}

    // "0" picks Automatic, and "1" to "4" pick a fixed COM port. AutoInitialize is forced off so
    // that loading starts no search. Assigning to window destroys the window of any earlier load
    // in the same test. The log is cleared last, so calls made while loading never appear in a
    // test's expectations.
    void load(const QString &comPort = "0")
    {
        settings.WriteSetting("ComPort", comPort);
        settings.WriteSetting("AutoInitialize", "False");
        window = std::make_unique<FrmMain>(state, control, settings);
        LoadMainWindow(*window, state, control, settings);
        // Captures this rather than the window, so it always reads the current window after a
        // later load.
        control.statusNow = [this] { return window->statusText(); };
        control.clear();
    }

    // Goes through the window's menu-command dispatch, so a command held while the link is busy is
    // held here as well.
    void run(const QString &menuItem) { window->runMenuCommand(menuItem); }

    // Enabled: Initialize, Test, Download, Start Program, Direct Control.
    QString portState() const
    {
        // One character per action, in the order listed: '1' if the action is enabled, '0' if not.
        QString bits;
        for (const char *name : {"mnuPortInitialize", "mnuPortTest", "mnuProgramDownload",
                                 "mnuProgramStart", "mnuToolsControl"})
            bits += window->action(name)->isEnabled() ? '1' : '0';
        return bits;
    }
    // Only Initialize is enabled: no link is open.
    static constexpr const char *kNoRcx = "10000";
    // Test, Start Program and Direct Control are enabled, while Initialize and Download are not:
    // the RCX answered but has no firmware.
    static constexpr const char *kNoFirm = "01011";
    // Every listed command except Initialize is enabled.
    static constexpr const char *kRcx = "01111";

    // The hourglass counts as the wait cursor; a command that leaves it on has not finished its
    // own work.
    bool busy() const { return window->cursor().shape() == Qt::WaitCursor; }

    // Sets the text both in the program's first task and in the editor, so whichever one a
    // download reads holds the same program.
    void setMainTask(const QString &text)
    {
        state.program.Tasks(1).Text = text;
        window->loadEditor(text);
    }

    // Downloads firmware0309.lgo (empty) from the scratch folder, answering the file dialog.
    void startFirmwareDownload(QString *title = nullptr, QString *startedIn = nullptr)
    {
        // The image is written empty; the tests only check the path handed to the control, never
        // the contents.
        QFile image(scratch.filePath("firm0309.lgo"));
        // ASSERT in a void helper only returns from the helper, so a test goes on after a failure
        // here.
        ASSERT_TRUE(image.open(QIODevice::WriteOnly));
        image.close();
        // Registers the answer before the command runs, because the dialog is modal and the
        // command blocks until it closes.
        AnswerNextModal([this, title, startedIn](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            ASSERT_NE(dialog, nullptr);
            if (title)
                *title = dialog->windowTitle();
            // Read before setDirectory below, so it records the folder the program chose to open
            // in.
            if (startedIn)
                *startedIn = dialog->directory().absolutePath();
            dialog->setDirectory(scratch.path());
            // The dialog's list fills asynchronously after a directory change. Waiting up to 5 s
            // for a row keeps the name typed next from being resolved against an empty list; the
            // result of the wait is not checked.
            auto *list = dialog->findChild<QListView *>("listView");
            (void)QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) > 0; },
                                  5000);
            // Typed without the .lgo suffix; FirmwareDownloadUnlocksWhenDone expects the control
            // to receive the full path with it.
            dialog->findChild<QLineEdit *>("fileNameEdit")->setText("firm0309");
            // Called through QDialog, whose accept is public; virtual dispatch still runs the file
            // dialog's own accept.
            static_cast<QDialog *>(dialog)->accept();
        });
        run("mnuPortDownloadFirmware");
    }

    QTemporaryDir scratch;
    SettingsStore settings;
    AppState state;
    ScriptedControl control;
    std::unique_ptr<FrmMain> window;
};

// COM1 fails to open, COM2 opens but gives no version, and COM3 gives a firmware version. Each
// port logs "1 n" then "22"; only the ports that opened also log "5", so COM1 has no "5".
TEST_F(PortCommandsTest, AutomaticSearchFindsTheRcxOnCom3)
{
    load("0");
    control.opens = {{1, false}};
    control.versions = {{2, ""}, {3, kFirmware}};
    run("mnuPortInitialize");
    // The search stops at the first port with an RCX, so COM4 never appears.
    EXPECT_EQ(control.calls(), QStringList({"1 1", "22", "1 2", "22", "5", "1 3", "22", "5"}));
    // Entry 0 is the text shown before COM1 was tried and is skipped. The next two are each left
    // by the port before the one being opened.
    EXPECT_EQ(control.statusAtOpen.mid(1), QStringList({"Error: Can't open port (COM1)",
                                                        "Port not open (RCX not found) (COM2)"}));
    EXPECT_EQ(window->statusText(), "Port initialized (COM3) with firmware");
    EXPECT_EQ(control.serialPortNumber(), 3);
    EXPECT_EQ(portState(), kRcx);
    EXPECT_FALSE(busy());
}

// At start-up the window shows first, saying that it searches; the search (which may wait
// seconds on each port) starts once the window is on the screen.
TEST_F(PortCommandsTest, StartUpSearchRunsOnceTheWindowIsUp)
{
    // Written directly, since load() would force AutoInitialize off and build the window itself.
    settings.WriteSetting("ComPort", "0");
    settings.WriteSetting("AutoInitialize", "True");
    control.versions = {{2, kFirmware}};
    Startup startup(state, control, settings);
    bool upAtOpen = false;
    // Records at each open whether the window was already visible and exposed, proving the search
    // did not run before the window was on screen.
    control.statusNow = [&] {
        FrmMain *shown = startup.mainWindow();
        upAtOpen = upAtOpen || (shown->isVisible() && shown->windowHandle()->isExposed());
        return shown->statusText();
    };
    startup.start();
    FrmMain *shown = startup.mainWindow();
    ASSERT_NE(shown, nullptr);
    // Right after start() returns, no "22" is logged yet: the search waits for the event loop.
    EXPECT_FALSE(control.calls().contains("22")) << "the link waits for the window";
    EXPECT_EQ(shown->statusText(), "Searching for the RCX (COM1 to COM4)...");
    // Spins the event loop until the deferred search reaches COM2, the first port scripted with
    // firmware.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return shown->statusText() == "Port initialized (COM2) with firmware"; }, 5000));
    EXPECT_TRUE(upAtOpen);
    EXPECT_EQ(control.statusAtOpen.value(0), "Searching for the RCX (COM1 to COM4)...");
    // Closed here because Startup owns this window, not the fixture.
    shown->close();
}

TEST_F(PortCommandsTest, AutomaticSearchWithNoRcxAnywhere)
{
    load("0");
    control.versions = {{1, ""}, {2, ""}, {3, ""}, {4, ""}};
    // Starts from a state with an RCX, so the test shows a failed search falls back to the no-RCX
    // state.
    window->SetupRCX();
    run("mnuPortInitialize");
    // The text names COM4, the last port tried.
    EXPECT_EQ(window->statusText(), "Error: Can't find port and/or RCX (COM4)");
    EXPECT_EQ(portState(), kNoRcx);
    // "85" is the entry Close logs (see CloseClosesCommunication); a failed search must not log
    // it.
    EXPECT_FALSE(control.calls().contains("85"));
}

// A default serial device may be any board (one that resets when its port opens): the
// search leaves it closed and says how to try it; choosing its port opens it as before.
TEST_F(PortCommandsTest, AutomaticLeavesDefaultSerialDevicesClosed)
{
    load("0");
    // COM2 and COM3 stand for default serial devices that Automatic must skip.
    control.passedOver = {2, 3};
    control.versions = {{1, ""}, {4, ""}};
    run("mnuPortInitialize");
    // Only ports 1 and 4 were opened, so the passed-over ports stayed closed.
    EXPECT_EQ(control.openedPorts, QList<int>({1, 4}));
    EXPECT_EQ(window->statusText(),
              "Error: Can't find port and/or RCX (COM4) - not searched: COM2, COM3 (a serial "
              "port is tried once chosen under Port > Select Com Port)");
    EXPECT_EQ(portState(), kNoRcx);
    // Choosing the port by hand lifts the restriction: passedOver only limits Automatic.
    run("mnuPortSelectNums_3");
    control.setVersionText(kFirmware);
    run("mnuPortInitialize");
    EXPECT_EQ(control.openedPorts.last(), 3);
    EXPECT_EQ(window->statusText(), "Port initialized (COM3) with firmware");
}

// Another program holds the tower: the text says so, whichever way the port was chosen.
TEST_F(PortCommandsTest, ATowerHeldByAnotherProgramIsNamedSo)
{
    // The fixed port "2" comes first, then Automatic, on one control; the held flag and open
    // result are set again after each load.
    for (const char *comPort : {"2", "0"}) {
        SCOPED_TRACE(comPort);
        load(QLatin1String(comPort));
        control.heldElsewhere = true;
        control.setOpenResult(false);
        // Cleared so that index 1 refers to this iteration's search.
        control.statusAtOpen.clear();
        run("mnuPortInitialize");
        // A fixed port's final text is its own. The automatic search goes on to COM4, so COM1's
        // text is read from the entry noted when COM2 opened.
        if (QLatin1String(comPort) == QLatin1String("2"))
            EXPECT_EQ(window->statusText(), "Port in use by another program (COM2)");
        else
            EXPECT_EQ(control.statusAtOpen.value(1), "Port in use by another program (COM1)");
        EXPECT_EQ(portState(), kNoRcx);
    }
}

// Runs on fixed COM2 after SetupRCX; each case makes one more step succeed than the one before.
TEST_F(PortCommandsTest, FixedPortInitialize)
{
    const struct {
        bool opens;
        QString version;
        QString status;
        const char *state;
    } cases[] = {
        {false, kFirmware, "Error: Can't open port (COM2)", kNoRcx},
        {true, "", "Port not open (RCX not found) (COM2)", kRcx}, // states kept
        {true, kNoFirmware, "Port initialized (COM2) but no firmware", kNoFirm},
        {true, kFirmware, "Port initialized (COM2) with firmware", kRcx},
    };
    // load() makes a new window each time, but the control's open result and version carry over,
    // so both are set in every case.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        load("2");
        window->SetupRCX();
        control.setOpenResult(c.opens);
        control.setVersionText(c.version);
        run("mnuPortInitialize");
        EXPECT_EQ(window->statusText(), c.status);
        EXPECT_EQ(portState(), c.state);
        EXPECT_FALSE(control.calls().contains("85"));
        // A fixed port is never swapped for COM1, so the search's "1 1" entry never appears.
        EXPECT_FALSE(control.calls().contains("1 1"));
    }
}

// Each case fails at one later stage: tower connection, tower function, RCX, then firmware. The
// text names the first stage that fails.
TEST_F(PortCommandsTest, TestReportsTheFirstFailureAndClosesThePort)
{
    const struct {
        bool connected, working, found;
        QString version;
        QString status;
        const char *state;
        bool failed;
    } cases[] = {
        {false, true, true, kFirmware, "Error: Tower not connected correctly (COM1)", kNoRcx, true},
        {true, false, true, kFirmware, "Error: Tower not functioning correctly (COM1)", kNoRcx,
         true},
        {true, true, false, kFirmware, "Error: No RCX found (COM1)", kNoRcx, true},
        {true, true, true, kNoFirmware, "Port initialized (COM1) and ready but no firmware",
         kNoFirm, true},
        {true, true, true, kFirmware, "Port initialized (COM1) and ready with firmware", kRcx,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        load("1");
        window->SetupRCX();
        // Reset before each case, because AppState lives across loads.
        state.PortTestFailed = false;
        control.setTowerConnected(c.connected);
        control.setTowerWorking(c.working);
        control.setRcxFound(c.found);
        control.setVersionText(c.version);
        run("mnuPortTest");
        EXPECT_EQ(window->statusText(), c.status);
        EXPECT_EQ(portState(), c.state);
        // A missing firmware still counts as a failed test, although the port stays open.
        EXPECT_EQ(state.PortTestFailed, c.failed);
        // The port is closed ("85" logged) exactly when the case ends in the no-RCX state.
        EXPECT_EQ(control.calls().contains("85"), QString(c.state) == kNoRcx);
    }
}

TEST_F(PortCommandsTest, CloseClosesCommunication)
{
    load();
    window->SetupRCX();
    run("mnuPortClose");
    EXPECT_EQ(control.calls(), QStringList{"85"});
    EXPECT_EQ(window->statusText(), "Port not open");
    EXPECT_EQ(portState(), kNoRcx);
}

// Index 0 is Automatic: it sets AutoPort and points the control at COM1. Indexes 2 and 4 name
// their own port.
TEST_F(PortCommandsTest, SelectingAPortChecksItAndStoresIt)
{
    load("0");
    const struct {
        int index;
        bool autoPort;
        int number;
    } cases[] = {{2, false, 2}, {4, false, 4}, {0, true, 1}};
    for (const auto &c : cases) {
        control.clear();
        run(QString("mnuPortSelectNums_%1").arg(c.index));
        // The five port items behave as a single choice: only the one selected is checked.
        for (int i = 0; i <= 4; ++i)
            EXPECT_EQ(window->action(QString("mnuPortSelectNums_%1").arg(i))->isChecked(),
                      i == c.index);
        EXPECT_EQ(settings.ReadSetting("ComPort"), QString::number(c.index));
        EXPECT_EQ(state.AutoPort, c.autoPort);
        EXPECT_EQ(control.serialPortNumber(), c.number);
        // Each selection logs exactly one "1 n" for the port it sets.
        EXPECT_EQ(control.calls(), QStringList{QString("1 %1").arg(c.number)});
    }
}

// load() wrote "False", so three toggles give True, False, True; each is stored and mirrored by
// the check mark.
TEST_F(PortCommandsTest, InitializeOnStartupTogglesAndStores)
{
    load();
    QAction *start = window->action("mnuPortStart");
    for (const char *expected : {"True", "False", "True"}) {
        run("mnuPortStart");
        EXPECT_EQ(settings.ReadSetting("AutoInitialize"), expected);
        EXPECT_EQ(start->isChecked(), QString(expected) == "True");
    }
}

// An empty unlock result counts as success; any other text yields the "(Unlock)" failure text.
TEST_F(PortCommandsTest, FirmwareDownloadUnlocksWhenDone)
{
    const struct {
        QString unlock;
        QString status;
    } cases[] = {{"", "Port initialized (COM1): downloaded firmware successfully"},
                 {"Unlock failed", "Error: Firmware download failed (Unlock) (COM1)"}};
    // The dialog starts in the user's home, the next time (in a new window) where the last
    // firmware was chosen.
    QString folder = QDir::homePath();
    // Each iteration loads a new window, so the second checks that the folder chosen last carries
    // over to a new window.
    for (const auto &c : cases) {
        load("1");
        window->SetupNoFirm();
        control.setUnlockResult(c.unlock);
        QString title, startedIn;
        startFirmwareDownload(&title, &startedIn);
        EXPECT_EQ(title, "Open Firmware Program");
        EXPECT_EQ(startedIn, folder);
        // From the second iteration on, the dialog is expected to open in the scratch folder
        // chosen the first time.
        folder = QDir(scratch.path()).absolutePath();
        const QString path = QDir(scratch.path()).absoluteFilePath("firm0309.lgo");
        // Choosing the file logs only "31" with the absolute path; typing "firm0309" in the dialog
        // yields the .lgo name.
        EXPECT_EQ(control.calls(), QStringList{"31 " + path});
        EXPECT_EQ(state.DownloadKind, "Firm");
        EXPECT_EQ(window->statusText(), "Downloading firmware...");
        EXPECT_TRUE(busy());

        // 9000 ms would read as 9 seconds for a program; for firmware the text must not change.
        control.emitDownloadTime(9000); // a firmware download shows no countdown
        EXPECT_EQ(window->statusText(), "Downloading firmware...");
        // Completion logs a "73" entry with fixed text, and that is the last call. The firmware
        // state then follows because the RCX was left without firmware.
        control.emitDownloadDone();
        EXPECT_EQ(control.calls().last(), "73 Do you byte, when I knock?");
        EXPECT_EQ(window->statusText(), c.status);
        EXPECT_EQ(state.DownloadKind, "");
        EXPECT_FALSE(busy());
        EXPECT_EQ(portState(), kNoFirm);
    }
}

TEST_F(PortCommandsTest, CancelledFirmwareDialogChangesNothing)
{
    load("1");
    // Rejecting the dialog must leave the log empty and no download kind behind.
    AnswerNextModal([](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });
    run("mnuPortDownloadFirmware");
    EXPECT_TRUE(control.calls().isEmpty());
    EXPECT_EQ(state.DownloadKind, "");
    EXPECT_EQ(window->statusText(), "Port not open");
    EXPECT_FALSE(busy());
}

// Seconds are rounded half to even: 2500 ms gives 2, 3500 ms gives 4 and 499 ms gives 0. One
// second is written in the singular.
TEST_F(PortCommandsTest, CountdownRoundsHalvesToEvenAndGoesBelowZero)
{
    const struct {
        qint32 milliseconds;
        int seconds;
        const char *text;
    } cases[] = {{2500, 2, "2 seconds"}, {3500, 4, "4 seconds"}, {12000, 12, "12 seconds"},
                 {499, 0, "0 seconds"}, {1200, 1, "1 second"}};
    for (const auto &c : cases) {
        load();
        // Set by hand, so the time signal is taken as a program download's without running one.
        state.DownloadKind = "Prog";
        control.emitDownloadTime(c.milliseconds);
        EXPECT_EQ(window->statusText(), QString("Downloading program...%1 remaining").arg(c.text));
        EXPECT_TRUE(window->downloadTimer()->isActive());
        // Emits the timer's timeout signal directly, seconds + 1 times. The countdown drops one
        // per tick, so it always ends at -1: 2500 ms shows 2, then 1, 0, -1.
        for (int tick = 1; tick <= c.seconds + 1; ++tick)
            QMetaObject::invokeMethod(window->downloadTimer(), "timeout");
        EXPECT_EQ(window->statusText(), "Downloading program...-1 seconds remaining");
        // The error ends the download: no countdown overwrites it.
        control.emitError(7, "Tower gone");
        EXPECT_EQ(window->statusText(), "Error #7: Tower gone");
        EXPECT_FALSE(window->downloadTimer()->isActive());
        EXPECT_EQ(state.DownloadKind, "");
    }
}

// The control tells the time of the tasks translated so far while later ones are still
// being translated: "Compiling line..." stays until all are, then the countdown starts.
TEST_F(PortCommandsTest, CountdownStartsWhenTheTranslationEnds)
{
    load();
    control.setVersionText(kFirmware);
    // A second task, so translation begins twice; the hook acts on the second begin.
    state.program.Tasks(2) = {"Lift", "BEEP\r\nBEEP"};
    setMainTask("STARTPROG\r\nGOTO;1\r\nENDPROG");
    int begun = 0;
    QString statusMeanwhile;
    bool countingMeanwhile = true;
    // Acts only on the second begin. It emits the first task's time and processes events, as the
    // real control would while translation goes on. It then reads the status and the timer before
    // the last task is translated.
    control.duringCompile = [&] {
        if (++begun != 2)
            return;
        control.emitDownloadTime(1200); // the main task's time, told as the next one begins
        QCoreApplication::processEvents();
        statusMeanwhile = window->statusText();
        countingMeanwhile = window->downloadTimer()->isActive();
    };
    run("mnuProgramDownload");
    // Cleared so that later commands in this test do not run the hook.
    control.duringCompile = nullptr;
    EXPECT_EQ(begun, 2);
    EXPECT_FALSE(statusMeanwhile.contains("remaining")) << statusMeanwhile.toStdString();
    EXPECT_FALSE(countingMeanwhile);
    EXPECT_EQ(window->statusText(), "Downloading program...1 second remaining");
    EXPECT_TRUE(window->downloadTimer()->isActive());
    control.emitDownloadDone();
    EXPECT_FALSE(window->downloadTimer()->isActive());
}

// "ARM;Q" makes the check fail. The program is stopped before any control call, and the errors go
// to the list.
TEST_F(PortCommandsTest, DownloadOfAProgramWithErrorsSendsNothing)
{
    load();
    window->SetupRCX();
    state.RunAfterDownload = false;
    setMainTask("STARTPROG\r\nARM;Q\r\nENDPROG");
    run("mnuProgramDownloadRun");
    EXPECT_TRUE(control.calls().isEmpty());
    EXPECT_EQ(window->statusText(), "Done checking! (COM1)");
    EXPECT_GT(window->findChild<QListWidget *>("lstErrors")->count(), 0);
    // Set false first, so the test shows Download and Run left no flag after being stopped by the
    // check.
    EXPECT_FALSE(state.RunAfterDownload); // a later plain Download must not start the program
    EXPECT_FALSE(busy());
}

TEST_F(PortCommandsTest, DownloadStopsWhenTheRcxHasNoFirmware)
{
    load();
    control.setVersionText(kNoFirmware);
    setMainTask("STARTPROG\r\nBEEP\r\nENDPROG");
    run("mnuProgramDownload");
    // The download first logs the same four calls as the port test does. With no firmware it stops
    // after them and shows the port test's text.
    EXPECT_EQ(control.calls(), QStringList({"77", "79", "37", "5"}));
    EXPECT_EQ(window->statusText(), "Port initialized (COM1) and ready but no firmware");
    EXPECT_EQ(portState(), kNoFirm);
    EXPECT_FALSE(busy());
}

// Slot 2 is chosen before Download and Run, which then logs "48 2", carrying that slot.
TEST_F(PortCommandsTest, DownloadAndRunStartsTaskZeroWhenTheDownloadIsDone)
{
    load();
    control.setVersionText(kFirmware);
    setMainTask("startprog\r\nARM;U;100\r\nENDPROG");
    run("mnuProgramSlotNums_2");
    EXPECT_TRUE(window->action("mnuProgramSlotNums_2")->isChecked());
    EXPECT_FALSE(window->action("mnuProgramSlotNums_0")->isChecked());
    run("mnuProgramDownloadRun");
    EXPECT_EQ(control.calls(), QStringList({"77", "79", "37", "5", "48 2", "39 0", "19 1", "17 1",
                                            "59 2 100", "18 1", "18 012", "6", "6"}));
    EXPECT_EQ(window->statusText(), "Downloading task 1...");
    // The lower-case "startprog" comes back upper case in the stored task text.
    EXPECT_EQ(state.program.Tasks(1).Text, "STARTPROG\r\nARM;U;100\r\nENDPROG");
    EXPECT_EQ(state.DownloadKind, "Prog");
    EXPECT_TRUE(state.RunAfterDownload);
    // The hourglass is already off while the transfer still runs: only the completion signal ends
    // the download.
    EXPECT_FALSE(busy());

    control.clear();
    control.emitDownloadTime(3000);
    control.emitDownloadDone();
    // With the run flag set, completion also logs "14 0", the same call Start Program makes (see
    // StartAndStopProgram). The flag and kind are then cleared.
    EXPECT_EQ(control.calls(), QStringList({"24 5", "14 0"}));
    EXPECT_EQ(window->statusText(), "Port initialized (COM1): program downloaded");
    EXPECT_FALSE(state.RunAfterDownload);
    EXPECT_EQ(state.DownloadKind, "");
    EXPECT_FALSE(window->downloadTimer()->isActive());

    // A plain Download does not start the program.
    run("mnuProgramDownload");
    // Cleared after the Download command, so only the completion's calls are checked.
    control.clear();
    control.emitDownloadDone();
    EXPECT_EQ(control.calls(), QStringList{"24 5"});
}

TEST_F(PortCommandsTest, ADownloadStartedWhileOneIsTranslatedIsIgnored)
{
    load();
    control.setVersionText(kFirmware);
    setMainTask("STARTPROG\r\nBEEP\r\nBEEP\r\nENDPROG");
    // Fires while the first Download lets the window take events between lines.
    QTimer::singleShot(0, window.get(), [this] {
        run("mnuProgramDownload");
        run("mnuProgramDownloadRun");
    });
    run("mnuProgramDownload");
    // The slot and task entries appear once, so only the outer Download ran. The flag check below
    // shows the nested Download and Run left no run flag.
    EXPECT_EQ(control.calls().count("48 0"), 1) << control.calls().join('|').toStdString();
    EXPECT_EQ(control.calls().count("39 0"), 1);
    EXPECT_FALSE(state.RunAfterDownload);
}

TEST_F(PortCommandsTest, StartAndStopProgram)
{
    load();
    run("mnuProgramStart");
    EXPECT_EQ(control.calls(), QStringList{"14 0"});
    control.clear();
    run("mnuProgramStop");
    EXPECT_EQ(control.calls(), QStringList({"16", "18 012"}));
    EXPECT_FALSE(busy());
}

// Unlike FixedPortInitialize, an open port with no version answer drops to the no-RCX state here.
TEST_F(PortCommandsTest, RefreshPortStatusDerivesTheState)
{
    const struct {
        bool open;
        QString version;
        QString status;
        const char *state;
    } cases[] = {
        {false, kFirmware, "Port not open", kNoRcx},
        {true, "", "Port not open (RCX not found) (COM1)", kNoRcx},
        {true, kFirmware, "Port initialized (COM1) with firmware", kRcx},
        {true, kNoFirmware, "Port initialized (COM1) but no firmware", kNoFirm},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        load("1");
        // Only the open cases start from SetupRCX; the closed case keeps the state load() left.
        if (c.open)
            window->SetupRCX();
        control.setVersionText(c.version);
        window->portCommands().refreshPortStatus();
        EXPECT_EQ(window->statusText(), c.status);
        EXPECT_EQ(portState(), c.state);
    }
}

// While the link is busy no link command starts and each shows disabled; the port state
// comes back when the link is free. Commands that use no link stay usable.
TEST_F(PortCommandsTest, LinkCommandsAreHeldWhileTheLinkIsBusy)
{
    // The busy flag alone must turn every port command off, although SetupRCX would enable them.
    load("1");
    window->SetupRCX();
    control.setBusy(true);
    EXPECT_EQ(portState(), "00000");
    for (const char *key : {"OpenPort", "TestPort", "ClosePort", "Download", "DownloadStart",
                            "Start", "Stop", "Diagnostics", "Control"})
        EXPECT_FALSE(window->toolButton(key)->isEnabled()) << key;
    // Each held command is run anyway, to prove the dispatch refuses it, not only the disabled
    // action.
    for (const char *command : kLinkCommands)
        run(command);
    EXPECT_TRUE(control.calls().isEmpty()) << control.calls().join('|').toStdString();
    EXPECT_TRUE(window->action("mnuFileOpen")->isEnabled());
    EXPECT_TRUE(window->action("mnuProgramDebug")->isEnabled());
    // Clearing the flag must bring back the state SetupRCX set, without any new command.
    control.setBusy(false);
    EXPECT_EQ(portState(), kRcx);
}

// Commands fired from inside one that waits on the link (its window events run meanwhile)
// neither start nor show enabled; the waiting command's calls are its own alone.
TEST_F(PortCommandsTest, NoCommandStartsInsideOneThatWaits)
{
    // Port, program, file, tools and help commands alike, fired from within the outer command's
    // version query.
    const char *const inside[] = {"mnuPortInitialize",   "mnuPortTest",
                                  "mnuPortClose",        "mnuPortDownloadFirmware",
                                  "mnuProgramDownload",  "mnuProgramDownloadRun",
                                  "mnuProgramStart",     "mnuProgramStop",
                                  "mnuFileNew",          "mnuFileOpen",
                                  "mnuTasksManager",     "mnuToolsMotors",
                                  "mnuToolsDiagnostics", "mnuHelpAbout"};
    for (const char *first : {"mnuPortInitialize", "mnuPortTest", "mnuProgramDownloadRun"}) {
        SCOPED_TRACE(first);
        QStringList alone;
        // The pass without interference runs first and records the reference log. The pass with
        // interference must then log exactly the same calls.
        for (bool interfere : {false, true}) {
            load("1");
            window->SetupRCX();
            control.setVersionText(kFirmware);
            setMainTask("STARTPROG\r\nBEEP\r\nENDPROG");
            QStringList enabledInside;
            // Captures enabledInside and interfere by reference, so it is rebuilt in each pass; it
            // also runs at every query of the outer command.
            control.duringQuery = [&] {
                if (!interfere)
                    return;
                for (const char *command : inside) {
                    if (window->action(command)->isEnabled())
                        enabledInside << command;
                    run(command);
                }
            };
            run(first);
            control.duringQuery = nullptr;
            EXPECT_TRUE(enabledInside.isEmpty()) << enabledInside.join(' ').toStdString();
            if (!interfere)
                alone = control.calls();
            else
                EXPECT_EQ(control.calls(), alone);
        }
        EXPECT_EQ(portState(), kRcx);
    }
}

// Every ending of a download leaves no countdown, hourglass, download kind or run flag.
TEST_F(PortCommandsTest, EveryEndingOfADownloadLeavesNothingBehind)
{
    // Each ending is tried for a program download and for a firmware download. "idle" emits
    // nothing and relies on the link becoming free to end the download.
    const struct {
        const char *kind;
        const char *ending;
    } cases[] = {{"Prog", "done"}, {"Prog", "error"}, {"Prog", "idle"}, {"Prog", "window closed"},
                 {"Firm", "done"}, {"Firm", "error"}, {"Firm", "idle"}, {"Firm", "window closed"}};
    for (const auto &c : cases) {
        const QString kind = c.kind, ending = c.ending;
        SCOPED_TRACE((kind + " " + ending).toStdString());
        load("1");
        window->SetupRCX();
        control.setVersionText(kFirmware);
        if (kind == "Prog") {
            setMainTask("STARTPROG\r\nBEEP\r\nENDPROG");
            run("mnuProgramDownloadRun");
        } else {
            startFirmwareDownload();
        }
        // Marked busy before the time is emitted, so the download counts as in progress when it
        // ends.
        control.setBusy(true);
        control.emitDownloadTime(5000);
        ASSERT_EQ(state.DownloadKind, kind);
        if (ending == "done")
            control.emitDownloadDone();
        else if (ending == "error")
            control.emitError(4, "No reply from RCX");
        else if (ending == "window closed") {
            // Marked saved so that closing asks only about the transfer; the one question gets
            // Yes.
            state.program.ProgramSaved = true;
            auto answer = AnswerMessageBox(QMessageBox::Yes);
            EXPECT_TRUE(window->close());
            EXPECT_TRUE(control.calls().contains("85"));
        }
        control.setBusy(false);
        EXPECT_FALSE(window->downloadTimer()->isActive());
        EXPECT_EQ(state.DownloadKind, "");
        EXPECT_FALSE(state.RunAfterDownload);
        EXPECT_FALSE(busy());
        // Only a program download that completes starts the program ("14 0"); errors, idling and
        // closing never do.
        EXPECT_EQ(control.calls().contains("14 0"), kind == "Prog" && ending == "done");
    }
}

// Download and Run that stops at the port test leaves no run flag behind (one stopped by the
// check: DownloadOfAProgramWithErrorsSendsNothing).
TEST_F(PortCommandsTest, DownloadAndRunThatStopsAtThePortTestClearsItsRunFlag)
{
    load();
    window->SetupRCX();
    // The port test inside Download and Run stops at the missing firmware; the run flag it set
    // must not remain.
    control.setVersionText(kNoFirmware);
    setMainTask("STARTPROG\r\nBEEP\r\nENDPROG");
    run("mnuProgramDownloadRun");
    EXPECT_FALSE(state.RunAfterDownload);
}

// The firmware download shows how far it is and holds every link command until it ends.
TEST_F(PortCommandsTest, FirmwareDownloadShowsItsProgressAndHoldsTheLink)
{
    load("1");
    window->SetupNoFirm();
    startFirmwareDownload();
    control.setBusy(true);
    // The total time is taken in, but the text does not change until a progress report arrives.
    control.emitDownloadTime(100000);
    EXPECT_EQ(window->statusText(), "Downloading firmware...");
    const struct {
        qint64 done;
        const char *text;
    } steps[] = {{0, "Downloading firmware...0% done, 100 seconds remaining"},
                 {4000, "Downloading firmware...25% done, 75 seconds remaining"},
                 {16000, "Downloading firmware...100% done, 0 seconds remaining"}};
    for (const auto &step : steps) {
        // The percentage is done over total, and the seconds left match the total time scaled by
        // what remains. With 4000 of 16000: 25% done, 100 s × 12000/16000 = 75 s.
        control.emitDownloadProgress(step.done, 16000);
        EXPECT_EQ(window->statusText(), step.text);
        EXPECT_EQ(portState(), "00000");
        EXPECT_FALSE(window->action("mnuPortDownloadFirmware")->isEnabled());
    }
    // Cleared so the check below sees only what the two refused commands might log.
    control.clear();
    run("mnuPortDownloadFirmware");
    run("mnuPortTest");
    EXPECT_TRUE(control.calls().isEmpty());
    control.emitDownloadDone();
    // Done is emitted before the busy flag clears, so the final text and state are the firmware
    // download's.
    control.setBusy(false);
    EXPECT_EQ(window->statusText(), "Port initialized (COM1): downloaded firmware successfully");
    EXPECT_EQ(portState(), kNoFirm);
}

// Closing the window while a transfer runs asks first; a stopped firmware download is
// named for what it leaves behind.
TEST_F(PortCommandsTest, ClosingTheWindowDuringATransferAsksFirst)
{
    // Program downloads are asked about by slot; a firmware download says the RCX is left without
    // firmware.
    const struct {
        const char *kind;
        QMessageBox::StandardButton answer;
        const char *says;
    } cases[] = {{"Prog", QMessageBox::No, "program slot"},
                 {"Prog", QMessageBox::Yes, "program slot"},
                 {"Firm", QMessageBox::Yes, "leaves the RCX without firmware"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        load("1");
        window->SetupRCX();
        control.setVersionText(kFirmware);
        if (QString(c.kind) == "Prog") {
            setMainTask("STARTPROG\r\nBEEP\r\nENDPROG");
            run("mnuProgramDownload");
        } else {
            startFirmwareDownload();
        }
        control.setBusy(true);
        // Cleared after the transfer has started, so "85" below can only come from closing.
        control.clear();
        state.program.ProgramSaved = true;
        auto answer = AnswerMessageBox(c.answer);
        const bool closed = window->close();
        EXPECT_TRUE(answer->answered());
        EXPECT_TRUE(answer->text().contains(c.says)) << answer->text().toStdString();
        // Only Yes closes, and only a close logs "85" and clears the download kind.
        EXPECT_EQ(closed, c.answer == QMessageBox::Yes);
        EXPECT_EQ(control.calls().contains("85"), closed);
        EXPECT_EQ(state.DownloadKind.isEmpty(), closed);
        control.setBusy(false);
    }
}

// The texts name the port the link talks to: a port chosen while another is in use counts
// from the next Initialize or Close, also when chosen during the automatic search.
TEST_F(PortCommandsTest, TheTextsNameThePortInUse)
{
    // The second port is chosen after the search ends or while COM1 is queried; both must end the
    // same way.
    for (bool duringSearch : {false, true}) {
        SCOPED_TRACE(duringSearch ? "during the search" : "after the search");
        load("0");
        control.versions = {{1, ""}, {2, ""}, {3, kFirmware}};
        // Chooses COM2 only during the search, and only while COM1 is being queried.
        control.duringQuery = [&] {
            if (duringSearch && control.serialPortNumber() == 1)
                run("mnuPortSelectNums_2");
        };
        run("mnuPortInitialize");
        control.duringQuery = nullptr;
        if (!duringSearch)
            run("mnuPortSelectNums_2");
        // The choice does not interrupt the search: COM3 is found and named, while COM2 is already
        // checked and stored.
        EXPECT_EQ(window->statusText(), "Port initialized (COM3) with firmware");
        EXPECT_EQ(control.serialPortNumber(), 3);
        EXPECT_TRUE(window->action("mnuPortSelectNums_2")->isChecked());
        EXPECT_EQ(settings.ReadSetting("ComPort"), "2");
        run("mnuPortTest");
        EXPECT_EQ(window->statusText(), "Port initialized (COM3) and ready with firmware");
        run("mnuPortClose");
        // Close is when the chosen COM2 takes over the link.
        EXPECT_EQ(control.serialPortNumber(), 2);
        // Overwritten by the next iteration's load and assignment, so it affects only the
        // Initialize below.
        control.versions[2] = kFirmware;
        run("mnuPortInitialize");
        EXPECT_EQ(window->statusText(), "Port initialized (COM2) with firmware");
    }
}

// Closing while a Download is still being checked, tested or translated: the question says
// that nothing went out yet, not that the slot would be left empty.
TEST_F(PortCommandsTest, ClosingBeforeAnythingWasSentSaysSo)
{
    load("1");
    window->SetupRCX();
    control.setVersionText(kFirmware);
    setMainTask("STARTPROG\r\nBEEP\r\nENDPROG");
    state.program.ProgramSaved = true;
    QString asked;
    bool closed = true;
    bool asking = false;
    // std::exchange returns the old flag and sets it, so only the first query tries to close;
    // later queries of the same download return.
    control.duringQuery = [&] {
        if (std::exchange(asking, true))
            return;
        auto answer = AnswerMessageBox(QMessageBox::No);
        // Closing is refused with No from inside the query, so the download goes on and reaches
        // its "6".
        closed = window->close();
        asked = answer->text();
    };
    run("mnuProgramDownload");
    control.duringQuery = nullptr;
    EXPECT_FALSE(closed);
    EXPECT_TRUE(asked.contains("nothing has been sent")) << asked.toStdString();
    EXPECT_FALSE(asked.contains("slot empty")) << asked.toStdString();
    EXPECT_TRUE(control.calls().contains("6")) << "the download went on";
}

// Diagnostics opening communication itself uses the port chosen last, also when the choice
// waited because another port was in use.
TEST_F(PortCommandsTest, DiagnosticsOpensThePortTheUserChose)
{
    load("1");
    // COM1 opens but gives no version, so the port stays in use while Initialize is enabled again.
    control.versions = {{1, ""}};
    run("mnuPortInitialize");
    ASSERT_EQ(window->statusText(), "Port not open (RCX not found) (COM1)");
    ASSERT_TRUE(window->action("mnuPortInitialize")->isEnabled());
    run("mnuPortSelectNums_2");
    ASSERT_EQ(control.serialPortNumber(), 1) << "the choice waits while COM1 is in use";
    control.openedPorts.clear();
    // The diagnostics panel is modal. The answer waits up to 5 s for it to open a port before
    // dismissing it, so the opened port can be checked.
    ModalAnswer answer([this](QWidget *panel) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !control.openedPorts.isEmpty(); }, 5000));
        DismissModal(panel);
    });
    run("mnuToolsDiagnostics");
    EXPECT_TRUE(answer.answered());
    // Only COM2 was opened: the choice that waited while COM1 was in use applies here.
    EXPECT_EQ(control.openedPorts, QList<int>{2});
    EXPECT_EQ(control.serialPortNumber(), 2);
}

// Automatic takes the built-in virtual RCX only when no port has a real tower: a tower whose
// RCX is off ends the search on the tower's port. A link to the virtual RCX says so.
TEST_F(PortCommandsTest, AutomaticTakesTheVirtualRcxOnlyWithoutARealTower)
{
    // COM1 to COM4 are tried in order; the virtual RCX wins only when no port has a working real
    // tower.
    const struct {
        const char *what;
        QSet<int> virtualPorts;
        QHash<int, bool> opens;  // unlisted: opens
        QHash<int, bool> towers; // unlisted: a tower answers
        QHash<int, QString> versions;
        const char *status;
        int port;
        bool virtualShown;
    } cases[] = {
        {"tower on COM1 with its RCX off",
         {4},
         {{2, false}, {3, false}},
         {},
         {{4, kFirmware}},
         "Error: Can't find port and/or RCX (COM1)",
         1,
         false},
        {"tower on COM3 with its RCX off",
         {1},
         {{2, false}},
         {},
         {{1, kFirmware}},
         "Error: Can't find port and/or RCX (COM3)",
         3,
         false},
        {"a serial port without a tower",
         {4},
         {{1, false}, {2, false}},
         {{3, false}},
         {{4, kFirmware}},
         "Port initialized (COM4) with firmware",
         4,
         true},
        {"virtual on COM1, no tower",
         {1},
         {{2, false}, {3, false}, {4, false}},
         {},
         {{1, kFirmware}},
         "Port initialized (COM1) with firmware",
         1,
         true},
        {"an RCX on a real tower",
         {4},
         {{1, false}},
         {},
         {{2, kFirmware}, {4, kFirmware}},
         "Port initialized (COM2) with firmware",
         2,
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        load("0");
        control.virtualPorts = c.virtualPorts;
        control.opens = c.opens;
        control.towers = c.towers;
        control.versions = c.versions;
        run("mnuPortInitialize");
        EXPECT_EQ(window->statusText(), c.status);
        EXPECT_EQ(control.serialPortNumber(), c.port);
        // The virtual-RCX label and the On command both follow whether the link ended on the
        // virtual RCX.
        EXPECT_EQ(!window->findChild<QLabel *>("lblVirtualRcx")->isHidden(), c.virtualShown);
        EXPECT_EQ(window->action("mnuToolsVirtualOn")->isEnabled(), c.virtualShown);
    }
}

// The built-in virtual RCX's On button: offered only on its port, and the texts of a brick
// that does not answer there say how to switch it on.
TEST_F(PortCommandsTest, TheVirtualRcxHasAnOnButtonAndTheTextsNameIt)
{
    // Appended only to texts on the built-in virtual port, COM4 here; COM3 gets the same texts
    // without it.
    const QString hint = " - the built-in virtual RCX may be switched off: "
                         "Tools > Switch On Virtual RCX";
    const struct {
        const char *comPort;
        bool virtualPort;
    } cases[] = {{"4", true}, {"3", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.comPort);
        load(c.comPort);
        control.virtualPorts = {4};
        control.setRcxFound(true);
        control.setVersionText(kFirmware);
        run("mnuPortInitialize");
        EXPECT_EQ(window->action("mnuToolsVirtualOn")->isEnabled(), c.virtualPort);
        const QString port = QStringLiteral("(COM%1)").arg(c.comPort);
        const QString expectHint = c.virtualPort ? hint : QString();
        // The control's error text gets the hint too, not only the texts the commands write.
        control.emitError(1002, "No reply from RCX");
        EXPECT_EQ(window->statusText(), "Error #1002: No reply from RCX" + expectHint);
        control.setRcxFound(false);
        run("mnuPortTest");
        EXPECT_EQ(window->statusText(), "Error: No RCX found " + port + expectHint);
        control.setVersionText("");
        run("mnuPortInitialize");
        EXPECT_EQ(window->statusText(), "Port not open (RCX not found) " + port + expectHint);
        // Reset per case, since the control lives across loads.
        control.onPresses = 0;
        run("mnuToolsVirtualOn");
        // On COM3 the On command is disabled, so the control never counts a press.
        EXPECT_EQ(control.onPresses, c.virtualPort ? 1 : 0);
        if (c.virtualPort) {
            EXPECT_EQ(window->statusText(), "Built-in virtual RCX switched on " + port);
        }
    }
}

// A port chosen while a command waits on the link, before any port is in use, waits as well:
// the command ends on the port it began with, and the choice counts from the next Close.
TEST_F(PortCommandsTest, APortChosenWhileACommandWaitsCountsFromTheNextClose)
{
    // A fixed COM1 that opens, and a search where COM1 fails to open and COM3 has the RCX; COM2 is
    // chosen during COM1's open in both.
    const struct {
        const char *name;
        const char *comPort;
        int found;
    } cases[] = {{"fixed port, chosen while it opens", "1", 1},
                 {"automatic search, chosen while COM1 fails to open", "0", 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        load(c.comPort);
        // COM1 opens only in the fixed case; in the search it fails, and the search goes on to
        // COM2 and COM3.
        control.opens = {{1, c.found == 1}};
        control.versions = {{1, kFirmware}, {2, ""}, {3, kFirmware}};
        // Fires on every open but selects COM2 only while the control is on COM1, before any port
        // is in use.
        control.duringOpen = [&] {
            if (control.serialPortNumber() == 1)
                run("mnuPortSelectNums_2");
        };
        run("mnuPortInitialize");
        control.duringOpen = nullptr;
        const QString found = QString::number(c.found);
        EXPECT_EQ(window->statusText(), "Port initialized (COM" + found + ") with firmware");
        EXPECT_EQ(control.serialPortNumber(), c.found);
        EXPECT_TRUE(window->action("mnuPortSelectNums_2")->isChecked());
        run("mnuPortTest");
        EXPECT_EQ(window->statusText(),
                  "Port initialized (COM" + found + ") and ready with firmware");
        run("mnuPortClose");
        // The choice made during the open takes over only at Close.
        EXPECT_EQ(control.serialPortNumber(), 2);
    }
}

// The port test inside a download sets the firmware state while the download still waits on
// the link: nothing held becomes usable before the download's command has ended.
TEST_F(PortCommandsTest, AStateSetInsideAWaitingCommandEnablesNothingHeld)
{
    // Port, program, file and tools commands that must stay disabled while the download still
    // waits on the link.
    const char *const held[] = {"mnuPortInitialize",  "mnuPortTest",        "mnuPortClose",
                                "mnuProgramDownload", "mnuProgramStart",    "mnuProgramStop",
                                "mnuToolsControl",    "mnuFileOpen",        "mnuTasksManager",
                                "mnuToolsMotors",     "mnuToolsDiagnostics"};
    for (const char *command : {"mnuProgramDownload", "mnuProgramDownloadRun"}) {
        SCOPED_TRACE(command);
        load("1");
        window->SetupRCX();
        control.setVersionText(kFirmware);
        setMainTask("STARTPROG\r\nBEEP\r\nENDPROG");
        QStringList enabledInside;
        bool translated = false;
        // Runs while the task is being translated, after the download's port test has set the
        // firmware state. It collects every held command enabled at that point.
        control.duringCompile = [&] {
            translated = true;
            for (const char *name : held)
                if (window->action(name)->isEnabled())
                    enabledInside << name;
        };
        run(command);
        control.duringCompile = nullptr;
        EXPECT_TRUE(translated);
        EXPECT_TRUE(enabledInside.isEmpty()) << enabledInside.join(' ').toStdString();
        // Once the command has ended, the state the port test set is in force.
        EXPECT_EQ(portState(), kRcx);
    }
}

} // namespace
