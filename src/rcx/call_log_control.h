// An RCX control that acts on nothing and records every call as one line: the member
// number, then the arguments, separated by single spaces (e.g. "59 2 100"). obri compile
// prints these lines; tests use it as a stand-in for the real control.
#pragma once

#include "rcx/rcx_control.h"

#include <QStringList>

class CallLogControl : public RcxControl
{
    Q_OBJECT
  public:
    using RcxControl::RcxControl;

    QStringList calls() const { return m_calls; }
    void clear() { m_calls.clear(); }

    // Results the query operations give.
    void setVersionText(const QString &text) { m_versionText = text; }
    void setOpenResult(bool opened) { m_openResult = opened; }
    void setTowerConnected(bool connected) { m_towerConnected = connected; }
    void setTowerWorking(bool working) { m_towerWorking = working; }
    void setRcxFound(bool found) { m_rcxFound = found; }
    void setBattery(int millivolts) { m_battery = millivolts; }
    void setUnlockResult(const QString &result) { m_unlockResult = result; }
    // Stands for a link in use; announces the change as the real control does.
    void setBusy(bool busy)
    {
        if (busy != m_busy)
            emit busyChanged(m_busy = busy);
    }
    bool isBusy() const override { return m_busy; }

    // Raise the control's events as the real control would.
    void emitDownloadDone(int status = 0, int value = 0) { emit downloadDone(status, value); }
    void emitError(int number, const QString &text) { emit errorOccurred(number, text); }
    void emitDownloadTime(qint32 milliseconds, int value1 = 0, int value2 = 0)
    {
        emit downloadTime(milliseconds, value1, value2);
    }
    void emitDownloadProgress(qint64 done, qint64 total) { emit downloadProgress(done, total); }

    int serialPortNumber() const override;
    void setSerialPortNumber(int port) override;
    QString versionText() override;
    bool openCommunication() override;
    void closeCommunication() override;
    bool towerConnected() override;
    bool towerWorking() override;
    bool rcxFound() override;
    int batteryLevel() override;
    void switchOff() override;
    void playSound(int sound) override;
    void motorsOn(const QString &motors) override;
    void motorsOff(const QString &motors) override;
    void setForward(const QString &motors) override;
    void setReverse(const QString &motors) override;
    void setPower(const QString &motors, int source, int power) override;
    void selectProgramSlot(int slot) override;
    void beginTask(int task) override;
    void endTask() override;
    void wait(int source, int time) override;
    void beginLoop(int source, int count) override;
    void endLoop() override;
    void startTask(int task) override;
    void stopAllTasks() override;
    void downloadFirmware(const QString &path) override;
    QString unlockFirmware(const QString &phrase) override;

  private:
    void log(RcxMember member, const QStringList &args = {});

    QStringList m_calls;
    int m_port = 1;
    QString m_versionText;
    bool m_openResult = true;
    bool m_towerConnected = true;
    bool m_towerWorking = true;
    bool m_rcxFound = true;
    int m_battery = 0;
    QString m_unlockResult;
    bool m_busy = false;
};
