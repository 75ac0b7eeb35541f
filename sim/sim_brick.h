// The virtual brick's protocol side: ROM and firmware modes, the five program slots, task
// and firmware downloads, and the answer (or silence) for every request a host sends.
// Requests that act on outputs or tasks go to the byte-code machine it owns.
#pragma once

#include "brick_vm.h"

#include <QByteArray>

#include <array>
#include <atomic>
#include <optional>

class SimBrick
{
  public:
    static constexpr int kPrograms = 5;
    // Bytes of program memory shared by all slots.
    static constexpr int kProgramMemory = 6144;
    static constexpr int kBatteryMillivolts = 9000;

    SimBrick(bool romOnly, quint32 seed);

    BrickVm &vm() { return vm_; }
    const BrickVm &vm() const { return vm_; }
    // The reply payload (opcode + data) for one request, or nothing when the brick stays
    // silent (unknown request, wrong key, ROM without firmware, powered off). A repeated
    // opcode is not acted on again; it gets the previous answer, or silence when the brick
    // is set to stay silent on repeats.
    std::optional<QByteArray> handle(const QByteArray &request);
    // Public sources disagree on what a real brick does with a repeat; both are offered.
    void setSilentOnRepeats(bool silent) { silentOnRepeats_ = silent; }

    bool hasFirmware() const { return mode_ == Mode::Firmware; }
    // True while a fast-download helper image is the running firmware's job.
    bool fastFraming() const { return fastFraming_; }
    int currentProgram() const { return program_; }
    QByteArray task(int program, int task) const { return programs_[program][task]; }
    int freeMemory() const;
    // What Get battery reports; any thread may change it while the brick serves.
    void setBatteryMillivolts(int millivolts) { battery_ = millivolts; }

  private:
    enum class Mode { Rom, Firmware };
    enum class Download { None, Task, Firmware };
    using Program = std::array<QByteArray, BrickVm::kTasks>;

    std::optional<QByteArray> dispatch(uint8_t op, const QByteArray &args);
    std::optional<QByteArray> startTaskDownload(const QByteArray &args);
    std::optional<QByteArray> transferData(const QByteArray &args);
    std::optional<QByteArray> startFirmwareDownload(const QByteArray &args);
    std::optional<QByteArray> unlockFirmware();
    std::optional<QByteArray> deleteFirmware();
    bool firmwareChecksumMatches() const;
    QByteArray memoryMap() const;
    void selectProgram(int program);
    void deleteTasks();

    BrickVm vm_;
    std::atomic<int> battery_{kBatteryMillivolts};
    Mode mode_;
    bool fastFraming_ = false;
    int lastOpcode_ = -1;
    bool silentOnRepeats_ = false;
    QByteArray lastReply_;
    std::array<Program, kPrograms> programs_{};
    int program_ = 0;

    Download download_ = Download::None;
    int downloadProgram_ = 0;
    int downloadTask_ = 0;
    int downloadLength_ = 0;
    int nextBlock_ = 1;
    quint16 firmwareChecksum_ = 0;
    QByteArray received_;
    QByteArray firmwareImage_; // complete image waiting for unlock
};
