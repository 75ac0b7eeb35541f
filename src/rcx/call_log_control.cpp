/*
 * Turns every control call except reading the port number into one text line, and answers queries
 * with whatever results were set beforehand. Only log() writes m_calls, so the list keeps call
 * order. The result setters, the emit helpers and setBusy never add a line.
 */
#include "rcx/call_log_control.h"

// The member becomes its integer enum value, and each argument, already text, follows after one
// space. For example setPower("AB", 2, 7) gives the SetPower number, then " AB 2 7". An empty
// argument still adds its space.
void CallLogControl::log(RcxMember member, const QStringList &args)
{
    QString line = QString::number(static_cast<int>(member));
    for (const QString &arg : args)
        line += QLatin1Char(' ') + arg;
    m_calls.append(line);
}

static QString num(int value)
{
    return QString::number(value);
}

// Reading the port number is not logged (windows read it for every status text); setting it is.
int CallLogControl::serialPortNumber() const
{
    return m_port;
}

// The port is stored before logging, so a read right after sees the new value; unlike the infrared
// control, no range is enforced.
void CallLogControl::setSerialPortNumber(int port)
{
    m_port = port;
    log(RcxMember::SerialPortNumber, {num(port)});
}

QString CallLogControl::versionText()
{
    log(RcxMember::VersionText);
    return m_versionText;
}

bool CallLogControl::openCommunication()
{
    log(RcxMember::OpenCommunication);
    return m_openResult;
}

void CallLogControl::closeCommunication()
{
    log(RcxMember::CloseCommunication);
}

bool CallLogControl::towerConnected()
{
    log(RcxMember::TowerConnected);
    return m_towerConnected;
}

bool CallLogControl::towerWorking()
{
    log(RcxMember::TowerWorking);
    return m_towerWorking;
}

bool CallLogControl::rcxFound()
{
    log(RcxMember::RcxFound);
    return m_rcxFound;
}

int CallLogControl::batteryLevel()
{
    log(RcxMember::BatteryLevel);
    return m_battery;
}

void CallLogControl::switchOff()
{
    log(RcxMember::SwitchOff);
}
void CallLogControl::playSound(int sound)
{
    log(RcxMember::PlaySound, {num(sound)});
}
void CallLogControl::motorsOn(const QString &motors)
{
    log(RcxMember::MotorsOn, {motors});
}
void CallLogControl::motorsOff(const QString &motors)
{
    log(RcxMember::MotorsOff, {motors});
}
void CallLogControl::setForward(const QString &motors)
{
    log(RcxMember::SetForward, {motors});
}
void CallLogControl::setReverse(const QString &motors)
{
    log(RcxMember::SetReverse, {motors});
}

// Arguments appear in call order, motors then source then power, with the numbers in decimal.
void CallLogControl::setPower(const QString &motors, int source, int power)
{
    log(RcxMember::SetPower, {motors, num(source), num(power)});
}

void CallLogControl::selectProgramSlot(int slot)
{
    log(RcxMember::SelectProgramSlot, {num(slot)});
}

void CallLogControl::beginTask(int task)
{
    log(RcxMember::BeginTask, {num(task)});
}
void CallLogControl::endTask()
{
    log(RcxMember::EndTask);
}
void CallLogControl::wait(int source, int time)
{
    log(RcxMember::Wait, {num(source), num(time)});
}

void CallLogControl::beginLoop(int source, int count)
{
    log(RcxMember::BeginLoop, {num(source), num(count)});
}

void CallLogControl::endLoop()
{
    log(RcxMember::EndLoop);
}
void CallLogControl::startTask(int task)
{
    log(RcxMember::StartTask, {num(task)});
}
void CallLogControl::stopAllTasks()
{
    log(RcxMember::StopAllTasks);
}

// The path is only recorded; no file is read.
void CallLogControl::downloadFirmware(const QString &path)
{
    log(RcxMember::DownloadFirmware, {path});
}

// The phrase is logged as given, and the preset result is returned, which is empty unless
// setUnlockResult changed it.
QString CallLogControl::unlockFirmware(const QString &phrase)
{
    log(RcxMember::UnlockFirmware, {phrase});
    return m_unlockResult;
}
