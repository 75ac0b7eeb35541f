/*
 * Runs a fake brick on the master side of a pseudo-terminal. A background thread polls the master,
 * logs every byte, can echo it back like a tower, and passes the gathered bytes to `handle`.
 * `handle` cuts out each complete request, logs its payload and writes back the encoded reply from
 * the responder. One mutex guards the descriptor, the logs and the timing fields, so tests can
 * read logs, hang up or send bytes while the thread runs. `TaskBrick` is a responder that models
 * firmware answers and a block-by-block task download.
 */
#include "fake_brick.h"

#include "rcx/opcodes.h"
#include "rcx/packet.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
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
    // The 20 ms poll in `run` bounds how long this join waits. Closing the master only after the
    // join keeps the thread from reading a closed descriptor.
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

QList<qint64> FakeBrick::quietBefore() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_quietBefore;
}

bool FakeBrick::writeLocked(const QByteArray &bytes)
{
    // Once `hangUp` has closed the master, every write reports failure, and the callers stop
    // echoing or replying.
    if (m_master < 0 || ::write(m_master, bytes.constData(), size_t(bytes.size())) < 0)
        return false;
    if (m_clock)
        m_lastSentMs = m_clock->ms();
    return true;
}

void FakeBrick::sendNow(const QByteArray &bytes)
{
    {
        std::lock_guard<std::mutex> g(m_lock);
        writeLocked(bytes);
    }
    // The pty hands written bytes on asynchronously: wait until the tower's side holds them.
    const int peer =
        ::open(m_slavePath.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    // Polls up to 400 times, 5 ms apart (about two seconds), then returns anyway.
    for (int i = 0; peer >= 0 && i < 400; ++i) {
        int pending = 0;
        if (::ioctl(peer, FIONREAD, &pending) == 0 && pending >= bytes.size())
            break;
        ::usleep(5000);
    }
    if (peer >= 0)
        ::close(peer);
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
        // The short timeout lets the loop notice `m_stop` or a hang-up between reads.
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
            // Taken only when the buffer is empty, so it times the first chunk of a request, not
            // its later chunks.
            if (m_clock && buffer.isEmpty())
                m_quietAtStart = m_lastSentMs < 0 ? -1 : m_clock->ms() - m_lastSentMs;
            // A failed echo means the tower is gone, so the chunk is not decoded and gets no
            // reply.
            if (m_echo && !writeLocked(got))
                continue;
        }
        buffer.append(got);
        handle(&buffer);
    }
}

void FakeBrick::handle(QByteArray *buffer)
{
    for (;;) {
        const int start = int(buffer->indexOf(QByteArray("\x55\xff\x00", 3)));
        // Five bytes are the three header bytes plus the opcode and its complement.
        if (start < 0 || buffer->size() < start + 5)
            return;
        const auto op = uint8_t((*buffer)[start + 3]);
        int args = rcx::requestArgCount(op);
        if (rcx::plain(op) == uint8_t(rcx::Op::TransferData)) {
            if (buffer->size() < start + 13)
                return;
            // Four header arguments, then the data length read from the low byte at 9 and the high
            // byte at 11, plus one checksum byte. For example, length 40 gives 45 arguments.
            args = 4 + (uint8_t((*buffer)[start + 9]) | (uint8_t((*buffer)[start + 11]) << 8)) + 1;
        }
        const int size = rcx::wireSize(1 + args);
        if (buffer->size() < start + size)
            return;
        QByteArray payload;
        bool valid = true;
        // Each byte, opcode included, must be followed by its complement.
        for (int i = 0; i <= args; ++i) {
            const auto b = uint8_t((*buffer)[start + 3 + 2 * i]);
            valid = valid && uint8_t(b ^ uint8_t((*buffer)[start + 4 + 2 * i])) == 0xff;
            payload.append(char(b));
        }
        // A bad packet drops only up to its first header byte, so the search resumes one byte
        // later.
        buffer->remove(0, start + (valid ? size : 1));
        if (!valid)
            continue;
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_requests.append(payload);
            if (m_clock)
                m_quietBefore.append(m_quietAtStart);
        }
        const std::optional<QByteArray> reply = m_responder(payload);
        if (!reply)
            continue;
        // The reply opcode is the complement of the opcode exactly as sent, toggle bit included.
        QByteArray out(1, char(~op));
        out.append(*reply);
        const QByteArray packet = rcx::encodePacket(out);
        std::lock_guard<std::mutex> g(m_lock);
        if (!writeLocked(packet))
            return;
    }
}

std::optional<QByteArray> TaskBrick::operator()(const QByteArray &p)
{
    // The silence hook runs before the lock is taken, and for every opcode.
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
    // Reads little-endian 16-bit words at payload offsets.
    const auto word = [&](int i) { return uint8_t(p[i]) | (uint8_t(p[i + 1]) << 8); };
    if (op == rcx::Op::StartTaskDownload) {
        // Status 2 marks a refused task and 1 a task too big for memory. Only status 0 opens the
        // download and resets the block state.
        if (refusedTasks.count(word(2)))
            return QByteArray(1, 2);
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
        // A block index other than 0 or the expected one gets no reply at all.
        if (index != 0 && index != nextIndex)
            return std::nullopt;
        if (const int status = corrupt ? corrupt(p) : 0)
            return QByteArray(1, char(status));
        // Data starts at offset 5, and its length is the word at offset 3.
        incoming += p.mid(5, word(3));
        ++nextIndex;
        // Index 0 ends the download. The task is stored only when the total matches the announced
        // length, and the download closes either way.
        if (index == 0) {
            if (incoming.size() == pendingLength)
                tasks[pendingTask] = incoming;
            pendingTask = -1;
        }
        return QByteArray(1, 0);
    }
    // Any other opcode gets an empty reply.
    return QByteArray();
}

QByteArray TaskBrick::held(int task) const
{
    std::lock_guard<std::mutex> g(lock);
    const auto it = tasks.find(task);
    return it == tasks.end() ? QByteArray() : it->second;
}
