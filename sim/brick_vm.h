// The virtual brick's byte-code machine: ten tasks of the selected program scheduled round
// robin on the brick's own millisecond clock, with the outputs (motors, sounds) they drive.
// Every observable change goes to the trace sink as one line "<ms> <what>".
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>

class BrickVm
{
  public:
    static constexpr int kTasks = 10;
    static constexpr int kVariables = 32;
    static constexpr int kLoopDepth = 4;
    // Instructions a task may run within one brick millisecond before it must yield the
    // clock; keeps a loop without waits from freezing virtual time.
    static constexpr int kInstructionsPerMs = 64;

    using TraceSink = std::function<void(const QString &line)>;

    explicit BrickVm(quint32 seed = 1);

    void setTraceSink(TraceSink sink) { trace_ = std::move(sink); }
    // The task bodies the machine runs (the selected program); nullptr = no program.
    void setProgram(const std::array<QByteArray, kTasks> *tasks) { program_ = tasks; }

    qint64 now() const { return now_; }
    // In virtual time the clock moves only while tasks run, so an idle brick's clock stands
    // still between host requests; in real time it follows runUntil's argument.
    void setVirtualTime(bool on) { virtualTime_ = on; }
    // Runs tasks up to brick time `until` (never backwards).
    void runUntil(qint64 until);
    // Earliest brick time at which a task wants to run; empty when no task runs.
    std::optional<qint64> nextWakeup() const;
    bool anyTaskRunning() const;
    bool taskRunning(int task) const;

    // Executes one direct command (a byte-code instruction sent by the host); false when the
    // opcode is not one the host may send this way.
    bool executeDirect(const QByteArray &instruction);

    void startTask(int task);
    void stopTask(int task);
    void stopAllTasks();
    void powerOff();
    // The On-Off button on a brick that is off: it answers again, programs kept.
    void powerOn();

    bool poweredOff() const { return poweredOff_; }
    int variable(int index) const { return variables_[index]; }

  private:
    enum class MotorMode { Off, On, Float };
    struct Motor {
        MotorMode mode = MotorMode::Float;
        bool forward = true;
        int power = 7;
    };
    struct Task {
        bool running = false;
        int pc = 0;
        qint64 wakeAt = 0;
        int usedThisMs = 0;
        bool restarted = false;
        std::array<int, kLoopDepth> loops{};
        int loopTop = -1;
    };
    enum class Step { Next, Wait, Stop };

    Step step(int taskIndex);
    Step execute(int taskIndex, const QByteArray &code, int &pc);
    int value(uint8_t source, int argument);
    void endTask(int task, const QString &how);
    void setMotors(uint8_t code);
    void setDirections(uint8_t code);
    void setPowers(uint8_t motors, int power);
    void emitMotor(int index);
    void emitLine(const QString &what);

    const std::array<QByteArray, kTasks> *program_ = nullptr;
    std::array<Task, kTasks> tasks_{};
    std::array<Motor, 3> motors_{};
    std::array<int16_t, kVariables> variables_{};
    std::mt19937 random_;
    qint64 now_ = 0;
    bool virtualTime_ = false;
    int powerDownMinutes_ = 15;
    bool poweredOff_ = false;
    int nextTask_ = 0;
    TraceSink trace_;
};
