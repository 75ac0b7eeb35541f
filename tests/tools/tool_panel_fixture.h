// A main window after its load sequence, for the tool panels: scratch settings on COM1 (not
// initialized), and either the recording control or the real control talking to an
// in-process virtual RCX (fast clock, with a trace to read).
#pragma once

#include "manual_clock.h"
#include "platform/settings_store.h"
#include "rcx/call_log_control.h"
#include "rcx/infrared_control.h"
#include "shell/app_state.h"
#include "shell/frm_main.h"
#include "shell/startup.h"
#include "virtual_rcx_host.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

class VirtualBrick
{
  public:
    // `realClock`: the brick paces its replies and keeps real time, as a person sees it.
    explicit VirtualBrick(const QString &tracePath, SimOptions options = {}, bool realClock = false)
    {
        options.fastClock = !realClock;
        options.tracePath = tracePath;
        host = std::make_unique<VirtualRcxHost>(options);
        QString error;
        started = host->start(&error);
        EXPECT_TRUE(started) << error.toStdString();
        control.setDeviceOverride(host->devicePath());
        m_tracePath = tracePath;
    }
    ~VirtualBrick()
    {
        control.closeCommunication();
        control.waitUntilIdle(5000);
    }

    QString trace() const
    {
        QFile file(m_tracePath);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Waits until the trace holds `text` after what it held when `from` was taken.
    bool traceShows(const QString &text, qsizetype from = 0, int timeoutMs = 10000) const
    {
        return QTest::qWaitFor([&] { return trace().indexOf(text, from) >= 0; }, timeoutMs);
    }

    std::unique_ptr<VirtualRcxHost> host;
    InfraredControl control;
    bool started = false;

  private:
    QString m_tracePath;
};

class ToolPanelTest : public ::testing::Test
{
  protected:
    ToolPanelTest() : settings(scratch.filePath(QStringLiteral("settings.ini")))
    {
        settings.WriteSetting(QStringLiteral("ComPort"), QStringLiteral("1"));
        settings.WriteSetting(QStringLiteral("AutoInitialize"), QStringLiteral("False"));
    }

    FrmMain &loadWindow(RcxControl &control)
    {
        window = std::make_unique<FrmMain>(state, control, settings);
        LoadMainWindow(*window, state, control, settings);
        return *window;
    }

    // The real control against a fresh virtual RCX.
    VirtualBrick &brick(SimOptions options = {}, bool realClock = false)
    {
        m_brick = std::make_unique<VirtualBrick>(scratch.filePath(QStringLiteral("rcx.trace")),
                                                 options, realClock);
        return *m_brick;
    }

    QTemporaryDir scratch;
    SettingsStore settings;
    AppState state;
    CallLogControl log;
    ManualClock clock;
    std::unique_ptr<VirtualBrick> m_brick;
    std::unique_ptr<FrmMain> window;
};

// The recording control on a port that leads to the built-in virtual RCX.
class VirtualPortLog : public CallLogControl
{
  public:
    bool isBuiltInVirtual(int) const override { return true; }
};
