#include "fake_brick.h"

#include "rcx/opcodes.h"
#include "rcx/packet.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

FakeBrick::FakeBrick(Responder responder, bool echo)
    : m_responder(std::move(responder)), m_echo(echo)
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(m_master);
    unlockpt(m_master);
    m_slavePath = QString::fromLocal8Bit(ptsname(m_master));
    m_thread = std::thread([this] { run(); });
}

FakeBrick::~FakeBrick()
{
    m_stop = true;
    m_thread.join();
    hangUp();
}

void FakeBrick::hangUp()
{
    std::lock_guard<std::mutex> g(m_lock);
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

QList<QByteArray> FakeBrick::requests() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_requests;
}

QByteArray FakeBrick::rawInput() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_raw;
}

void FakeBrick::run()
{
    QByteArray buffer;
    while (!m_stop) {
        int fd;
        {
            std::lock_guard<std::mutex> g(m_lock);
            fd = m_master;
        }
        if (fd < 0)
            return;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN))
            continue;
        char chunk[512];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0)
            continue;
        const QByteArray got(chunk, n);
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_raw.append(got);
        }
        if (m_echo && ::write(fd, got.constData(), size_t(got.size())) < 0)
            continue;
        buffer.append(got);
        handle(&buffer);
    }
}

void FakeBrick::handle(QByteArray *buffer)
{
    for (;;) {
        const int start = int(buffer->indexOf(QByteArray("\x55\xff\x00", 3)));
        if (start < 0 || buffer->size() < start + 5)
            return;
        const auto op = uint8_t((*buffer)[start + 3]);
        int args = rcx::requestArgCount(op);
        if (rcx::plain(op) == uint8_t(rcx::Op::TransferData)) {
            if (buffer->size() < start + 13)
                return;
            args = 4 + (uint8_t((*buffer)[start + 9]) | (uint8_t((*buffer)[start + 11]) << 8)) + 1;
        }
        const int size = rcx::wireSize(1 + args);
        if (buffer->size() < start + size)
            return;
        QByteArray payload;
        bool valid = true;
        for (int i = 0; i <= args; ++i) {
            const auto b = uint8_t((*buffer)[start + 3 + 2 * i]);
            valid = valid && uint8_t(b ^ uint8_t((*buffer)[start + 4 + 2 * i])) == 0xff;
            payload.append(char(b));
        }
        buffer->remove(0, start + (valid ? size : 1));
        if (!valid)
            continue;
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_requests.append(payload);
        }
        const std::optional<QByteArray> reply = m_responder(payload);
        if (!reply)
            continue;
        QByteArray out(1, char(~op));
        out.append(*reply);
        const QByteArray packet = rcx::encodePacket(out);
        std::lock_guard<std::mutex> g(m_lock);
        if (m_master >= 0 && ::write(m_master, packet.constData(), size_t(packet.size())) < 0)
            return;
    }
}

std::optional<QByteArray> TaskBrick::operator()(const QByteArray &p)
{
    if (silence && silence(p))
        return std::nullopt;
    const auto op = rcx::Op(rcx::plain(uint8_t(p[0])));
    std::lock_guard<std::mutex> g(lock);
    switch (op) {
    case rcx::Op::GetVersions:
        return versions;
    case rcx::Op::GetBattery:
        return QByteArray::fromHex("1e24");
    case rcx::Op::UnlockFirmware:
        return confirmUnlock ? QByteArray(rcx::kUnlockReply) : QByteArray(25, 'x');
    case rcx::Op::DeleteAllTasks:
        tasks.clear();
        return QByteArray();
    default:
        break;
    }
    const auto word = [&](int i) { return uint8_t(p[i]) | (uint8_t(p[i + 1]) << 8); };
    if (op == rcx::Op::StartTaskDownload) {
        pendingLength = word(4);
        if (pendingLength > memory)
            return QByteArray(1, 1);
        pendingTask = word(2);
        nextIndex = 1;
        incoming.clear();
        return QByteArray(1, 0);
    }
    if (op == rcx::Op::TransferData) {
        if (pendingTask < 0)
            return QByteArray(1, 6);
        const int index = word(1);
        if (index != 0 && index != nextIndex)
            return std::nullopt;
        if (const int status = corrupt ? corrupt(p) : 0)
            return QByteArray(1, char(status));
        incoming += p.mid(5, word(3));
        ++nextIndex;
        if (index == 0) {
            if (incoming.size() == pendingLength)
                tasks[pendingTask] = incoming;
            pendingTask = -1;
        }
        return QByteArray(1, 0);
    }
    return QByteArray();
}

QByteArray TaskBrick::held(int task) const
{
    std::lock_guard<std::mutex> g(lock);
    const auto it = tasks.find(task);
    return it == tasks.end() ? QByteArray() : it->second;
}
