// The periodic timers of the tool panels (the control panel's move timers, the diagnostics
// refresh). The panels run on QTimer; tests give them a clock they advance by hand.
#pragma once

#include <QObject>

class PanelTimer : public QObject
{
    Q_OBJECT
  public:
    using QObject::QObject;

    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;
    virtual int interval() const = 0;

  signals:
    void timeout();
};

class PanelClock
{
  public:
    virtual ~PanelClock() = default;
    // A disabled timer firing every `intervalMs` once enabled, named `name`, owned by `parent`.
    virtual PanelTimer *createTimer(int intervalMs, const QString &name, QObject *parent) = 0;
    // Milliseconds on a steady clock: the time the timers keep.
    virtual qint64 nowMs() const = 0;
};

// The clock of the running program: QTimer underneath.
PanelClock &SystemPanelClock();
