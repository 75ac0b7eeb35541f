// Program and firmware downloads of the infrared control: begin task ... end task become
// queued task downloads, with one download-done when a whole program is on the brick.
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
    m_generation++;
    m_programOpen = true;
    m_tasksPending = 0;
    m_programFailed = false;
    m_task.reset();
    *m_program = rcx::ProgramAssembler();
    if (slot >= 0)
        m_program->selectProgram(slot);
    postProgramStep(rcx::RcxLink::estimateProgramStartMs(), false,
                    [slot](rcx::RcxLink &link) { return link.beginProgram(slot); });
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
    }
    if (m_programFailed) {
        updateBusy();
        return;
    }
    ++m_tasksPending;
    const qint64 estimate = rcx::RcxLink::estimateTaskMs(int(assembled.code.size()), m_taskBlock);
    postProgramStep(estimate, true, [this, assembled](rcx::RcxLink &link) {
        return link.downloadTask(assembled.number, assembled.code,
                                 [this](qint64 d, qint64 t) { reportProgress(d, t); });
    });
    const qint32 total = qint32(m_queuedMs);
    QMetaObject::invokeMethod(
        this, [this, total] { emit downloadTime(total, 0, 0); }, Qt::QueuedConnection);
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
    if (task && --m_tasksPending == 0 && !m_task && !m_programFailed) {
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
        reportError(LinkFault::FirmwareFile, error);
        return;
    }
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
