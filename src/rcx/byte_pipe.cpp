#include "rcx/byte_pipe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace rcx
{

namespace
{

// 2400 baud, 8 data bits, odd parity, one stop bit, raw, no flow control.
bool configureSerial(int fd, QString *error)
{
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) {
        *error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | PARENB | PARODD | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, B2400);
    cfsetospeed(&tio, B2400);
    if (tcsetattr(fd, TCSANOW, &tio) != 0) {
        // A pseudo-terminal keeps no parity and says so; raw 8-bit is what matters there.
        const int why = errno;
        termios got{};
        if (tcgetattr(fd, &got) != 0 || (got.c_cflag & CSIZE) != CS8 ||
            (got.c_lflag & (ICANON | ECHO))) {
            *error = QString::fromLocal8Bit(strerror(why));
            return false;
        }
    }
    tcflush(fd, TCIOFLUSH);
    return true;
}

// Whether some process has the terminal `device` as its controlling terminal: a shell's
// pseudo-terminal, a serial console. Only /proc tells this for other sessions.
bool controlsASession(dev_t device)
{
    const QDir proc(QStringLiteral("/proc"));
    const QStringList pids = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        if (!pid.front().isDigit())
            continue;
        QFile stat(proc.filePath(pid + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid pgrp session tty_nr ...": comm may hold anything.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 5)
            continue;
        const unsigned tty = fields[4].toUInt();
        const unsigned ttyMajor = (tty >> 8) & 0xfff;
        const unsigned ttyMinor = (tty & 0xff) | ((tty >> 12) & 0xfff00);
        if (tty && ttyMajor == major(device) && ttyMinor == minor(device))
            return true;
    }
    return false;
}

// Why `fd` is no tower, empty when it may be one; `kind` is then the device's.
QString refusal(int fd, std::optional<TowerKind> expected, TowerKind *kind)
{
    struct stat st {
    };
    if (fstat(fd, &st) != 0)
        return QString::fromLocal8Bit(strerror(errno));
    if (!S_ISCHR(st.st_mode))
        return QStringLiteral("not a device");
    const bool terminal = isatty(fd);
    *kind = expected.value_or(terminal ? TowerKind::Serial : TowerKind::Usb);
    if (*kind == TowerKind::Serial && !terminal)
        return QStringLiteral("not a serial port");
    if (terminal && controlsASession(st.st_rdev))
        return QStringLiteral("a terminal in use by another program");
    return QString();
}

// Holds the tower for this pipe alone: another open of a held terminal fails (for all but
// the superuser), and every program that talks to towers takes the lock.
QString holdExclusively(int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? kTowerInUse : QString::fromLocal8Bit(strerror(errno));
    if (isatty(fd) && ::ioctl(fd, TIOCEXCL) != 0)
        return QString::fromLocal8Bit(strerror(errno));
    return QString();
}

} // namespace

bool BytePipe::open(QString *error)
{
    close();
    const QByteArray native = m_path.toLocal8Bit();
    const int fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // A terminal another program holds with TIOCEXCL refuses the open itself.
        *error = errno == EBUSY ? kTowerInUse : QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    TowerKind kind = m_kind;
    QString why = refusal(fd, m_expected, &kind);
    if (why.isEmpty())
        why = holdExclusively(fd);
    if (!why.isEmpty()) {
        *error = why;
        ::close(fd);
        return false;
    }
    m_kind = kind;
    termios saved{};
    const bool terminal = m_kind == TowerKind::Serial && tcgetattr(fd, &saved) == 0;
    if (m_kind == TowerKind::Serial && !configureSerial(fd, error)) {
        if (terminal)
            tcsetattr(fd, TCSANOW, &saved);
        ::ioctl(fd, TIOCNXCL);
        ::close(fd);
        return false;
    }
    m_savedTerminal =
        terminal ? QByteArray(reinterpret_cast<const char *>(&saved), sizeof saved) : QByteArray();
    m_fd = fd;
    return true;
}

void BytePipe::close()
{
    if (m_fd >= 0) {
        if (m_savedTerminal.size() == qsizetype(sizeof(termios)))
            tcsetattr(m_fd, TCSANOW,
                      reinterpret_cast<const termios *>(m_savedTerminal.constData()));
        // The exclusive mark stays with the terminal, not the descriptor.
        if (isatty(m_fd))
            ::ioctl(m_fd, TIOCNXCL);
        ::close(m_fd);
    }
    m_fd = -1;
    m_savedTerminal.clear();
}

bool BytePipe::write(const QByteArray &bytes, int timeoutMs)
{
    if (m_fd < 0)
        return false;
    QElapsedTimer clock;
    clock.start();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        const int left = timeoutMs - int(clock.elapsed());
        if (left <= 0)
            return false;
        pollfd p{m_fd, POLLOUT, 0};
        if (::poll(&p, 1, left) < 0 && errno != EINTR)
            return false;
        if (p.revents & (POLLERR | POLLNVAL))
            return false;
    }
    return true;
}

BytePipe::ReadStatus BytePipe::read(QByteArray *out, int timeoutMs)
{
    if (m_fd < 0)
        return ReadStatus::Closed;
    pollfd p{m_fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, qMax(0, timeoutMs));
    if (ready < 0)
        return errno == EINTR ? ReadStatus::Timeout : ReadStatus::Closed;
    if (ready == 0)
        return ReadStatus::Timeout;
    char buf[512];
    const ssize_t n = ::read(m_fd, buf, sizeof buf);
    if (n > 0) {
        out->append(buf, n);
        return ReadStatus::Data;
    }
    // The USB driver reports a quiet line as ETIMEDOUT; a hung-up pty reads 0 or EIO.
    if (n < 0 && (errno == EAGAIN || errno == EINTR || errno == ETIMEDOUT))
        return ReadStatus::Timeout;
    return ReadStatus::Closed;
}

bool BytePipe::isHealthy() const
{
    if (m_fd < 0)
        return false;
    pollfd p{m_fd, 0, 0};
    if (::poll(&p, 1, 0) < 0)
        return false;
    return !(p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

bool BytePipe::discardInput(bool *discarded)
{
    QByteArray junk;
    for (;;) {
        const ReadStatus s = read(&junk, 0);
        if (s == ReadStatus::Closed)
            return false;
        if (s == ReadStatus::Timeout)
            return true;
        if (discarded)
            *discarded = true;
        junk.clear();
    }
}

} // namespace rcx
