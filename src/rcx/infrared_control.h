// The real RCX control: speaks the infrared protocol through a serial or USB tower, or the
// built-in virtual RCX, on a worker thread. Steps between begin task and end task become
// byte code; end task queues the task; events arrive on the control's own thread. Ports
// that are no device (the built-in virtual RCX) come from rcx/port_backend.h.
#pragma once

#include "rcx/byte_pipe.h"
#include "rcx/rcx_control.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace rcx
{
struct AssembledTask;
struct FirmwareImage;
class LinkWorker;
class ProgramAssembler;
class TaskAssembler;
struct LinkSession;
class PortBackend;
struct LinkFault;
class RcxLink;
} // namespace rcx

class InfraredControl : public RcxControl
{
    Q_OBJECT
  public:
    explicit InfraredControl(QObject *parent = nullptr);
    ~InfraredControl() override;

    // Talks to `path` whatever the port number says (obri --device); empty: use the port map.
    // Without `kind` the opened device decides.
    void setDeviceOverride(const QString &path, std::optional<rcx::TowerKind> kind = std::nullopt);
    // Largest Transfer data block for task downloads.
    void setTaskBlockSize(int bytes);
    // Lets events run until every queued operation has finished, at most `timeoutMs`.
    bool waitUntilIdle(int timeoutMs);
    // The device the current port number leads to ("virtual" resolved to the pty).
    QString currentDevicePath() const { return m_devicePath; }
    // Why the last openCommunication failed, in the system's words; empty after success.
    QString openError() const { return m_openError; }
    // The port as texts name it: "COM1", or the device path given in its place.
    QString portLabel() const;
    // Selects program `slot` on the brick now; true when it answered, which only firmware
    // does. A program download right after it does not select again.
    bool probeSlot(int slot);
    // Downloads an image already read (downloadFirmware reads the file first).
    void downloadFirmwareImage(const rcx::FirmwareImage &image);
    // Reports progress of the running download (bytes done, bytes in all), on this thread.
    void setProgressHandler(std::function<void(qint64, qint64)> handler);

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
    bool isBusy() const override;
    void programComplete() override;
    void abandonProgram() override;
    bool isBuiltInVirtual(int port) const override;
    bool automaticMayTry(int port) const override;
    bool portHeldElsewhere() const override;
    void whenReached(std::function<void()> reached) override;
    bool switchOnBuiltInVirtual() override;

  private:
    struct Query;
    // Queues `job` on the worker, counted as link use until it has run; `afterwards` runs on
    // the worker once the count has dropped (a waiting query wakes only then).
    void postJob(std::function<void(rcx::LinkSession *)> job,
                 std::function<void()> afterwards = {});
    // Announces a change of isBusy().
    void updateBusy();
    // Runs `job` on the worker and waits for its answer while events keep flowing.
    template <typename T> T ask(std::function<T(rcx::LinkSession &)> job, T fallback, int ownMs);
    // A direct command with an empty reply; its failure becomes the error event.
    void sendDirect(const QByteArray &payload);
    // A step when a task is being built, else a direct command.
    void step(const std::function<void(rcx::TaskAssembler &)> &record, const QByteArray &direct);
    void motorStep(uint8_t op, uint8_t flag, const QString &motors,
                   void (rcx::TaskAssembler::*record)(const QString &));
    void startProgram(int slot);
    // Sends the program's tasks assembled so far; the brick is first touched here, once
    // every task up to now assembled. Nothing goes out after an assembly error.
    void sendHeldProgram();
    qint64 heldEstimateMs() const;
    // Queues one step of the program download (its start or a task) on the worker.
    void postProgramStep(qint64 estimate, bool task,
                         std::function<rcx::LinkFault(rcx::RcxLink &)> work);
    void programStepFinished(int generation, const rcx::LinkFault &f, bool task);
    void reportError(int number, const QString &text);
    void reportProgress(qint64 done, qint64 total);
    QString resolveDevice(std::optional<rcx::TowerKind> *kind, QString *error);
    qint64 outstandingMs() const;
    void settle(int connection, qint64 estimate);

    int m_port = 1;
    QString m_override;
    std::optional<rcx::TowerKind> m_overrideKind;
    QString m_devicePath;
    QString m_openError;
    int m_taskBlock;
    std::unique_ptr<rcx::LinkWorker> m_worker;
    // Ports served by the program itself (the built-in virtual RCX), made on first use.
    std::map<QString, std::unique_ptr<rcx::PortBackend>> m_backends;
    std::unique_ptr<rcx::ProgramAssembler> m_program;
    std::unique_ptr<rcx::TaskAssembler> m_task;
    // The program download under way: its number, tasks on their way, whether it failed.
    int m_generation = 0;
    bool m_programOpen = false;
    bool m_programStarted = false; // its select, stop and delete are on their way
    int m_programSlot = -1;
    std::vector<rcx::AssembledTask> m_heldTasks;
    qint64 m_programBytes = 0; // of the program's tasks handed to the link, for its progress
    int m_tasksPending = 0;
    bool m_programFailed = false;
    qint64 m_queuedMs = 0; // estimated time of the downloads queued on this connection
    int m_connection = 0;  // counts opens and closes
    std::atomic<int> m_failedGeneration{-1}; // written by the worker: skip this program's tasks
    std::function<void(qint64, qint64)> m_progress;
    std::atomic<int> m_jobsInFlight{0}; // posted jobs that have not finished running
    bool m_busyShown = false;           // the value busyChanged last announced
};
