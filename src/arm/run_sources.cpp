#include "arm/run_sources.h"

#include "platform/whole_file.h"
#include "rcx/brick_listeners.h"

#include <QFile>

#include <algorithm>

#include <sys/stat.h>

namespace arm
{

LiveFeed::LiveFeed(Clock clock) : m_clock(std::move(clock))
{
    m_elapsed.start();
    if (!m_clock)
        m_clock = [this] { return double(m_elapsed.nsecsElapsed()) / 1e6; };
    m_listener = sim::AddBrickListener([this](const QString &line) { arrived(line); });
}

LiveFeed::~LiveFeed()
{
    sim::RemoveBrickListener(m_listener);
}

double LiveFeed::clockMs() const
{
    const double elapsed = m_clock();
    return (m_pausedSince >= 0 ? m_pausedSince : elapsed) - m_pausedMs;
}

double LiveFeed::nowMs() const
{
    const std::lock_guard lock(m_mutex);
    return clockMs();
}

// Each brick counts its own time from its start. Its lines keep that time, shifted onto the
// feed's clock when the first line arrives and again when a brick's clock starts over: the
// time a line took to arrive must not stretch or shrink a move. The program counters draw
// nothing; they only tell when the brick pauses and goes on.
void LiveFeed::arrived(const QString &line)
{
    const std::lock_guard lock(m_mutex);
    if (const std::optional<sim::BrickCounters> counters = sim::ParseCounters(line)) {
        const double elapsed = m_clock();
        if (counters->paused && m_pausedSince < 0) {
            // The arm stops at the brick's moment of the pause, not when the news arrived.
            m_pausedSince = m_aligned ? double(counters->ms + m_offsetMs) + m_pausedMs : elapsed;
        } else if (!counters->paused && m_pausedSince >= 0) {
            m_pausedMs += elapsed - m_pausedSince;
            m_pausedSince = -1;
        }
        return;
    }
    const qsizetype space = line.indexOf(u' ');
    bool ok = false;
    const qint64 brickMs = QStringView(line).first(std::max<qsizetype>(space, 0)).toLongLong(&ok);
    qint64 stamp = qint64(clockMs());
    if (ok) {
        if (!m_aligned || brickMs < m_lastBrickMs) {
            m_offsetMs = std::max(stamp, m_lastStampMs) - brickMs;
            m_aligned = true;
        }
        m_lastBrickMs = brickMs;
        stamp = brickMs + m_offsetMs;
    }
    m_lastStampMs = std::max(m_lastStampMs, stamp);
    m_pending +=
        QByteArray::number(stamp) + line.mid(space < 0 ? line.size() : space).toUtf8() + '\n';
}

void LiveFeed::take(BrickRun &run)
{
    QByteArray lines;
    {
        const std::lock_guard lock(m_mutex);
        lines.swap(m_pending);
    }
    // The bricks write only well-formed lines; one that is not is skipped, not fatal here.
    for (QByteArrayView rest = lines; !rest.isEmpty();) {
        const qsizetype newline = rest.indexOf('\n');
        m_reader.feedLine(rest.first(newline), run, nullptr);
        rest = rest.sliced(newline + 1);
    }
}

namespace
{

quint64 InodeOf(const QString &path)
{
    struct stat info {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? quint64(info.st_ino) : 0;
}

} // namespace

bool TraceFollower::open(const QString &path, BrickRun &run, QString *error)
{
    m_path = path;
    run = BrickRun{};
    m_reader.reset();
    m_offset = 0;
    m_inode = InodeOf(path);
    return readFrom(0, run, error);
}

TraceFollower::Result TraceFollower::poll(BrickRun &run, QString *error)
{
    const quint64 inode = InodeOf(m_path);
    const qint64 size = QFile(m_path).size();
    if (inode == 0)
        return Result::Unchanged; // between an old file's removal and the new one's creation
    if (inode != m_inode || size < m_offset)
        return open(m_path, run, error) ? Result::Restarted : Result::Failed;
    if (size == m_offset)
        return Result::Unchanged;
    return readFrom(m_offset, run, error) ? Result::Grew : Result::Failed;
}

bool TraceFollower::readFrom(qint64 offset, BrickRun &run, QString *error)
{
    QByteArray bytes;
    QString why;
    if (!ReadWholeFile(m_path, kMaxTraceBytes, QStringLiteral("a trace"), &bytes, &why, offset)) {
        if (error)
            *error = QStringLiteral("Cannot read the trace %1: %2").arg(m_path, why);
        return false;
    }
    m_offset = offset + bytes.size();
    if (m_reader.feed(bytes, run, &why))
        return true;
    if (error)
        *error = QStringLiteral("%1 is not a virtual RCX trace: %2").arg(m_path, why);
    return false;
}

} // namespace arm
