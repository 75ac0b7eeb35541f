#include "rcx/byte_pipe.h"

#include <QElapsedTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace rcx
{

TowerKind towerKindForPath(const QString &path)
{
    return path.contains(QLatin1String("legousbtower")) ? TowerKind::Usb : TowerKind::Serial;
}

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

} // namespace

bool BytePipe::open(QString *error)
{
    close();
    const QByteArray native = m_path.toLocal8Bit();
    const int fd = ::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    if (m_kind == TowerKind::Serial && !configureSerial(fd, error)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

void BytePipe::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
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

bool BytePipe::discardInput()
{
    QByteArray junk;
    for (;;) {
        const ReadStatus s = read(&junk, 0);
        if (s == ReadStatus::Closed)
            return false;
        if (s == ReadStatus::Timeout)
            return true;
        junk.clear();
    }
}

} // namespace rcx
