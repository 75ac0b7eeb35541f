// A fresh main window per test: scratch settings file, a recording control, and helpers
// that answer the modal windows a command opens.
#pragma once

#include "platform/settings_store.h"
#include "rcx/call_log_control.h"
#include "shell/app_state.h"
#include "shell/frm_main.h"
#include "shell/startup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Answers the next modal windows, one handler each in order (each handler must close its
// window). It polls only while a command's event loop runs, so it waits as long as that
// takes; a window left open ends in the test's timeout.
class ModalAnswer
{
  public:
    using Handler = std::function<void(QWidget *)>;
    explicit ModalAnswer(QList<Handler> handlers) : m_handlers(std::move(handlers))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    explicit ModalAnswer(Handler handler) : ModalAnswer(QList<Handler>{std::move(handler)}) {}

    bool answered() const { return m_texts.size() == m_handlers.size(); }
    // The text of the i-th window when it was a message box.
    QString text(int i = 0) const { return m_texts.value(i); }

  private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == m_last)
            return;
        m_last = modal;
        auto *box = qobject_cast<QMessageBox *>(modal);
        m_texts << (box ? box->text() : QString());
        m_handlers[m_texts.size() - 1](modal);
        if (answered())
            m_timer.stop();
    }

    QList<Handler> m_handlers;
    QTimer m_timer;
    QPointer<QWidget> m_last;
    QStringList m_texts;
};

inline ModalAnswer::Handler ClickButton(QMessageBox::StandardButton button)
{
    return [button](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            box->button(button)->click();
        else
            modal->close();
    };
}

// Clicks one button of the next message box.
inline std::unique_ptr<ModalAnswer> AnswerMessageBox(QMessageBox::StandardButton button)
{
    return std::make_unique<ModalAnswer>(ClickButton(button));
}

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
