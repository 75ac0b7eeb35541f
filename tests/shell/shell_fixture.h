// A fresh main window per test: scratch settings file, a recording control, and helpers
// that answer the modal windows a command opens.
#pragma once

#include "modal_answer.h"
#include "platform/settings_store.h"
#include "rcx/call_log_control.h"
#include "shell/app_state.h"
#include "shell/frm_main.h"
#include "shell/startup.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class ShellTest : public ::testing::Test
{
  protected:
    ShellTest() : settings(scratch.filePath(QStringLiteral("settings.ini"))) {}

    // A main window after its load sequence, with the given stored settings.
    FrmMain &loadWindow(const QList<std::pair<QString, QString>> &stored = {
                            {QStringLiteral("ComPort"), QStringLiteral("0")},
                            {QStringLiteral("AutoInitialize"), QStringLiteral("False")}})
    {
        for (const auto &[key, value] : stored)
            settings.WriteSetting(key, value);
        window = std::make_unique<FrmMain>(state, control, settings);
        LoadMainWindow(*window, state, control, settings);
        return *window;
    }

    QString fixture(const QString &name) const
    {
        return QStringLiteral(XIMORA_SOURCE_DIR "/tests/fixtures/shell/") + name;
    }

    QTemporaryDir scratch;
    SettingsStore settings;
    AppState state;
    CallLogControl control;
    std::unique_ptr<FrmMain> window;
};
