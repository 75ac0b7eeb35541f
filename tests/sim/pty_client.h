// A host's end of the virtual RCX's pty for tests: opened and set up the way RCX hosts set
// a serial tower (2400 baud, 8 data bits, odd parity, raw), with bounded reads.
#pragma once

#include "sim_framing.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

class PtyClient
{
  public:
    explicit PtyClient(const QString &path)
    {
        fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0)
            return;
        termios t{};
        tcgetattr(fd_, &t);
        cfmakeraw(&t);
        cfsetspeed(&t, B2400);
        t.c_cflag |= CS8 | PARENB | PARODD | CLOCAL | CREAD;
        tcsetattr(fd_, TCSANOW, &t);
        tcflush(fd_, TCIOFLUSH);
    }
    ~PtyClient()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    PtyClient(const PtyClient &) = delete;
    PtyClient &operator=(const PtyClient &) = delete;

    bool isOpen() const { return fd_ >= 0; }

    void send(const QByteArray &bytes)
    {
        [[maybe_unused]] ssize_t n = ::write(fd_, bytes.constData(), size_t(bytes.size()));
    }
    // A request in normal framing.
    void request(const QByteArray &payload) { send(encodeReply(payload, false)); }

    // Reads until `count` bytes arrived or `timeoutMs` passed.
    QByteArray receive(int count, int timeoutMs = 2000)
    {
        QByteArray got;
        QElapsedTimer timer;
        timer.start();
        while (got.size() < count && timer.elapsed() < timeoutMs) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, int(timeoutMs - timer.elapsed())) <= 0)
                break;
            char buffer[512];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, int(n));
        }
        return got;
    }

    // Everything that arrives until the line has been quiet for `quietMs` (the first byte
    // may take up to two seconds on a busy machine).
    QByteArray receiveUntilQuiet(int quietMs = 300)
    {
        QByteArray got = receive(1, 2000);
        for (;;) {
            const QByteArray more = receive(1 << 16, quietMs);
            if (more.isEmpty() || got.size() > (1 << 20))
                return got;
            got += more;
        }
    }

  private:
    int fd_ = -1;
};
