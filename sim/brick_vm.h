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
#include <utility>
#include <vector>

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
    // Byte ranges [first, last) of one task's code, such as the code of one source line.
    using Ranges = std::vector<std::pair<int, int>>;

    explicit BrickVm(quint32 seed = 1);

    void setTraceSink(TraceSink sink) { trace_ = std::move(sink); }
    // Motor changes go here instead of the trace when set: output 0-2, mode 0 off, 1 on,
    // 2 float, direction, power 0-7. Spares a caller that counts millions of them the text.
    using MotorSink = std::function<void(int output, int mode, bool forward, int power)>;
    void setMotorSink(MotorSink sink) { motorSink_ = std::move(sink); }
    // Sounds still play but write no trace line (a prediction that has enough of them).
    void setSoundsTraced(bool traced) { soundsTraced_ = traced; }
    // The task bodies the machine runs (the selected program); nullptr = no program.
    void setProgram(const std::array<QByteArray, kTasks> *tasks) { program_ = tasks; }

    qint64 now() const { return now_; }
    // In virtual time the clock moves only while tasks run, so an idle brick's clock stands
    // still between host requests; in real time it follows runUntil's argument.
    void setVirtualTime(bool on) { virtualTime_ = on; }
    // Runs tasks up to time `until` (never backwards): brick time in virtual time, else the
    // host's clock, which is brick time plus hostOffset().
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

    // Debugging. While paused the clock stands still: motors hold, waits do not run down,
    // no task runs. On the real clock runUntil's argument keeps moving, so the brick counts
    // the paused time as an offset (hostOffset) and goes on from where it stopped.
    void pause();
    void resume(); // also drops an unfinished step
    // Forgets a pause and an unfinished step without resuming anything at a breakpoint:
    // all tasks stopped, or a new program arrived.
    void endPause();
    bool paused() const { return paused_; }
    // The task whose breakpoint or step paused the brick; -1 for a plain pause.
    int pausedBy() const { return pausedBy_; }
    // A task that enters one of its breakpoint ranges (from an instruction outside it, or
    // when it starts there) pauses the whole brick before running that instruction.
    void setBreakpoints(const std::array<Ranges, kTasks> &ranges);
    // Resumes until `task` is about to run an instruction outside `line` (it reached its
    // next line) or ends, then pauses; the other tasks run meanwhile.
    void runToNextLine(int task, Ranges line);
    qint64 hostOffset() const { return hostOffset_; }
    // The instruction a running task is at: its Wait while it waits, else the next one it
    // runs; -1 when the task does not run.
    int shownPc(int task) const;
    // The task and address of the instruction being run, for a trace sink that wants to
    // know which instruction made a change; task -1 outside a task's instruction.
    int runningTask() const { return runningTask_; }
    int runningPc() const { return runningPc_; }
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
        int lastPc = -1;      // the instruction run last
        int resumedAt = -1;   // a breakpoint here was already reported before resuming
    };
    enum class Step { Next, Wait, Stop };

    Step step(int taskIndex);
    bool debugStop(int taskIndex);
    bool anyBreakpoints() const;
    void pauseBy(int task);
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
    MotorSink motorSink_;
    bool soundsTraced_ = true;
    bool paused_ = false;
    int pausedBy_ = -1;
    bool debugging_ = false; // breakpoints set or a step under way
    std::array<Ranges, kTasks> breakpoints_{};
    int stepTask_ = -1;
    Ranges stepLine_;
    qint64 hostOffset_ = 0;
    int runningTask_ = -1;
    int runningPc_ = -1;
};
