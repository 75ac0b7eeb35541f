// The live check: once typing pauses, the checker runs over a copy of the whole program
// (GOTO targets and loop nesting cross lines and tasks) and its errors are handed on. It
// never touches the program, the editor or the error console.
#pragma once

#include "document/task_table.h"
#include "language/motor_wiring.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QTimer;

struct LiveError {
    int slot = 1; // task slot, 1 for the main task
    int line = 1; // line within the task, as the checker counts; 1 for a program-wide error
    QString text; // worded as the error console words it
    bool operator==(const LiveError &) const = default;
};

// The checker's errors for a copy of `table`; `table` itself stays as it is.
QList<LiveError> LiveErrors(const TaskTable &table, const MotorWiring &wiring);

class LiveCheck : public QObject
{
    Q_OBJECT
  public:
    using Source = std::function<QList<LiveError>()>;
    static constexpr int kPauseMs = 200;

    explicit LiveCheck(Source source, QObject *parent = nullptr);
    // After a change: the check runs once the changes pause for kPauseMs.
    void schedule();
    // Off stops a waiting check and forgets the last errors.
    void setEnabled(bool on);
    bool enabled() const { return m_enabled; }
    // Runs a waiting check at once (tests, benches).
    void flush();
    bool pending() const;
    int runs() const { return m_runs; }
    const QList<LiveError> &errors() const { return m_errors; }

  signals:
    void checked(const QList<LiveError> &errors);

  private:
    void run();

    Source m_source;
    QTimer *m_pause = nullptr;
    QList<LiveError> m_errors;
    bool m_enabled = true;
    int m_runs = 0;
};
