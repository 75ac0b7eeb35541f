// Where a brick run comes from while the Virtual Arm window watches it: a virtual RCX running
// in this process (LiveFeed), or a trace file that `rcxsim --trace` may still be writing
// (TraceFollower). Both only collect on their own; the window takes what arrived when it
// draws, so the brick's thread never waits for the window.
#pragma once

#include "arm/brick_run.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <mutex>

namespace arm
{

// Every virtual brick of this process, on one clock of its own that starts at zero when the
// feed is made. Each line keeps the brick's own spacing in time, so the live pose agrees with
// the brick's trace; a brick that restarts (port closed and opened again) continues the run.
class LiveFeed
{
  public:
    // Milliseconds on a steady clock; tests pass one they move by hand.
    using Clock = std::function<double()>;
    explicit LiveFeed(Clock clock = {});
    ~LiveFeed();
    LiveFeed(const LiveFeed &) = delete;
    LiveFeed &operator=(const LiveFeed &) = delete;

    // Moves the lines that arrived since the last call into `run`.
    void take(BrickRun &run);
    // The feed's clock, in the run's milliseconds. It stands still while a debugger holds
    // the brick paused, so the arm freezes on the moment the brick stopped.
    double nowMs() const;

  private:
    void arrived(const QString &line);
    double clockMs() const; // with m_mutex held

    QElapsedTimer m_elapsed;
    Clock m_clock;
    mutable std::mutex m_mutex;
    double m_pausedMs = 0;       // time spent paused, left out of the clock
    double m_pausedSince = -1;   // while paused: when the pause began
    bool m_aligned = false; // the brick's clock has an offset onto the feed's
    qint64 m_offsetMs = 0;  // feed time minus brick time
    qint64 m_lastBrickMs = 0;
    qint64 m_lastStampMs = 0;
    QByteArray m_pending;
    TraceReader m_reader;
    int m_listener = 0;
};

// A trace file read from the start and then followed as it grows. A file that shrinks or is
// replaced (a new rcxsim run) starts a new run.
class TraceFollower
{
  public:
    enum class Result { Unchanged, Grew, Restarted, Failed };

    // Reads the whole file into `run` (cleared first); false with `error` set.
    bool open(const QString &path, BrickRun &run, QString *error);
    // Takes what was appended since; on Restarted `run` holds the new file's run.
    Result poll(BrickRun &run, QString *error);
    QString path() const { return m_path; }

  private:
    bool readFrom(qint64 offset, BrickRun &run, QString *error);

    QString m_path;
    qint64 m_offset = 0;
    quint64 m_inode = 0;
    TraceReader m_reader;
};

} // namespace arm
