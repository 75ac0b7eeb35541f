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
#include <QFile>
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

TEST(PortCommandsOverTheVirtualRcx, SearchFindsItAndDownloadAndRunCompletes)
{
    PortMapScope portMap;
    QTemporaryDir scratch;
    SettingsStore settings(scratch.filePath("settings.ini"));
    settings.WriteSetting("ComPort", "0");
    settings.WriteSetting("AutoInitialize", "False");
    AppState state;
    InfraredControl control;
    FrmMain window(state, control, settings);
    LoadMainWindow(window, state, control, settings);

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

    window.runMenuCommand("mnuPortClose");
    EXPECT_EQ(window.statusText(), "Port not open");
}

} // namespace
