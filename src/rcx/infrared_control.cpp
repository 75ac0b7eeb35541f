/*
 * Drives an RCX through an infrared tower from the GUI thread, while link operations run as jobs
 * posted to a LinkWorker. Queries go through ask(), which pumps the event loop until the worker
 * answers or a budget runs out. Direct commands go through sendDirect and report faults back as
 * queued signals. Between begin task and end task, step calls go to a TaskAssembler instead of the
 * link. Opening and closing cancel queued work and reset the held program state, and busy state is
 * derived from jobs in flight, the open task and an unfinished program.
 */
#include "rcx/infrared_control.h"

#include "rcx/assembler.h"
#include "rcx/link_worker.h"
#include "rcx/opcodes.h"
#include "rcx/port_backend.h"
#include "rcx/port_map.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <condition_variable>
#include <mutex>

using rcx::LinkFault;
using rcx::LinkSession;

namespace
{

// kQuerySlackMs pads every ask() budget. kWaitStepMs bounds each event pump in waitUntilIdle and
// each sleep slice of a host-side wait, so a cancel is seen within about that time.
constexpr int kQuerySlackMs = 2000;
constexpr int kWaitStepMs = 50;

// Worst case of one query: every attempt of a small request times out.
int queryBudgetMs(int payloadBytes, int replyBytes, int attempts = rcx::RcxTransport::kAttempts,
                  int extraMs = 0)
{
    // Each attempt may use its transfer timeout, plus extraMs for a reply that is slow to start,
    // plus the transport's quiet time; unlockFirmware, for one, asks for 2 attempts with 2000 ms
    // extra each.
    return attempts * (rcx::RcxTransport::attemptTimeoutMs(payloadBytes, replyBytes) + extraMs +
                       rcx::RcxTransport::kQuietMs);
}

// The char cast keeps only the low byte of each value, which is why callers mask or bound values
// before passing them.
QByteArray payload(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

} // namespace

InfraredControl::InfraredControl(QObject *parent)
    : RcxControl(parent), m_taskBlock(rcx::RcxLink::kDefaultTaskBlock),
      m_worker(std::make_unique<rcx::LinkWorker>()),
      m_program(std::make_unique<rcx::ProgramAssembler>())
{
}

// Queued jobs capture this, so pending work is cancelled first, and the backends are cleared only
// after the worker is gone.
InfraredControl::~InfraredControl()
{
    m_worker->cancelAll();
    m_worker.reset();
    m_backends.clear();
}

void InfraredControl::setDeviceOverride(const QString &path, std::optional<rcx::TowerKind> kind)
{
    m_override = path;
    m_overrideKind = kind;
}

void InfraredControl::setTaskBlockSize(int bytes)
{
    m_taskBlock = bytes;
}

void InfraredControl::setProgressHandler(std::function<void(qint64, qint64)> handler)
{
    m_progress = std::move(handler);
}

void InfraredControl::postJob(std::function<void(LinkSession *)> job,
                              std::function<void()> afterwards)
{
    // The counter rises here on the calling thread and falls on the worker after the job, before
    // afterwards runs, hence the atomic. updateBusy then comes back as a queued call, so
    // busyChanged is emitted on this object's thread.
    m_jobsInFlight.fetch_add(1);
    updateBusy();
    m_worker->post(
        [this, job = std::move(job), afterwards = std::move(afterwards)](LinkSession *s) {
            job(s);
            m_jobsInFlight.fetch_sub(1);
            if (afterwards)
                afterwards();
            QMetaObject::invokeMethod(
                this, [this] { updateBusy(); }, Qt::QueuedConnection);
        });
}

bool InfraredControl::isBusy() const
{
    // A program counts from its slot selection until it is on the brick or has failed.
    return m_jobsInFlight.load() > 0 || m_task || (m_programOpen && !m_programFailed);
}

void InfraredControl::updateBusy()
{
    const bool busy = isBusy();
    // busyChanged fires only on a real change, so a series of finishing jobs does not repeat it.
    if (busy == m_busyShown)
        return;
    m_busyShown = busy;
    emit busyChanged(busy);
}

bool InfraredControl::waitUntilIdle(int timeoutMs)
{
    // Held program work is posted first, so the wait covers it too.
    sendHeldProgram();
    QElapsedTimer clock;
    clock.start();
    // Events are pumped while polling, so signals and busy updates from finished jobs arrive in
    // the meantime; the final processEvents delivers those posted by the last job.
    while (m_worker->pending() > 0) {
        if (clock.elapsed() >= timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, kWaitStepMs);
        QThread::msleep(5);
    }
    QCoreApplication::processEvents();
    return true;
}

template <typename T>
T InfraredControl::ask(std::function<T(LinkSession &)> job, T fallback, int ownMs)
{
    // The state is shared by the waiting caller and the worker's callbacks, so it outlives a
    // caller that gives up. The abandoned flag tells a job that has not started yet to skip its
    // work.
    struct State {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        std::atomic<bool> abandoned{false};
        std::optional<T> value;
    };
    auto state = std::make_shared<State>();
    auto value = std::make_shared<std::optional<T>>();
    postJob(
        [state, value, job](LinkSession *s) {
            // With no session, or once the caller has abandoned the query, the value stays empty
            // and the caller gets the fallback.
            if (s && !state->abandoned)
                *value = job(*s);
        },
        [state, value] {
            std::lock_guard<std::mutex> g(state->lock);
            // This runs on the worker after the job, under the lock, and wakes the waiting caller.
            state->value = std::move(*value);
            state->finished = true;
            state->done.notify_all();
        });
    // Bounded: this query's own worst case plus the work queued ahead of it.
    const qint64 budget = ownMs + outstandingMs() + kQuerySlackMs;
    QElapsedTimer clock;
    clock.start();
    std::unique_lock<std::mutex> g(state->lock);
    // The lock is dropped while events are pumped, so afterwards can finish meanwhile. Each round
    // pumps up to 10 ms of events, then waits up to 10 ms on the condition.
    while (!state->finished && clock.elapsed() < budget) {
        g.unlock();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        g.lock();
        state->done.wait_for(g, std::chrono::milliseconds(10), [&] { return state->finished; });
    }
    const bool finished = state->finished;
    // A finished job without a value and a query that ran out of budget both give the fallback.
    // Marking a timed-out query abandoned keeps a still-queued job from using the link later.
    T answer = finished ? state->value.value_or(fallback) : fallback;
    if (!finished)
        state->abandoned = true;
    g.unlock();
    // The query's use of the link ends as it returns, not when the worker's notice arrives.
    updateBusy();
    return answer;
}

int InfraredControl::serialPortNumber() const
{
    return m_port;
}

void InfraredControl::setSerialPortNumber(int port)
{
    // Ports are clamped to 1..4, so 0 becomes 1 and 9 becomes 4.
    m_port = qBound(1, port, 4);
}

QString InfraredControl::portLabel() const
{
    // An override path is shown as it is; otherwise the port number is labelled COM1 to COM4.
    return m_override.isEmpty() ? QStringLiteral("COM%1").arg(m_port) : m_override;
}

bool InfraredControl::isBuiltInVirtual(int port) const
{
    // An override switches off built-in virtual ports entirely.
    return m_override.isEmpty() && rcx::hasPortBackend(rcx::portMapEntry(port));
}

bool InfraredControl::automaticMayTry(int port) const
{
    return !m_override.isEmpty() || rcx::automaticMayTry(port);
}

bool InfraredControl::portHeldElsewhere() const
{
    // Only the exact text BytePipe gives when a lock or an exclusive terminal refuses the open
    // counts here, so other open errors do not.
    return m_openError == rcx::kTowerInUse;
}

bool InfraredControl::switchOnBuiltInVirtual()
{
    if (!isBuiltInVirtual(m_port))
        return false;
    const auto it = m_backends.find(rcx::portMapEntry(m_port));
    // Pressing the button needs a backend made by an earlier resolveDevice; without one the result
    // is false.
    return it != m_backends.end() && it->second->pressOnButton();
}

QString InfraredControl::resolveDevice(std::optional<rcx::TowerKind> *kind, QString *error)
{
    if (!m_override.isEmpty()) {
        *kind = m_overrideKind;
        return m_override;
    }
    const QString entry = rcx::portMapEntry(m_port);
    // A backend is created once per map entry and kept, so later opens of the same port reuse it.
    auto it = m_backends.find(entry);
    if (it == m_backends.end()) {
        std::unique_ptr<rcx::PortBackend> backend = rcx::makePortBackend(entry);
        if (!backend) {
            *kind = std::nullopt;
            return entry; // a device path: the device says which tower
        }
        it = m_backends.emplace(entry, std::move(backend)).first;
    }
    *kind = it->second->towerKind();
    // The backend supplies both the tower kind and the path; an empty path, with or without error
    // text, becomes m_openError in the caller.
    return it->second->devicePath(error);
}

bool InfraredControl::openCommunication()
{
    QString error;
    std::optional<rcx::TowerKind> kind;
    const QString path = resolveDevice(&kind, &error);
    if (path.isEmpty()) {
        m_openError = error.isEmpty() ? QStringLiteral("no device for this port") : error;
        return false;
    }
    // Work queued for the previous connection is cancelled, and the held tasks and queued wait
    // time are reset, before the new session is built.
    m_worker->cancelAll();
    m_generation++;
    m_programOpen = false;
    m_heldTasks.clear();
    m_tasksPending = 0;
    m_queuedMs = 0;
    m_connection++;
    m_devicePath = path;
    const QString label = portLabel();
    const int block = m_taskBlock;
    const auto *cancel = m_worker->cancelFlag();
    // Empty when open, else why not.
    m_openError = ask<QString>(
        [path, kind, label, block, cancel](LinkSession &s) {
            // On the worker the old link is dropped before the pipe is replaced, because the link
            // was built on that pipe.
            s.link.reset();
            s.pipe = std::make_unique<rcx::BytePipe>(path, kind);
            QString why;
            if (!s.pipe->open(&why)) {
                s.pipe.reset();
                // After a failed open the session holds neither pipe nor link.
                return why.isEmpty() ? QStringLiteral("cannot open") : why;
            }
            s.label = label;
            s.link = std::make_unique<rcx::RcxLink>(*s.pipe, label);
            // The link shares the worker's cancel flag, which a close or reopen uses to cut work
            // short.
            s.link->setCancelFlag(cancel);
            s.link->setTaskBlockSize(block);
            return QString();
        },
        QStringLiteral("the link did not answer"), 1000);
    return m_openError.isEmpty();
}

void InfraredControl::closeCommunication()
{
    m_worker->cancelAll();
    m_generation++;
    m_programOpen = false;
    m_heldTasks.clear();
    m_tasksPending = 0;
    m_queuedMs = 0;
    m_connection++;
    m_task.reset();
    // The link and then the pipe are released on the worker, after the cancelled jobs, while the
    // state on this side is already reset.
    postJob([](LinkSession *s) {
        if (!s)
            return;
        s->link.reset();
        s->pipe.reset();
    });
    updateBusy();
}

bool InfraredControl::towerConnected()
{
    // This only polls the pipe and never talks to the brick, hence the short budget.
    return ask<bool>([](LinkSession &s) { return s.pipe && s.pipe->isHealthy(); }, false, 200);
}

bool InfraredControl::towerWorking()
{
    return ask<bool>(
        [](LinkSession &s) {
            rcx::RcxLink *link = rcx::liveLink(s);
            // The budget allows one attempt, because the echo test checks the tower alone.
            return link && link->transport().echoTest() == rcx::LinkStatus::Ok;
        },
        false, queryBudgetMs(1, 0, 1));
}

bool InfraredControl::rcxFound()
{
    return ask<bool>(
        [](LinkSession &s) {
            rcx::RcxLink *link = rcx::liveLink(s);
            return link && link->alive().ok();
        },
        false, queryBudgetMs(1, 0));
}

QString InfraredControl::versionText()
{
    const QString version = ask<QString>(
        [](LinkSession &s) {
            rcx::RcxLink *link = rcx::liveLink(s);
            rcx::Versions v;
            return link && link->versions(&v).ok() ? v.text() : QString();
        },
        QString(), queryBudgetMs(6, 8));
    // A tower answered here: the automatic search may open this device from now on.
    if (!version.isEmpty() && m_override.isEmpty() && !isBuiltInVirtual(m_port))
        rcx::rememberTowerAt(m_devicePath);
    return version;
}

bool InfraredControl::probeSlot(int slot)
{
    return ask<bool>(
        [slot](LinkSession &s) {
            rcx::RcxLink *link = rcx::liveLink(s);
            // The slot is clamped to 0..4 before selection, so 7 selects slot 4.
            return link && link->selectProgram(qBound(0, slot, 4)).ok();
        },
        false, queryBudgetMs(2, 0));
}

int InfraredControl::batteryLevel()
{
    return ask<int>(
        [](LinkSession &s) {
            rcx::RcxLink *link = rcx::liveLink(s);
            int mv = 0;
            // A failure reads as 0, the same value as the fallback.
            return link && link->battery(&mv).ok() ? mv : 0;
        },
        0, queryBudgetMs(1, 2));
}

QString InfraredControl::unlockFirmware(const QString &phrase)
{
    // The phrase belongs in the firmware image; the brick only ever gets the unlock key.
    Q_UNUSED(phrase);
    const QString failed = QStringLiteral("Unlock failed");
    // Two attempts with 2000 ms extra each leave room for a slower unlock reply. Success returns
    // kUnlockReply as text; anything else returns "Unlock failed".
    return ask<QString>(
        [failed](LinkSession &s) {
            rcx::RcxLink *link = rcx::liveLink(s);
            return link && link->unlock().ok() ? QString::fromLatin1(rcx::kUnlockReply) : failed;
        },
        failed, queryBudgetMs(6, 25, 2, 2000));
}

void InfraredControl::reportError(int number, const QString &text)
{
    // Errors found on the worker are emitted on this object's thread through a queued call.
    QMetaObject::invokeMethod(
        this, [this, number, text] { emit errorOccurred(number, text); }, Qt::QueuedConnection);
}

void InfraredControl::reportProgress(qint64 done, qint64 total)
{
    // The progress handler runs before the signal, and both run on this object's thread.
    QMetaObject::invokeMethod(
        this,
        [this, done, total] {
            if (m_progress)
                m_progress(done, total);
            emit downloadProgress(done, total);
        },
        Qt::QueuedConnection);
}

void InfraredControl::sendDirect(const QByteArray &bytes)
{
    sendHeldProgram(); // commands keep the order they came in
    const QString notOpen = QStringLiteral("Port not open (%1)").arg(portLabel());
    postJob([this, bytes, notOpen](LinkSession *s) {
        if (!s)
            return;
        rcx::RcxLink *link = rcx::liveLink(*s);
        const LinkFault f = link ? link->direct(bytes) : LinkFault{LinkFault::PortNotOpen, notOpen};
        // A cancelled transfer is not reported, because it comes from a close or reopen clearing
        // the queue.
        if (!f.ok() && f.code != LinkFault::Cancelled)
            reportError(f.code, f.text);
    });
}

void InfraredControl::whenReached(std::function<void()> reached)
{
    sendHeldProgram();
    // Not counted as link use: it sends nothing.
    m_worker->post([this, reached = std::move(reached)](LinkSession *) {
        // The callback runs once the jobs posted before it have been handled, as a queued call on
        // this object's thread.
        QMetaObject::invokeMethod(this, reached, Qt::QueuedConnection);
    });
}

void InfraredControl::step(const std::function<void(rcx::TaskAssembler &)> &record,
                           const QByteArray &direct)
{
    // Inside a task the step is recorded for download. Outside a task it is sent at once when it
    // has a direct form, and otherwise dropped.
    if (m_task)
        record(*m_task);
    else if (!direct.isEmpty())
        sendDirect(direct);
}

void InfraredControl::motorStep(uint8_t op, uint8_t flag, const QString &motors,
                                void (rcx::TaskAssembler::*record)(const QString &))
{
    if (m_task) {
        ((*m_task).*record)(motors);
        return;
    }
    // motorBits returns nullopt for a bad list, which is reported as BadStep.
    const std::optional<uint8_t> bits = rcx::motorBits(motors);
    if (!bits) {
        reportError(int(rcx::AssemblyErrorNumber::BadStep),
                    QStringLiteral("Bad motor list \"%1\"").arg(motors));
        return;
    }
    // The on/off or direction flag and the motor mask share one byte, combined with OR.
    if (*bits != 0) // only unconnected motors: nothing to send
        sendDirect(payload({op, flag | *bits}));
}

void InfraredControl::switchOff()
{
    step([](rcx::TaskAssembler &t) { t.switchOff(); }, payload({int(rcx::Op::PowerOff)}));
}

void InfraredControl::playSound(int sound)
{
    step([sound](rcx::TaskAssembler &t) { t.playSound(sound); },
         payload({int(rcx::Op::PlaySound), sound & 0xff}));
}

void InfraredControl::motorsOn(const QString &motors)
{
    motorStep(uint8_t(rcx::Op::SetMotorOnOff), rcx::kMotorOn, motors,
              &rcx::TaskAssembler::motorsOn);
}

void InfraredControl::motorsOff(const QString &motors)
{
    motorStep(uint8_t(rcx::Op::SetMotorOnOff), rcx::kMotorOff, motors,
              &rcx::TaskAssembler::motorsOff);
}

void InfraredControl::setForward(const QString &motors)
{
    motorStep(uint8_t(rcx::Op::SetMotorDirection), rcx::kDirForward, motors,
              &rcx::TaskAssembler::setForward);
}

void InfraredControl::setReverse(const QString &motors)
{
    motorStep(uint8_t(rcx::Op::SetMotorDirection), rcx::kDirReverse, motors,
              &rcx::TaskAssembler::setReverse);
}

void InfraredControl::setPower(const QString &motors, int source, int power)
{
    if (m_task) {
        m_task->setPower(motors, source, power);
        return;
    }
    const std::optional<uint8_t> bits = rcx::motorBits(motors);
    // A direct power level must be 0..7.
    if (!bits || power < 0 || power > 7) {
        reportError(int(rcx::AssemblyErrorNumber::BadStep),
                    QStringLiteral("Bad power step \"%1\" %2").arg(motors).arg(power));
        return;
    }
    if (*bits != 0)
        sendDirect(payload({int(rcx::Op::SetMotorPower), *bits, source, power}));
}

void InfraredControl::startTask(int task)
{
    step([task](rcx::TaskAssembler &t) { t.startTask(task); },
         payload({int(rcx::Op::StartTask), task & 0xff}));
}

void InfraredControl::stopAllTasks()
{
    step([](rcx::TaskAssembler &t) { t.stopAllTasks(); }, payload({int(rcx::Op::StopAllTasks)}));
}

void InfraredControl::beginLoop(int source, int count)
{
    // Loops have no direct form, so outside a task they are ignored.
    if (m_task)
        m_task->beginLoop(source, count);
}

void InfraredControl::endLoop()
{
    if (m_task)
        m_task->endLoop();
}

void InfraredControl::wait(int source, int time)
{
    if (m_task) {
        m_task->wait(source, time);
        return;
    }
    // No direct form: the host waits, in order with the commands around it, and a close
    // cuts the wait short.
    // Queries behind it wait that much longer.
    sendHeldProgram();
    // The time is in tens of milliseconds, clamped to 0..kMaxStepValue, so 150 gives 1500 ms.
    const int ms = qBound(0, time, rcx::kMaxStepValue) * 10;
    const auto *cancel = m_worker->cancelFlag();
    // The connection number is captured now so settle can tell which connection this wait was
    // queued under.
    const int connection = m_connection;
    m_queuedMs += ms;
    postJob([this, ms, cancel, connection](LinkSession *s) {
        QElapsedTimer clock;
        clock.start();
        // The wait sleeps in slices of at most kWaitStepMs and checks the cancel flag between
        // them. With no session the loop ends at once, but settle is still posted.
        while (s && !cancel->load() && clock.elapsed() < ms)
            QThread::msleep(qMin<qint64>(kWaitStepMs, ms - clock.elapsed()));
        QMetaObject::invokeMethod(
            this, [this, ms, connection] { settle(connection, ms); }, Qt::QueuedConnection);
    });
}
