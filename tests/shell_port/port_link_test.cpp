// The port commands with the real control against the built-in virtual RCX: the automatic
// search walks past ports that lead nowhere, and a Download and Run completes through the
// control's own events.
#include "platform/settings_store.h"
#include "rcx/infrared_control.h"
#include "rcx/port_map.h"
#include "shell/app_state.h"
#include "shell/frm_main.h"
#include "shell/startup.h"
#include "virtual_port.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{

class PortMapScope
{
  public:
    PortMapScope()
    {
        registerVirtualPort();
        for (int port = 1; port <= 3; ++port)
            rcx::setPortMapEntry(port, QStringLiteral("/nonexistent/tower%1").arg(port));
        rcx::setPortMapEntry(4, QString::fromLatin1(rcx::kVirtualPort));
    }
    ~PortMapScope()
    {
        for (int port = 1; port <= 4; ++port)
            rcx::setPortMapEntry(port, QString());
    }
};

// A loaded main window on the real control, with the virtual RCX on COM4 only.
class PortCommandsOverTheVirtualRcx : public ::testing::Test
{
  protected:
    PortCommandsOverTheVirtualRcx() : settings(scratch.filePath("settings.ini"))
    {
        settings.WriteSetting("ComPort", "0");
        settings.WriteSetting("AutoInitialize", "False");
        LoadMainWindow(window, state, control, settings);
    }

    PortMapScope portMap;
    QTemporaryDir scratch;
    SettingsStore settings;
    AppState state;
    InfraredControl control;
    FrmMain window{state, control, settings};
};

TEST_F(PortCommandsOverTheVirtualRcx, SearchFindsItAndDownloadAndRunCompletes)
{

    window.runMenuCommand("mnuPortInitialize");
    EXPECT_EQ(window.statusText(), "Port initialized (COM4) with firmware");
    ASSERT_TRUE(window.action("mnuProgramDownloadRun")->isEnabled());

    const QString program = "STARTPROG\r\nBEEP\r\nBASE;L;10\r\nENDPROG";
    state.program.Tasks(1).Text = program;
    window.loadEditor(program);
    window.runMenuCommand("mnuProgramDownloadRun");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window.statusText() == "Port initialized (COM4): program downloaded"; },
        60000))
        << window.statusText().toStdString();
    EXPECT_FALSE(state.RunAfterDownload);
    EXPECT_EQ(state.DownloadKind, "");
    EXPECT_FALSE(window.downloadTimer()->isActive());

    // The brick played the download sound, then ran the program's beep: it was started.
    const auto trace = [] {
        QFile file(virtualTracePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return trace().contains("sound 0"); }, 10000))
        << trace().toStdString();
    EXPECT_LT(trace().indexOf("sound 5"), trace().indexOf("sound 0"));

    // Close waits for the link: the start command may still be on its way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !control.isBusy(); }, 10000));
    window.runMenuCommand("mnuPortClose");
    EXPECT_EQ(window.statusText(), "Port not open");
}

// A second command fired again and again while the first waits on the real link (and, for a
// download, until the program is on the brick) never starts; afterwards the status text and
// the menus agree.
TEST_F(PortCommandsOverTheVirtualRcx, NoSecondCommandStartsWhileOneWaits)
{
    const QString program = "STARTPROG\r\nBASE;L;10\r\nBEEP\r\nENDPROG";
    state.program.Tasks(1).Text = program;
    window.loadEditor(program);

    const struct {
        const char *first;
        const char *second;
        const char *status;
    } cases[] = {
        {"mnuPortInitialize", "mnuPortInitialize", "Port initialized (COM4) with firmware"},
        {"mnuPortTest", "mnuPortTest", "Port initialized (COM4) and ready with firmware"},
        {"mnuProgramDownload", "mnuProgramStart", "Port initialized (COM4): program downloaded"},
        {"mnuProgramDownload", "mnuPortClose", "Port initialized (COM4): program downloaded"},
        {"mnuProgramDownload", "mnuPortTest", "Port initialized (COM4): program downloaded"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.first) + " then " + c.second);
        // The user tries whenever the command looks usable, as long as the first one lasts.
        int enabledWhileWaiting = 0;
        bool firstRunning = true;
        QTimer again;
        again.setInterval(25);
        QObject::connect(&again, &QTimer::timeout, [&] {
            if ((firstRunning || control.isBusy()) && window.action(c.second)->isEnabled()) {
                ++enabledWhileWaiting;
                window.runMenuCommand(c.second);
            }
        });
        again.start();
        window.runMenuCommand(c.first);
        firstRunning = false;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !control.isBusy(); }, 60000));
        again.stop();
        EXPECT_EQ(enabledWhileWaiting, 0);
        EXPECT_EQ(window.statusText(), c.status);
        EXPECT_TRUE(window.action("mnuProgramDownload")->isEnabled());
        EXPECT_TRUE(window.action("mnuPortClose")->isEnabled());
        EXPECT_FALSE(window.action("mnuPortInitialize")->isEnabled());
    }
}

// An error event during a download (a task too large for the brick, loop variables used up)
// ends the translation and stays the last text, which says that nothing was downloaded; the
// slot keeps the program it had, and Download and Run starts nothing.
TEST_F(PortCommandsOverTheVirtualRcx, AnErrorDuringADownloadStaysAndNothingIsDownloaded)
{
    const auto trace = [] {
        QFile file(virtualTracePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const auto setProgram = [this](const QStringList &texts) {
        for (int n = 1; n <= kSlotCount; ++n)
            state.program.Tasks(n) = n <= texts.size()
                                         ? TaskSlot{QStringLiteral("T%1").arg(n), texts[n - 1]}
                                         : TaskSlot{};
        window.ShowTask(1);
    };
    const QString tooLarge = QStringLiteral("ARM;U;10\r\n").repeated(700) + "BEEP";
    // Loops counting past 255 each take a variable of the brick.
    const auto loops = [](int depth) {
        return QStringLiteral("LOOP;256\r\n").repeated(depth) + "BEEP" +
               QStringLiteral("\r\nENDLOOP").repeated(depth);
    };
    window.runMenuCommand("mnuPortInitialize");
    ASSERT_EQ(window.statusText(), "Port initialized (COM4) with firmware");
    setProgram({"STARTPROG\r\nCLAW;O;10\r\nENDPROG"});
    window.runMenuCommand("mnuProgramDownload");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window.statusText() == "Port initialized (COM4): program downloaded"; },
        60000))
        << window.statusText().toStdString();

    const struct {
        const char *where;
        QStringList tasks;
        const char *error;
    } cases[] = {
        {"first task",
         {"STARTPROG\r\nGOTO;1\r\n" + tooLarge + "\r\nENDPROG", "BEEP"},
         "Error #1103: "},
        {"middle task",
         {"STARTPROG\r\nGOTO;1\r\nGOTO;2\r\n" + loops(20) + "\r\nENDPROG", loops(13), "BEEP"},
         "Error #1102: "},
        {"last task", {"STARTPROG\r\nGOTO;1\r\nBEEP\r\nENDPROG", tooLarge}, "Error #1103: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.where);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !control.isBusy(); }, 10000));
        setProgram(c.tasks);
        const qsizetype mark = trace().size();
        window.runMenuCommand("mnuProgramDownloadRun");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !control.isBusy(); }, 10000));
        // Nothing may come after the error: a question through the link is answered after
        // every event the failed download sent, and once those are handled no countdown
        // is left to change the status.
        (void)control.towerConnected();
        QCoreApplication::processEvents();
        EXPECT_FALSE(window.downloadTimer()->isActive());
        const QString status = window.statusText();
        EXPECT_TRUE(status.startsWith(c.error)) << status.toStdString();
        EXPECT_TRUE(status.endsWith("(nothing was downloaded)")) << status.toStdString();
        EXPECT_FALSE(state.RunAfterDownload);
        EXPECT_EQ(state.DownloadKind, "");
        EXPECT_FALSE(trace().mid(mark).contains("sound")) << trace().mid(mark).toStdString();
        // The slot still holds the old program: Run opens the claw.
        window.runMenuCommand("mnuProgramStart");
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return trace().mid(mark).contains("motor C on"); }, 10000))
            << trace().mid(mark).toStdString();
    }
}

// Switched off, the built-in virtual RCX answers nothing until its On button is pressed:
// the failing text says so, and the button brings it back.
TEST_F(PortCommandsOverTheVirtualRcx, TheOnButtonSwitchesTheVirtualRcxOnAgain)
{
    window.runMenuCommand("mnuPortInitialize");
    ASSERT_EQ(window.statusText(), "Port initialized (COM4) with firmware");
    EXPECT_FALSE(window.findChild<QLabel *>("lblVirtualRcx")->isHidden());
    control.switchOff();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !control.isBusy(); }, 10000));
    window.runMenuCommand("mnuPortTest");
    EXPECT_EQ(window.statusText(), "Error: No RCX found (COM4) - the built-in virtual RCX may be "
                                   "switched off: Tools > Switch On Virtual RCX");
    ASSERT_TRUE(window.action("mnuToolsVirtualOn")->isEnabled());
    window.runMenuCommand("mnuToolsVirtualOn");
    EXPECT_EQ(window.statusText(), "Built-in virtual RCX switched on (COM4)");
    // The Test's close of the port may still be on the link, which holds Initialize.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !control.isBusy(); }, 10000));
    window.runMenuCommand("mnuPortInitialize");
    EXPECT_EQ(window.statusText(), "Port initialized (COM4) with firmware");
}

} // namespace
