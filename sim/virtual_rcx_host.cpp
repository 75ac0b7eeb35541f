/*
 * Serves a SimBrick on a pseudo-terminal from one thread. serve polls the pty master and a wake
 * pipe; received bytes are echoed (unless USB), fed to the FrameDecoder, and each whole request is
 * answered by the brick in its own framing. Replies are queued with due times spaced by the line
 * speed and written when due. Other threads touch only the atomics, the command queue under its
 * mutex and the wake pipe, which interrupts poll. start opens the trace, the pty, the pipe and the
 * command handler before the thread; stop undoes them after joining it.
 */
#include "virtual_rcx_host.h"

#include "brick_commands.h"
#include "counter_publisher.h"
#include "fault_injector.h"
#include "rcx/brick_listeners.h"
#include "sim_brick.h"
#include "sim_framing.h"

#include "rcx/line_map.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// The trace file, emptied, when it is a regular file of this user's. A link at its path is not
// followed and another user's file is left alone: at a path others can write (/tmp) they could
// point it at the user's files, or make it first to read along or feed a reader.
int OpenOwnTrace(const QString &path, QString *why)
{
    // O_NOFOLLOW makes a symbolic link fail with ELOOP, and O_NONBLOCK keeps the open from waiting
    // on a FIFO with no reader. The type and owner checks come before ftruncate, so a file that
    // fails them is never emptied.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        *why = errno == ELOOP ? QStringLiteral("it is a symbolic link")
                              : QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        *why = QStringLiteral("it is not a regular file");
    else if (st.st_uid != ::geteuid())
        *why = QStringLiteral("it belongs to another user");
    else if (::ftruncate(fd, 0) != 0)
        *why = QString::fromLocal8Bit(std::strerror(errno));
    else
        return fd;
    ::close(fd);
    return -1;
}

// 2400 baud, 11 bits a character (start, 8 data, parity, stop); the fast-download
// helper talks at 4800 baud with 10 bits a character (no parity).
constexpr double kMsPerByte = 11.0 * 1000.0 / 2400.0;
// One byte takes 11000 / 2400 ≈ 4.58 ms at normal speed and 10000 / 4800 ≈ 2.08 ms in fast
// framing; send spaces reply bytes by these.
constexpr double kMsPerFastByte = 10.0 * 1000.0 / 4800.0;
// How much faster than real time the fast clock may run programs; a program that loops
// forever then still cannot flood the trace.
constexpr double kFastClockFactor = 100.0;
// Caps the virtual milliseconds banked in fastCredit, so even after a long stall the VM runs at
// most one virtual minute in one step.
constexpr double kMaxFastCredit = 60000.0;
// A request that stopped arriving this long ago is given up.
constexpr double kPartialTimeoutMs = 300.0;

// A reply byte and the elapsedMs time at which flushDue may write it to the pty.
struct PendingByte {
    double due;
    char byte;
};

} // namespace

struct VirtualRcxHost::Impl {
    explicit Impl(const SimOptions &o)
        : options(o), brick(o.romOnly, o.seed),
          faults(o.dropRate, o.corruptRate, o.muteAfter, o.seed)
    {
        brick.setBatteryMillivolts(o.batteryMillivolts);
        brick.setSilentOnRepeats(o.silentOnRepeats);
    }

    void serve();
    double elapsedMs() const
    {
        if (options.clock)
            return options.clock();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count();
    }
    void send(QByteArray bytes, double now);
    void flushDue(double now);
    void receive(const QByteArray &bytes, double now);
    void handleRequests(double now);
    void advanceClock(double now);
    int pollTimeout(double now) const;
    void trace(const QString &line);
    void takeCommands(double now);
    void publishCounters(double now);

    SimOptions options;
    SimBrick brick;
    FaultInjector faults;
    FrameDecoder decoder;
    QFile traceFile;
    int master = -1, slave = -1;
    int wake[2] = {-1, -1};
    QString path;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<bool> onPressed{false};
    std::atomic<int> requests{0};
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::deque<PendingByte> output;
    // lineFreeAt is when the last queued byte finishes on the simulated line; lastInput feeds the
    // partial-request timeout; lastTick and fastCredit drive advanceClock on the fast clock.
    double lineFreeAt = 0;
    double lastInput = 0;
    double lastTick = 0;
    double fastCredit = 0;
    CounterPublisher counters;
    int commandHandler = 0;
    std::mutex commandMutex;
    std::vector<sim::BrickCommand> commands; // from viewers, for the serving thread
};

VirtualRcxHost::VirtualRcxHost(const SimOptions &o) : d(std::make_unique<Impl>(o)) {}

VirtualRcxHost::~VirtualRcxHost()
{
    stop();
}

bool VirtualRcxHost::start(QString *error)
{
    // Every failure goes through stop, which closes whatever was opened so far, so start can be
    // tried again.
    auto fail = [&](const QString &text) {
        if (error)
            *error = text;
        stop();
        return false;
    };
    if (d->thread.joinable())
        return true;
    if (!d->options.tracePath.isEmpty()) {
        QString why;
        const int fd = OpenOwnTrace(d->options.tracePath, &why);
        if (fd < 0 || !d->traceFile.open(fd, QIODevice::WriteOnly | QIODevice::Text,
                                         QFileDevice::AutoCloseHandle))
            return fail(QStringLiteral("Cannot write the trace file %1: %2")
                            .arg(d->options.tracePath, fd < 0 ? why : d->traceFile.errorString()));
    }
    d->brick.vm().setTraceSink([impl = d.get()](const QString &line) { impl->trace(line); });
    d->brick.vm().setVirtualTime(d->options.fastClock);
    char name[256] = {};
    if (openpty(&d->master, &d->slave, name, nullptr, nullptr) != 0)
        return fail(QStringLiteral("Cannot open a pseudo-terminal: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(errno))));
    // Raw from the start, so that a host that sets no line mode (as on USB) sees plain bytes.
    termios raw{};
    tcgetattr(d->slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(d->slave, TCSANOW, &raw);
    // The master is non-blocking so serve's read and flushDue's write never stall the loop.
    fcntl(d->master, F_SETFL, fcntl(d->master, F_GETFL) | O_NONBLOCK);
    fcntl(d->master, F_SETFD, FD_CLOEXEC);
    fcntl(d->slave, F_SETFD, FD_CLOEXEC);
    // The wake pipe lets other threads interrupt serve's poll; it is non-blocking so serve can
    // drain it until empty and writers never wait.
    if (pipe2(d->wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail(QStringLiteral("Cannot create a pipe: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(errno))));
    d->path = QString::fromLocal8Bit(name);
    d->stopping = false;
    // Runs on a viewer's thread: the command is queued under the mutex, and one byte on the wake
    // pipe makes serve pick it up in takeCommands.
    d->commandHandler = sim::AddBrickCommandHandler([impl = d.get()](const sim::BrickCommand &c) {
        {
            const std::lock_guard lock(impl->commandMutex);
            impl->commands.push_back(c);
        }
        const char byte = 0;
        [[maybe_unused]] ssize_t n = write(impl->wake[1], &byte, 1);
    });
    // The thread and the callbacks capture the raw Impl pointer; it stays valid because the
    // destructor's stop joins the thread before d is freed.
    d->thread = std::thread([impl = d.get()] { impl->serve(); });
    return true;
}

void VirtualRcxHost::setBatteryMillivolts(int millivolts)
{
    d->brick.setBatteryMillivolts(millivolts);
}

int VirtualRcxHost::requestsReceived() const
{
    return d->requests;
}

void VirtualRcxHost::pressOnButton()
{
    // The brick belongs to the serving thread: it takes the press at its next turn.
    d->onPressed = true;
    const char byte = 0;
    if (d->wake[1] >= 0) {
        [[maybe_unused]] ssize_t n = write(d->wake[1], &byte, 1);
    }
}

QString VirtualRcxHost::devicePath() const
{
    return d->path;
}

void VirtualRcxHost::stop()
{
    // The handler goes before the pipe is closed, so no callback writes to a closed descriptor.
    if (d->commandHandler) {
        sim::RemoveBrickCommandHandler(d->commandHandler);
        d->commandHandler = 0;
    }
    if (d->thread.joinable()) {
        d->stopping = true;
        const char byte = 0;
        [[maybe_unused]] ssize_t n = write(d->wake[1], &byte, 1);
        d->thread.join();
    }
    // Each descriptor is set to -1 after closing, so a second stop closes nothing twice.
    for (int *fd : {&d->master, &d->slave, &d->wake[0], &d->wake[1]}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
    d->traceFile.close();
}

void VirtualRcxHost::Impl::trace(const QString &line)
{
    // Listeners get every line; the file gets it only when a trace path was given, flushed per
    // line so a reader can follow it live.
    sim::PublishBrickLine(line);
    if (!traceFile.isOpen())
        return;
    traceFile.write(line.toUtf8() + '\n');
    traceFile.flush();
}

void VirtualRcxHost::Impl::serve()
{
    char buffer[4096];
    while (!stopping) {
        // now, read before poll, only sizes the timeout; the work after the wait uses after, the
        // time serve actually woke.
        const double now = elapsedMs();
        pollfd fds[2] = {{master, POLLIN, 0}, {wake[0], POLLIN, 0}};
        if (poll(fds, 2, pollTimeout(now)) < 0 && errno != EINTR)
            break;
        const double after = elapsedMs();
        if (fds[1].revents & POLLIN) {
            char drained[16];
            while (read(wake[0], drained, sizeof drained) > 0) {
            }
        }
        // The press set by pressOnButton is applied here on the serving thread, before this turn's
        // commands and input.
        if (onPressed.exchange(false))
            brick.vm().powerOn();
        takeCommands(after);
        if (fds[0].revents & POLLIN) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0)
                receive(QByteArray(buffer, int(n)), after);
        }
        advanceClock(after);
        // After 300 ms without input, the stuck buffer is given up one byte at a time, reparsing
        // after each drop, so a whole request starting later in it is still answered; the loop
        // ends once every byte is consumed or dropped.
        if (decoder.hasPartial() && after - lastInput > kPartialTimeoutMs) {
            while (decoder.hasPartial()) {
                decoder.dropPartial();
                handleRequests(after);
            }
        }
        flushDue(after);
        publishCounters(after);
    }
}

void VirtualRcxHost::Impl::takeCommands(double now)
{
    std::vector<sim::BrickCommand> taken;
    {
        const std::lock_guard lock(commandMutex);
        // The swap holds the lock only for the exchange, so viewers can queue new commands while
        // these are applied.
        taken.swap(commands);
    }
    if (taken.empty())
        return;
    BrickVm &vm = brick.vm();
    // On the fast clock the VM is advanced first and the commands apply at its virtual time;
    // otherwise they apply at host milliseconds.
    if (options.fastClock) {
        advanceClock(now);
        sim::CatchUpAndApply(vm, vm.now(), taken);
    } else {
        sim::CatchUpAndApply(vm, qint64(now), taken);
    }
}

void VirtualRcxHost::Impl::publishCounters(double now)
{
    counters.poll(
        brick.vm(),
        [this] {
            std::array<QByteArray, 10> tasks;
            for (int t = 0; t < BrickVm::kTasks; ++t)
                tasks[t] = brick.task(brick.currentProgram(), t);
            return rcx::ProgramFingerprint(tasks);
        },
        now);
}

int VirtualRcxHost::Impl::pollTimeout(double now) const
{
    double wait = 1000;
    // The wait is at most 1000 ms, shorter when a reply byte is due, a partial request times out,
    // the VM has a wake-up or counters are due.
    if (!output.empty())
        wait = std::min(wait, output.front().due - now);
    if (decoder.hasPartial())
        wait = std::min(wait, lastInput + kPartialTimeoutMs - now + 1);
    if (const std::optional<qint64> next = brick.vm().nextWakeup())
        wait = std::min(wait, options.fastClock
                                  ? 1.0
                                  : double(*next + brick.vm().hostOffset()) - now);
    if (const std::optional<double> due = counters.dueAt())
        wait = std::min(wait, *due - now);
    // Rounded up so poll does not wake before a deadline; a deadline already past gives 0.
    return std::max(0, int(std::ceil(wait)));
}

void VirtualRcxHost::Impl::advanceClock(double now)
{
    BrickVm &vm = brick.vm();
    if (!options.fastClock) {
        vm.runUntil(qint64(now));
    } else if (!vm.anyTaskRunning() || vm.paused()) {
        fastCredit = 0; // a paused brick's clock stands still
    } else {
        fastCredit = std::min(kMaxFastCredit, fastCredit + (now - lastTick) * kFastClockFactor);
        const qint64 before = vm.now();
        vm.runUntil(before + qint64(fastCredit));
        fastCredit -= double(vm.now() - before);
    }
    // lastTick moves on every call, so idle time is never banked as credit later.
    lastTick = now;
}

void VirtualRcxHost::Impl::receive(const QByteArray &bytes, double now)
{
    lastInput = now;
    // A serial tower echoes what the host sent; the echo also passes the fault injector and may be
    // dropped or changed. USB has no echo.
    if (!options.usb) {
        QByteArray echo = bytes;
        if (faults.pass(&echo))
            send(echo, now);
    }
    advanceClock(now);
    decoder.feed(bytes);
    handleRequests(now);
}

void VirtualRcxHost::Impl::handleRequests(double now)
{
    while (std::optional<SimRequest> request = decoder.next()) {
        // Counted before the fault injector decides, so requestsReceived includes requests that
        // get no answer.
        ++requests;
        if (!faults.answerRequest())
            continue;
        std::optional<QByteArray> reply = brick.handle(request->payload);
        // Updated after each request, so a later request in the same buffer is parsed in the
        // framing the brick just switched to.
        decoder.setFastFraming(brick.fastFraming());
        if (!reply)
            continue;
        QByteArray bytes = encodeReply(*reply, request->fast);
        if (faults.pass(&bytes))
            send(bytes, now);
    }
}

// Queues bytes for the host; the real clock spaces them as the serial line would.
void VirtualRcxHost::Impl::send(QByteArray bytes, double now)
{
    for (char byte : bytes) {
        double due = now;
        if (!options.fastClock) {
            // Each byte is due one byte time after the later of now and the previous byte; three
            // bytes queued at 100 ms on a free line fall due at about 104.6, 109.2 and 113.8 ms.
            due = std::max(now, lineFreeAt) + (brick.fastFraming() ? kMsPerFastByte : kMsPerByte);
            lineFreeAt = due;
        }
        output.push_back({due, byte});
    }
}

void VirtualRcxHost::Impl::flushDue(double now)
{
    QByteArray due;
    while (!output.empty() && output.front().due <= now) {
        due.append(output.front().byte);
        output.pop_front();
    }
    if (due.isEmpty())
        return;
    // Bytes nobody reads (a full pty buffer) are lost, as on the air.
    [[maybe_unused]] ssize_t n = write(master, due.constData(), size_t(due.size()));
}
