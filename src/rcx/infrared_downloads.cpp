// Program and firmware downloads of the infrared control: begin task ... end task assemble
// tasks, which go to the brick once the whole program assembled (a program that does not
// fit leaves the slot as it was), with one download-done when all of it is on the brick.
#include "rcx/assembler.h"
#include "rcx/infrared_control.h"
#include "rcx/link_worker.h"

using rcx::LinkFault;
using rcx::LinkSession;

qint64 InfraredControl::outstandingMs() const
{
    return m_queuedMs;
}

void InfraredControl::settle(int connection, qint64 estimate)
{
    // Work from before the last open or close was already forgotten there.
    if (connection == m_connection)
        m_queuedMs -= estimate;
}

void InfraredControl::startProgram(int slot)
{
    // A program still held is complete once the next one begins.
    sendHeldProgram();
    m_generation++;
    m_programOpen = true;
    m_programStarted = false;
    m_programSlot = slot;
    m_heldTasks.clear();
    m_tasksPending = 0;
    m_programBytes = 0;
    m_programFailed = false;
    m_task.reset();
    *m_program = rcx::ProgramAssembler();
    if (slot >= 0)
        m_program->selectProgram(slot);
}

void InfraredControl::selectProgramSlot(int slot)
{
    startProgram(qBound(0, slot, 4));
}

void InfraredControl::beginTask(int task)
{
    if (!m_programOpen)
        startProgram(-1);
    m_task = std::make_unique<rcx::TaskAssembler>(m_program->beginTask(task));
    updateBusy();
}

void InfraredControl::endTask()
{
    // The main task's second end task comes without a begin task: nothing to download.
    if (!m_task)
        return;
    rcx::AssembledTask assembled = m_program->endTask(*m_task);
    m_task.reset();
    if (!assembled.ok()) {
        for (const rcx::AssemblyError &e : assembled.errors)
            reportError(int(e.number), e.text);
        m_programFailed = true;
        m_heldTasks.clear();
    }
    if (m_programFailed) {
        updateBusy();
        return;
    }
    m_heldTasks.push_back(assembled);
    const qint32 total = qint32(m_queuedMs + heldEstimateMs());
    QMetaObject::invokeMethod(
        this, [this, total] { emit downloadTime(total, 0, 0); }, Qt::QueuedConnection);
}

void InfraredControl::programComplete()
{
    sendHeldProgram();
}

void InfraredControl::abandonProgram()
{
    if (!m_programOpen && !m_task)
        return;
    m_task.reset();
    m_heldTasks.clear();
    m_programFailed = true;
    m_failedGeneration = m_generation;
    updateBusy();
}

qint64 InfraredControl::heldEstimateMs() const
{
    qint64 ms = m_programStarted ? 0 : rcx::RcxLink::estimateProgramStartMs();
    for (const rcx::AssembledTask &t : m_heldTasks)
        ms += rcx::RcxLink::estimateTaskMs(int(t.code.size()), m_taskBlock);
    return ms;
}

void InfraredControl::sendHeldProgram()
{
    if (!m_programOpen || m_programFailed || m_heldTasks.empty())
        return;
    if (!m_programStarted) {
        m_programStarted = true;
        const int slot = m_programSlot;
        postProgramStep(rcx::RcxLink::estimateProgramStartMs(), false,
                        [slot](rcx::RcxLink &link) { return link.beginProgram(slot); });
    }
    // Progress counts over the whole program, so the total is known before any task goes.
    qint64 base = m_programBytes;
    for (const rcx::AssembledTask &assembled : m_heldTasks)
        m_programBytes += assembled.code.size();
    const qint64 total = m_programBytes;
    for (const rcx::AssembledTask &assembled : m_heldTasks) {
        ++m_tasksPending;
        const qint64 estimate =
            rcx::RcxLink::estimateTaskMs(int(assembled.code.size()), m_taskBlock);
        postProgramStep(estimate, true, [this, assembled, base, total](rcx::RcxLink &link) {
            return link.downloadTask(
                assembled.number, assembled.code,
                [this, base, total](qint64 d, qint64) { reportProgress(base + d, total); });
        });
        base += assembled.code.size();
    }
    m_heldTasks.clear();
}

void InfraredControl::postProgramStep(qint64 estimate, bool task,
                                      std::function<LinkFault(rcx::RcxLink &)> work)
{
    m_queuedMs += estimate;
    const int generation = m_generation;
    const int connection = m_connection;
    const QString notOpen = QStringLiteral("Port not open (%1)").arg(portLabel());
    postJob([=, this](LinkSession *s) {
        LinkFault f{LinkFault::Cancelled, QString()};
        // After a failed step the rest of that program is not sent.
        if (s && m_failedGeneration.load() != generation) {
            rcx::RcxLink *link = rcx::liveLink(*s);
            f = link ? work(*link) : LinkFault{LinkFault::PortNotOpen, notOpen};
            if (!f.ok())
                m_failedGeneration = generation;
        }
        QMetaObject::invokeMethod(
            this,
            [this, generation, connection, estimate, task, f] {
                settle(connection, estimate);
                programStepFinished(generation, f, task);
            },
            Qt::QueuedConnection);
    });
}

void InfraredControl::programStepFinished(int generation, const LinkFault &f, bool task)
{
    if (generation != m_generation)
        return;
    if (!f.ok()) {
        // One error per program; the tasks after it are not sent.
        if (!m_programFailed && f.code != LinkFault::Cancelled)
            emit errorOccurred(f.code, f.text);
        m_programFailed = true;
        updateBusy();
        return;
    }
    // Done only when nothing of this program is left to send and no task is being built.
    if (task && --m_tasksPending == 0 && !m_task && !m_programFailed && m_heldTasks.empty()) {
        m_programOpen = false;
        emit downloadDone(0, 0);
    }
    updateBusy();
}

void InfraredControl::downloadFirmware(const QString &path)
{
    rcx::FirmwareImage image;
    QString error;
    if (!rcx::readFirmwareFile(path, &image, &error)) {
        sendHeldProgram();
        reportError(LinkFault::FirmwareFile, error);
        return;
    }
    downloadFirmwareImage(image);
}

void InfraredControl::downloadFirmwareImage(const rcx::FirmwareImage &image)
{
    sendHeldProgram();
    const qint64 estimate = rcx::RcxLink::estimateFirmwareMs(int(image.data.size()));
    m_queuedMs += estimate;
    QMetaObject::invokeMethod(
        this, [this, estimate] { emit downloadTime(qint32(estimate), 0, 0); },
        Qt::QueuedConnection);
    const QString notOpen = QStringLiteral("Port not open (%1)").arg(portLabel());
    const int connection = m_connection;
    postJob([this, image, connection, estimate, notOpen](LinkSession *s) {
        LinkFault f{LinkFault::Cancelled, QString()};
        if (s) {
            rcx::RcxLink *link = rcx::liveLink(*s);
            f = link ? link->downloadFirmware(image,
                                              [this](qint64 d, qint64 t) { reportProgress(d, t); })
                     : LinkFault{LinkFault::PortNotOpen, notOpen};
        }
        QMetaObject::invokeMethod(
            this,
            [this, connection, estimate, f] {
                settle(connection, estimate);
                if (f.ok())
                    emit downloadDone(0, 0);
                else if (f.code != LinkFault::Cancelled)
                    emit errorOccurred(f.code, f.text);
            },
            Qt::QueuedConnection);
    });
}
