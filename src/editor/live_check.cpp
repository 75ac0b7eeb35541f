/*
 * Runs the checker over a copy of the program once edits pause, turns its error list into
 * slot-and-line entries and hands them on through the checked signal. A single-shot timer,
 * restarted by each schedule() call, provides the pause.
 */
#include "editor/live_check.h"

#include "language/checker.h"
#include "language/error_items.h"

#include <QTimer>

QList<LiveError> LiveErrors(const TaskTable &table, const MotorWiring &wiring)
{
    TaskTable copy = table; // the checker upper-cases the text it reads
    QList<LiveError> errors;
    const QString list = CheckProgram(copy, wiring);
    if (list == kCorrect)
        return errors;
    for (const QString &item : ErrorListItems(list)) {
        const auto at = ParseErrorItem(item);
        // Items that name no place are dropped.
        if (!at)
            continue;
        errors.append({at->task + 1, std::max(1, at->line), item});
    }
    return errors;
}

LiveCheck::LiveCheck(Source source, QObject *parent) : QObject(parent), m_source(std::move(source))
{
    m_pause = new QTimer(this);
    m_pause->setSingleShot(true);
    m_pause->setInterval(kPauseMs);
    connect(m_pause, &QTimer::timeout, this, [this] { run(); });
}

void LiveCheck::schedule()
{
    // Restarting a running single-shot timer pushes the check back, so a burst of keystrokes ends
    // in one run kPauseMs after the last.
    if (m_enabled)
        m_pause->start();
}

void LiveCheck::setEnabled(bool on)
{
    m_enabled = on;
    if (on) {
        schedule();
        return;
    }
    m_pause->stop();
    m_errors.clear();
    // Emitting the empty list lets listeners clear errors they show.
    emit checked(m_errors);
}

bool LiveCheck::pending() const
{
    return m_pause->isActive();
}

void LiveCheck::flush()
{
    if (m_pause->isActive()) {
        m_pause->stop();
        run();
    }
}

void LiveCheck::run()
{
    ++m_runs;
    m_errors = m_source();
    emit checked(m_errors);
}
