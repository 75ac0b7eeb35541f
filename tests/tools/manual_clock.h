// A clock for the panels' timers that moves only when the test says: advance(ms) fires every
// enabled timer at each of its due times, in time order, as QTimer would over that span.
#pragma once

#include "tools/panel_timer.h"

#include <QList>
#include <QPointer>

#include <algorithm>

class ManualTimer : public PanelTimer
{
  public:
    ManualTimer(int intervalMs, const qint64 &now, QObject *parent)
        : PanelTimer(parent), m_interval(intervalMs), m_now(now)
    {
    }
    // Only a disabled-to-enabled change schedules a new due time, one interval after the current
    // time. Enabling an already running timer keeps its schedule.
    void setEnabled(bool enabled) override
    {
        if (enabled && !m_enabled)
            m_due = m_now + m_interval;
        m_enabled = enabled;
    }
    bool isEnabled() const override { return m_enabled; }
    int interval() const override { return m_interval; }

    qint64 due() const { return m_due; }
    // The due time moves on before the signal is emitted. A slot that disables the timer therefore
    // leaves it skipped, and the next scan of advance() sees the following due time.
    void fire()
    {
        m_due += m_interval;
        emit timeout();
    }

  private:
    int m_interval;
    // A reference to the clock's own time, so the clock must outlive every timer it creates.
    const qint64 &m_now;
    bool m_enabled = false;
    qint64 m_due = 0;
};

class ManualClock : public PanelClock
{
  public:
    PanelTimer *createTimer(int intervalMs, const QString &name, QObject *parent) override
    {
        auto *timer = new ManualTimer(intervalMs, m_now, parent);
        timer->setObjectName(name);
        m_timers.append(timer);
        return timer;
    }

    qint64 now() const { return m_now; }
    qint64 nowMs() const override { return m_now; }

    // For example, a 2000 ms timer enabled at 0 is due at 2000, so advance(5000) fires it at 2000
    // and 4000. It then leaves now at 5000, with the timer due at 6000. A due time equal to the
    // end still fires. On equal due times, the earlier-created timer fires first, because the
    // comparison is strict.
    void advance(qint64 ms)
    {
        const qint64 end = m_now + ms;
        for (;;) {
            ManualTimer *next = nullptr;
            for (const QPointer<ManualTimer> &timer : std::as_const(m_timers))
                if (timer && timer->isEnabled() && timer->due() <= end &&
                    (!next || timer->due() < next->due()))
                    next = timer;
            if (!next)
                break;
            m_now = next->due();
            next->fire();
        }
        m_now = end;
    }

  private:
    qint64 m_now = 0;
    // QPointer lets a timer deleted with its parent drop out of the scan instead of dangling.
    QList<QPointer<ManualTimer>> m_timers;
};
