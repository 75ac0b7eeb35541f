/*
 * Backs the panels' timers and clock with Qt: each timer made here is a QTimer wrapped in a
 * PanelTimer that forwards its timeout, and the clock reads Qt's steady clock, so panels and tests
 * share one interface.
 */
#include "tools/panel_timer.h"

#include <QDeadlineTimer>
#include <QTimer>

namespace
{

class QtPanelTimer : public PanelTimer
{
  public:
    QtPanelTimer(int intervalMs, QObject *parent) : PanelTimer(parent), m_timer(this)
    {
        m_timer.setInterval(intervalMs);
        // A precise timer keeps its interval to the millisecond, which the panels' move timers
        // rely on.
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &PanelTimer::timeout);
    }

    void setEnabled(bool enabled) override
    {
        // Enabling a running timer leaves its phase alone, as disabling a stopped one does.
        if (enabled && !m_timer.isActive())
            m_timer.start();
        else if (!enabled)
            m_timer.stop();
    }
    bool isEnabled() const override { return m_timer.isActive(); }
    int interval() const override { return m_timer.interval(); }

  private:
    QTimer m_timer;
};

class QtPanelClock : public PanelClock
{
  public:
    PanelTimer *createTimer(int intervalMs, const QString &name, QObject *parent) override
    {
        // The QTimer is not started here, so the new timer stays disabled until setEnabled(true).
        auto *timer = new QtPanelTimer(intervalMs, parent);
        timer->setObjectName(name);
        return timer;
    }
    qint64 nowMs() const override { return QDeadlineTimer::current().deadline(); }
};

} // namespace

PanelClock &SystemPanelClock()
{
    // One clock for the whole program, made on the first call and shared by every caller.
    static QtPanelClock clock;
    return clock;
}
