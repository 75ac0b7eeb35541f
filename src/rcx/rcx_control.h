// The RCX communication control: every operation the program uses, each with the member
// number that identifies it, and the three events. The real control speaks the infrared
// protocol; other implementations record calls (obri compile) or stand in for tests.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

// Member numbers of the control's operations, as the program identifies them.
enum class RcxMember : int {
    SerialPortNumber = 1,
    VersionText = 5,
    EndTask = 6,
    StartTask = 14,
    StopAllTasks = 16,
    MotorsOn = 17,
    MotorsOff = 18,
    SetForward = 19,
    SetReverse = 20,
    SetPower = 21,
    OpenCommunication = 22,
    PlaySound = 24,
    DownloadFirmware = 31,
    BatteryLevel = 36,
    RcxFound = 37,
    SwitchOff = 38,
    BeginTask = 39,
    SelectProgramSlot = 48,
    EndLoop = 53,
    Wait = 59,
    BeginLoop = 60,
    UnlockFirmware = 73,
    TowerConnected = 77,
    TowerWorking = 79,
    CloseCommunication = 85,
};

// Source selector passed ahead of a plain value (set power, wait, begin loop).
constexpr int kSourceConstant = 2;

class RcxControl : public QObject
{
    Q_OBJECT
  public:
    using QObject::QObject;
    ~RcxControl() override = default;

    // 1: serial port number 1-4 (COM1-COM4).
    virtual int serialPortNumber() const = 0;
    virtual void setSerialPortNumber(int port) = 0;
    // 5: "ROM MM.mm / FW MM.mm"; empty when no RCX answers; ends in "00.00" without firmware.
    virtual QString versionText() = 0;
    // 22: open communication; true when opened.
    virtual bool openCommunication() = 0;
    // 85: close communication.
    virtual void closeCommunication() = 0;
    // 77: tower connected.
    virtual bool towerConnected() = 0;
    // 79: tower working.
    virtual bool towerWorking() = 0;
    // 37: RCX found.
    virtual bool rcxFound() = 0;
    // 36: battery level in millivolts.
    virtual int batteryLevel() = 0;
    // 38: switch the RCX off.
    virtual void switchOff() = 0;
    // 24: play sound (0 beep, 5 after a program download).
    virtual void playSound(int sound) = 0;
    // 17: motors on; `motors` is a motor list such as "0" or "012".
    virtual void motorsOn(const QString &motors) = 0;
    // 18: motors off.
    virtual void motorsOff(const QString &motors) = 0;
    // 19: set forward direction.
    virtual void setForward(const QString &motors) = 0;
    // 20: set reverse direction.
    virtual void setReverse(const QString &motors) = 0;
    // 21: set power 0-7.
    virtual void setPower(const QString &motors, int source, int power) = 0;
    // 48: select program slot 0-4.
    virtual void selectProgramSlot(int slot) = 0;
    // 39: begin task 0-9; the step operations now build that task.
    virtual void beginTask(int task) = 0;
    // 6: end task: the task is downloaded.
    virtual void endTask() = 0;
    // 59: wait, in 10 ms units.
    virtual void wait(int source, int time) = 0;
    // 60: begin loop.
    virtual void beginLoop(int source, int count) = 0;
    // 53: end loop.
    virtual void endLoop() = 0;
    // 14: start task.
    virtual void startTask(int task) = 0;
    // 16: stop all tasks.
    virtual void stopAllTasks() = 0;
    // 31: download a firmware file.
    virtual void downloadFirmware(const QString &path) = 0;
    // 73: unlock firmware; "Unlock failed" on failure.
    virtual QString unlockFirmware(const QString &phrase) = 0;

    // True while any command or download uses the link: a query, a direct command, a program
    // from select program slot to its last task, a firmware download. Windows hold their
    // link commands meanwhile. A control without a link is never busy.
    virtual bool isBusy() const { return false; }

    // No member of the control: whether port `port` (1-4) leads to the built-in virtual RCX
    // rather than to a tower.
    virtual bool isBuiltInVirtual(int port) const
    {
        Q_UNUSED(port);
        return false;
    }
    // No member of the control: whether the automatic search may open port `port` (1-4). A
    // device that may not be a tower is opened only when the user chooses its port.
    virtual bool automaticMayTry(int port) const
    {
        Q_UNUSED(port);
        return true;
    }
    // No member of the control: the last open communication failed because another program
    // holds the port's tower.
    virtual bool portHeldElsewhere() const { return false; }
    // No member of the control: presses the On-Off button of the built-in virtual RCX the
    // port number leads to, waking it when it was switched off. False when the port leads
    // elsewhere or that brick has not started.
    virtual bool switchOnBuiltInVirtual() { return false; }

    // No member of the control: runs `reached` on this thread once every command asked for
    // before this call has gone out to the brick, so a caller can time what the brick does.
    // A control without a link runs it at once.
    virtual void whenReached(std::function<void()> reached) { reached(); }

    // No member of the control: the compiler calls it after a program's last end task. A
    // control that holds the tasks back until all of them assembled sends them now.
    virtual void programComplete() {}
    // No member of the control: the compiler calls it when the translation stops early. The
    // task being built and the tasks held are dropped; nothing more of the program goes out.
    virtual void abandonProgram() {}

  signals:
    // After a firmware or task download; the two values are not read by the program.
    void downloadDone(int status, int value);
    // A fault the control detected: a 16-bit error number and its text.
    void errorOccurred(int number, const QString &text);
    // Milliseconds the download will take; two more values not read.
    void downloadTime(qint32 milliseconds, int value1, int value2);
    // Bytes of the running download sent so far and in all: a program's over all its tasks,
    // a firmware image's block by block.
    void downloadProgress(qint64 done, qint64 total);
    // isBusy() changed; on the user-interface thread.
    void busyChanged(bool busy);
};
