// The RCX byte-code assembler: turns the step calls of one task (motors, power, wait,
// loops, sounds, task starts) into the task's byte code, and hands out loop variables
// across one program download so that tasks running side by side never share one.
#pragma once

#include "rcx/line_map.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace rcx
{

// Limits of the brick that the assembler enforces.
constexpr int kVariableCount = 32;   // variables 0..31
constexpr int kProgramMemory = 6144; // bytes; no task, and no program, can be larger
constexpr int kMaxStepValue = 32767; // largest wait time and loop count

// Error numbers delivered with the control's error event.
enum class AssemblyErrorNumber : int {
    BadStep = 1101,        // a step whose arguments the RCX cannot take
    OutOfVariables = 1102, // loops nested deeper than the variables left
    TaskTooLarge = 1103,   // byte code larger than the brick can hold
};

struct AssemblyError {
    AssemblyErrorNumber number;
    QString text;
};

// Output bits of a motor list such as "0", "12" or "012" (A = 1, B = 2, C = 4). "X" stands
// for a motor that is not connected and adds no output; nullopt for any other character.
std::optional<uint8_t> motorBits(const QString &motors);

struct AssembledTask {
    int number = 0;
    QByteArray code;
    int variablesUsed = 0;
    LineMap lines;               // empty unless the caller marked lines
    QList<AssemblyError> errors; // non-empty: the task must not be downloaded
    bool ok() const { return errors.isEmpty(); }
};

// Builds one task from the control's step operations and their arguments. Lines before the
// main task's STARTPROG reach it unchecked, so it takes what the brick would: a power, sound
// or task number out of range and a negative wait emit nothing, a negative loop count runs
// the body no times, a stray end loop does nothing and a loop left open closes at the end
// of the task. Calls no compiler makes (a source other than 2, a motor list with characters
// other than 0, 1, 2 and X, a number above 32767) are errors and spoil the whole task.
// Loops are laid out when they close, so every branch gets its near form when it fits.
class TaskAssembler
{
  public:
    // Loop variables are taken upwards from `firstVariable`.
    explicit TaskAssembler(int task, int firstVariable = 0);

    int task() const { return m_task; }

    void motorsOn(const QString &motors);
    void motorsOff(const QString &motors);
    void setForward(const QString &motors);
    void setReverse(const QString &motors);
    void setPower(const QString &motors, int source, int power);
    void wait(int source, int time);
    void beginLoop(int source, int count);
    void endLoop(); // with no loop open: nothing
    void playSound(int sound);
    void switchOff();
    void startTask(int task);
    void stopAllTasks();
    // The steps that follow come from source line `line` (1-based); emits nothing.
    void markLine(int line);

    // Closes any loop still open and lays out the code.
    AssembledTask finish();

  private:
    struct Loop {
        qsizetype rawStart; // body start in m_raw
        int extraStart;     // m_extra when the body began
        bool counter;       // loop counter form (else a variable)
        int count;
        int variable; // variable form only
        bool farHead; // 92 / 95 instead of 37 / 85
        bool farTail; // 72 instead of 27
    };
    // Where a loop's head or back branch goes among the steps' bytes.
    // ... or where a source line's steps begin (line > 0).
    struct Mark {
        qsizetype at;
        int loop;
        bool tail;
        int line = 0;
    };

    std::optional<uint8_t> outputs(const QString &motors, const char *what);
    void motorStep(uint8_t op, uint8_t flag, const QString &motors, const char *what);
    bool checkSource(int source, const char *what);
    bool checkStepValue(int value, const char *what);
    void fail(AssemblyErrorNumber number, const QString &text);
    void closeLoop(Loop &loop);
    void emitHead(QByteArray &out, const Loop &loop) const;
    void emitTail(QByteArray &out, const Loop &loop, int tailAddress, int headAddress) const;

    int m_task;
    int m_firstVariable;
    QByteArray m_raw;          // every step's bytes; loop heads and tails are inserted at the end
    int m_extra = 0;           // bytes of heads and tails of the loops closed so far
    std::vector<Loop> m_loops; // in the order they began
    std::vector<Mark> m_marks;
    std::vector<int> m_open;    // indexes of open loops, innermost last
    bool m_counterOpen = false; // a loop counter loop is open
    int m_openVariables = 0;
    int m_variablesNeeded = 0;
    QList<AssemblyError> m_errors;
};

// One program download: from select program slot to the last end task. Every task gets
// loop variables of its own, since main may start all the others.
class ProgramAssembler
{
  public:
    void selectProgram(int slot);
    TaskAssembler beginTask(int task) const;
    // Finishes `task` and takes its variables and memory; errors when either runs out.
    AssembledTask endTask(TaskAssembler &task);

  private:
    int m_nextVariable = 0;
    std::map<int, int> m_sizes; // task number -> bytes, for the tasks kept so far
};

} // namespace rcx
