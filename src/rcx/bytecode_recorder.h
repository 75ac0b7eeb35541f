// An RCX control that assembles each task into RCX byte code instead of downloading it:
// obri compile --bytecode prints what it collects, and tests read it. Operations outside
// begin task / end task act on nothing; queries give harmless values.
#pragma once

#include "rcx/assembler.h"
#include "rcx/rcx_control.h"

#include <QByteArray>
#include <QStringList>

#include <memory>
#include <vector>

class ByteCodeRecorder : public RcxControl
{
    Q_OBJECT
  public:
    struct Task {
        int number;
        QByteArray code;
        rcx::LineMap lines; // source line of each instruction, when the compile marked them
    };

    explicit ByteCodeRecorder(QObject *parent = nullptr);
    ~ByteCodeRecorder() override;

    // Tasks that assembled cleanly, in the order their end task came.
    const std::vector<Task> &tasks() const;
    // The next steps of the open task come from source line `line`; not a control call, so
    // the calls a compile makes stay as they are.
    void markLine(int line);
    // Every error text, in order; each was also emitted through errorOccurred.
    QStringList errors() const;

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
    void report(const rcx::AssemblyError &error);

    rcx::ProgramAssembler m_program;
    std::unique_ptr<rcx::TaskAssembler> m_task; // the task between begin and end task
    std::vector<Task> m_tasks;
    QStringList m_errors;
    int m_port = 1;
};
