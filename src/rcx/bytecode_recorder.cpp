/*
 * Records a compile's control calls as assembled RCX byte code rather than acting on a brick. Slot
 * selection and begin task go to one ProgramAssembler, which hands out a TaskAssembler for the
 * open task. Step calls reach that assembler only while it exists, and end task returns the
 * finished task with its errors. Errors are kept in order and emitted as they arrive, and only
 * tasks that come back ok() join the list, in end-task order. Link and firmware calls do nothing
 * and report success.
 */
#include "rcx/bytecode_recorder.h"

ByteCodeRecorder::ByteCodeRecorder(QObject *parent) : RcxControl(parent) {}

ByteCodeRecorder::~ByteCodeRecorder() = default;

const std::vector<ByteCodeRecorder::Task> &ByteCodeRecorder::tasks() const
{
    return m_tasks;
}

QStringList ByteCodeRecorder::errors() const
{
    return m_errors;
}

// Keeps the text for errors() and raises errorOccurred with the assembler's error number cast to
// int, so a listener and a later reader of errors() see the same sequence.
void ByteCodeRecorder::report(const rcx::AssemblyError &error)
{
    m_errors.append(error.text);
    emit errorOccurred(static_cast<int>(error.number), error.text);
}

int ByteCodeRecorder::serialPortNumber() const
{
    return m_port;
}

// The number is stored unchecked and only comes back through serialPortNumber, because nothing
// here opens a port.
void ByteCodeRecorder::setSerialPortNumber(int port)
{
    m_port = port;
}

// Queries answer as a ready brick with firmware would, so a compile runs through.
QString ByteCodeRecorder::versionText()
{
    return QStringLiteral("ROM 03.01 / FW 03.09");
}

bool ByteCodeRecorder::openCommunication()
{
    return true;
}

void ByteCodeRecorder::closeCommunication() {}

bool ByteCodeRecorder::towerConnected()
{
    return true;
}

bool ByteCodeRecorder::towerWorking()
{
    return true;
}

bool ByteCodeRecorder::rcxFound()
{
    return true;
}

int ByteCodeRecorder::batteryLevel()
{
    return 9000;
}

// The slot goes to the program assembler, and later begin tasks draw their task assemblers from
// it.
void ByteCodeRecorder::selectProgramSlot(int slot)
{
    m_program.selectProgram(slot);
}

// A begin task while another is open drops the unfinished one: it never reached end task.
void ByteCodeRecorder::beginTask(int task)
{
    m_task = std::make_unique<rcx::TaskAssembler>(m_program.beginTask(task));
}

// The main task's second end task comes with no begin task and does nothing.
void ByteCodeRecorder::endTask()
{
    if (!m_task)
        return;
    // endTask returns the finished task's number, code, line map and errors. The pointer is reset
    // straight after, so later steps do nothing until the next begin task.
    const rcx::AssembledTask done = m_program.endTask(*m_task);
    m_task.reset();
    // Errors are reported whether or not the task succeeded; done.ok() alone decides whether the
    // task is kept, so tasks() never holds a task that failed.
    for (const rcx::AssemblyError &error : done.errors)
        report(error);
    if (done.ok())
        m_tasks.push_back({done.number, done.code, done.lines});
}

void ByteCodeRecorder::markLine(int line)
{
    // With no open task there are no instructions for the mark to attach to, so it is dropped.
    if (m_task)
        m_task->markLine(line);
}

// Step operations build the open task; outside a task there is no brick to act on.
void ByteCodeRecorder::switchOff()
{
    if (m_task)
        m_task->switchOff();
}

void ByteCodeRecorder::playSound(int sound)
{
    if (m_task)
        m_task->playSound(sound);
}

void ByteCodeRecorder::motorsOn(const QString &motors)
{
    if (m_task)
        m_task->motorsOn(motors);
}

void ByteCodeRecorder::motorsOff(const QString &motors)
{
    if (m_task)
        m_task->motorsOff(motors);
}

void ByteCodeRecorder::setForward(const QString &motors)
{
    if (m_task)
        m_task->setForward(motors);
}

void ByteCodeRecorder::setReverse(const QString &motors)
{
    if (m_task)
        m_task->setReverse(motors);
}

void ByteCodeRecorder::setPower(const QString &motors, int source, int power)
{
    if (m_task)
        m_task->setPower(motors, source, power);
}

void ByteCodeRecorder::wait(int source, int time)
{
    if (m_task)
        m_task->wait(source, time);
}

void ByteCodeRecorder::beginLoop(int source, int count)
{
    if (m_task)
        m_task->beginLoop(source, count);
}

void ByteCodeRecorder::endLoop()
{
    if (m_task)
        m_task->endLoop();
}

void ByteCodeRecorder::startTask(int task)
{
    if (m_task)
        m_task->startTask(task);
}

void ByteCodeRecorder::stopAllTasks()
{
    if (m_task)
        m_task->stopAllTasks();
}

// Firmware download and unlock act on nothing; unlock answers with an empty string.
void ByteCodeRecorder::downloadFirmware(const QString &) {}

QString ByteCodeRecorder::unlockFirmware(const QString &)
{
    return QString();
}
