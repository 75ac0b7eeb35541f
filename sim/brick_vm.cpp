/*
 * Runs compiled task code for kTasks tasks on a millisecond clock. runUntil takes the tasks in
 * turn, each allowed kInstructionsPerMs instructions in a millisecond and skipped while its wakeAt
 * lies ahead; step checks each instruction's bounds, and execute decodes it and changes motors,
 * variables, loop counters or pc. When debugging_ is set, debugStop runs before each instruction
 * and can pause the machine for a breakpoint or a finished step; pause, resume and runToNextLine
 * set that state. Every event goes out through emitLine stamped with now_, and motor changes go to
 * motorSink_ when one is set.
 */
#include "brick_vm.h"

#include "rcx/opcodes.h"

#include <algorithm>
#include <iterator>

using rcx::Op;

namespace
{

// Trace names for motor indexes 0, 1 and 2.
constexpr char kMotorNames[3] = {'A', 'B', 'C'};

// Little-endian signed 16 bits: bytes 0x34 0x12 give 0x1234, and 0xff 0xff give -1. Reads at and
// at+1, which step has already checked lie inside the code.
int16_t le16(const QByteArray &code, int at)
{
    return static_cast<int16_t>(static_cast<uint8_t>(code[at]) |
                                (static_cast<uint8_t>(code[at + 1]) << 8));
}

uint8_t u8(const QByteArray &code, int at)
{
    return static_cast<uint8_t>(code[at]);
}

// 0 for an opcode this machine does not know.
int instructionLength(uint8_t op)
{
    return rcx::taskInstructionLength(static_cast<Op>(op));
}

// The task instructions a host may also send as direct commands.
constexpr Op kDirectCommands[] = {
    Op::StopAllTasks,        Op::PowerOff,      Op::SetMotorOnOff, Op::SetMotorDirection,
    Op::PlaySound,           Op::StartTask,     Op::StopTask,      Op::SetPowerDownDelay,
    Op::SetTransmitterRange, Op::SetMotorPower, Op::SetVariable,   Op::AddVariable,
    Op::SubVariable,
};

// executeDirect accepts only these opcodes.
bool isDirectCommand(uint8_t op)
{
    return std::any_of(std::begin(kDirectCommands), std::end(kDirectCommands),
                       [op](Op direct) { return static_cast<uint8_t>(direct) == op; });
}

// Each range is half-open: first is inside it, second is not.
bool InRanges(const BrickVm::Ranges &ranges, int pc)
{
    return std::any_of(ranges.begin(), ranges.end(),
                       [pc](const auto &r) { return pc >= r.first && pc < r.second; });
}

// The first range that holds pc, or nullptr when none does.
const std::pair<int, int> *RangeOf(const BrickVm::Ranges &ranges, int pc)
{
    for (const auto &r : ranges)
        if (pc >= r.first && pc < r.second)
            return &r;
    return nullptr;
}

// Any relation other than Greater, Less or Equal is taken as not-equal.
bool relationHolds(int relation, int a, int b)
{
    switch (static_cast<rcx::Relation>(relation)) {
    case rcx::Relation::Greater:
        return a > b;
    case rcx::Relation::Less:
        return a < b;
    case rcx::Relation::Equal:
        return a == b;
    default:
        return a != b;
    }
}

} // namespace

BrickVm::BrickVm(quint32 seed) : random_(seed) {}

bool BrickVm::anyTaskRunning() const
{
    return std::any_of(tasks_.begin(), tasks_.end(), [](const Task &t) { return t.running; });
}

bool BrickVm::taskRunning(int task) const
{
    return task >= 0 && task < kTasks && tasks_[task].running;
}

// The earliest moment any running task can run again; none while paused. A task that spent its
// slice waits for the next millisecond, and one whose wakeAt has passed can run now: at now_ 100,
// wakeAt 50 gives 100, and a spent slice gives 101.
std::optional<qint64> BrickVm::nextWakeup() const
{
    std::optional<qint64> next;
    if (paused_)
        return next;
    for (const Task &t : tasks_) {
        if (!t.running)
            continue;
        const qint64 at = t.usedThisMs >= kInstructionsPerMs ? now_ + 1 : std::max(t.wakeAt, now_);
        if (!next || at < *next)
            next = at;
    }
    return next;
}

void BrickVm::runUntil(qint64 hostUntil)
{
    // In host time the paused span is added to hostOffset_, so it is never run later: paused at
    // now_ 1000 and caught up to host 1500, the offset becomes at least 500, and after resuming
    // host 1600 means brick time 1100.
    if (paused_) {
        if (!virtualTime_)
            hostOffset_ = std::max(hostOffset_, hostUntil - now_);
        return;
    }
    // In virtual time the caller's time is the brick's own.
    const qint64 until = virtualTime_ ? hostUntil : hostUntil - hostOffset_;
    for (;;) {
        bool progressed = false;
        for (int k = 0; k < kTasks; ++k) {
            // The starting task moves on by one each pass, so no task is always first within a
            // millisecond.
            const int i = (nextTask_ + k) % kTasks;
            Task &t = tasks_[i];
            if (!t.running || t.wakeAt > now_ || t.usedThisMs >= kInstructionsPerMs)
                continue;
            progressed = true;
            // A task keeps running until it waits, stops, or spends its slice for this
            // millisecond.
            while (t.running && t.wakeAt <= now_ && t.usedThisMs < kInstructionsPerMs) {
                // Returns without moving the clock, so the pause happens at now_.
                if (debugging_ && debugStop(i))
                    return;
                ++t.usedThisMs;
                // Wait and Stop both end this task's turn.
                if (step(i) != Step::Next)
                    break;
            }
            if (paused_) // the stepped task ended
                return;
        }
        nextTask_ = (nextTask_ + 1) % kTasks;
        // Passes repeat at the same millisecond until no task can run.
        if (progressed)
            continue;
        const std::optional<qint64> next = nextWakeup();
        // Stops when no task will wake, or when the next wakeup is past the target.
        if (!next || *next > until)
            break;
        // A new millisecond gives every task a fresh slice.
        if (*next > now_) {
            now_ = *next;
            for (Task &t : tasks_)
                t.usedThisMs = 0;
        }
    }
    // The clock then reaches the target, except in virtual time with no task running, where it
    // stays at the last event; in virtual time, after the last task ends at 300, runUntil(5000)
    // leaves now_ at 300.
    if (until > now_ && !(virtualTime_ && !anyTaskRunning())) {
        now_ = until;
        for (Task &t : tasks_)
            t.usedThisMs = 0;
    }
}

BrickVm::Step BrickVm::step(int taskIndex)
{
    Task &t = tasks_[taskIndex];
    const QByteArray &code = (*program_)[taskIndex];
    // Running exactly to the end of the code is a normal end.
    if (t.pc == code.size()) {
        endTask(taskIndex, QStringLiteral("ended"));
        return Step::Stop;
    }
    const uint8_t op = u8(code, t.pc);
    const int length = instructionLength(op);
    // An unknown opcode, or one whose arguments run past the code, stops the task and logs the
    // opcode in two hex digits.
    if (length == 0 || t.pc + length > code.size()) {
        endTask(taskIndex, QStringLiteral("stopped bad opcode %1 at %2")
                               .arg(op, 2, 16, QLatin1Char('0'))
                               .arg(t.pc));
        return Step::Stop;
    }
    int pc = t.pc;
    // Cleared so that a StartTask of this very task during execute shows up below.
    t.restarted = false;
    t.lastPc = t.pc;
    // Once an instruction has run, the breakpoint skip that resume set no longer applies.
    t.resumedAt = -1;
    // Set only while execute runs; -1 at any other time.
    runningTask_ = taskIndex;
    runningPc_ = t.pc;
    const Step result = execute(taskIndex, code, pc);
    runningTask_ = runningPc_ = -1;
    // A task that stopped, or restarted itself, keeps the state that did it; the new pc is not
    // written over it.
    if (!t.running || t.restarted)
        return result;
    // A pc equal to the code size ends the task at its next step; anything outside, including the
    // -1 from a loop end with no counter, is a bad branch.
    if (pc < 0 || pc > code.size()) {
        endTask(taskIndex, QStringLiteral("stopped bad branch at %1").arg(t.pc));
        return Step::Stop;
    }
    t.pc = pc;
    return result;
}

// Runs the instruction at pc and leaves pc at the next one. taskIndex is -1 for a direct
// command, which never branches or waits.
BrickVm::Step BrickVm::execute(int taskIndex, const QByteArray &code, int &pc)
{
    const int at = pc;
    const uint8_t op = u8(code, at);
    // pc already points past this instruction; the branches below overwrite it.
    pc = at + instructionLength(op);
    const int a = at + 1; // offsets count from the first argument byte
    switch (static_cast<Op>(op)) {
    case Op::SetMotorOnOff:
        setMotors(u8(code, a));
        break;
    case Op::SetMotorDirection:
        setDirections(u8(code, a));
        break;
    case Op::SetMotorPower:
        // The power's source byte is followed by a one-byte argument.
        setPowers(u8(code, a), value(u8(code, a + 1), u8(code, a + 2)));
        break;
    case Op::PlaySound:
        // Sounds above 5 are never traced, and none is unless soundsTraced_.
        if (u8(code, a) <= 5 && soundsTraced_)
            emitLine(QStringLiteral("sound %1").arg(u8(code, a)));
        break;
    case Op::StartTask:
        startTask(u8(code, a));
        break;
    case Op::StopTask:
        stopTask(u8(code, a));
        break;
    case Op::StopAllTasks:
        stopAllTasks();
        break;
    case Op::PowerOff:
        powerOff();
        break;
    case Op::SetPowerDownDelay:
        // Zero makes powerOff do nothing.
        powerDownMinutes_ = u8(code, a);
        break;
    case Op::SetTransmitterRange:
        break;
    case Op::SetVariable:
    case Op::AddVariable:
    case Op::SubVariable: {
        const int index = u8(code, a);
        // An index past the last variable leaves all variables unchanged.
        if (index >= kVariables)
            break;
        // Results wrap to 16 bits: 32767 plus 1 gives -32768.
        const int operand = value(u8(code, a + 1), le16(code, a + 2));
        int16_t &v = variables_[index];
        if (op == static_cast<uint8_t>(Op::SetVariable))
            v = static_cast<int16_t>(operand);
        else if (op == static_cast<uint8_t>(Op::AddVariable))
            v = static_cast<int16_t>(v + operand);
        else
            v = static_cast<int16_t>(v - operand);
        break;
    }
    case Op::Wait: {
        // A negative wait counts as 0; hundredths become milliseconds, so 250 wakes the task 2500
        // ms later.
        const int hundredths = std::max(0, value(u8(code, a), le16(code, a + 1)));
        tasks_[taskIndex].wakeAt = now_ + 10 * qint64(hundredths);
        return Step::Wait;
    }
    case Op::SetLoopCounter: {
        Task &t = tasks_[taskIndex];
        if (t.loopTop < kLoopDepth - 1)
            ++t.loopTop; // a fifth nested counter overwrites the top, as on the brick
        // The count comes from a source byte and a one-byte argument.
        t.loops[t.loopTop] = value(u8(code, a), u8(code, a + 1));
        break;
    }
    case Op::DecLoopCounterNear:
    case Op::DecLoopCounterFar: {
        Task &t = tasks_[taskIndex];
        // Both offsets are unsigned and count forward from the first argument byte, one byte near
        // and two bytes far.
        const int offset = op == static_cast<uint8_t>(Op::DecLoopCounterNear)
                               ? u8(code, a)
                               : static_cast<uint16_t>(le16(code, a));
        // With no counter set, pc -1 makes step end the task as a bad branch.
        if (t.loopTop < 0) {
            pc = -1;
            break;
        }
        // A counter set to 2 falls through twice; the third decrement takes it below zero, pops it
        // and jumps to the exit.
        if (--t.loops[t.loopTop] < 0) {
            --t.loopTop;
            pc = a + offset;
        }
        break;
    }
    case Op::BranchNear: {
        const uint8_t o = u8(code, a);
        // Seven bits of distance, with the high bit for backward: 0x05 gives a+5, 0x85 gives a-5.
        pc = o < 0x80 ? a + o : a - (o & 0x7f);
        break;
    }
    case Op::BranchFar: {
        const uint8_t o = u8(code, a);
        // The low seven bits of the first byte plus 128 times the second give the distance, and
        // the first byte's high bit means backward: 0x83 0x02 gives a-259.
        const int distance = (o & 0x7f) + 128 * u8(code, a + 1);
        pc = (o & 0x80) ? a - distance : a + distance;
        break;
    }
    case Op::TestAndBranchNear:
    case Op::TestAndBranchFar: {
        const uint8_t first = u8(code, a);
        // The first byte holds v1's source in its low four bits and the relation in its top two;
        // v1 has a 16-bit argument at a+2, and v2 takes its source from a+1 and a one-byte
        // argument from a+4.
        const int v1 = value(first & 0x0f, le16(code, a + 2));
        const int v2 = value(u8(code, a + 1), u8(code, a + 4));
        const int offsetAt = a + 5;
        if (!relationHolds(first >> 6, v1, v2)) // branches when the relation fails
            pc = offsetAt + (op == static_cast<uint8_t>(Op::TestAndBranchNear)
                                 ? u8(code, offsetAt)
                                 : le16(code, offsetAt));
        break;
    }
    default:
        // Other known opcodes take up their length and have no effect here.
        break;
    }
    return Step::Next;
}

bool BrickVm::executeDirect(const QByteArray &instruction)
{
    // Refuses an empty instruction, an opcode not in the direct list, or too few bytes for its
    // length.
    if (instruction.isEmpty() || !isDirectCommand(u8(instruction, 0)) ||
        instruction.size() < instructionLength(u8(instruction, 0)))
        return false;
    int pc = 0;
    execute(-1, instruction, pc);
    return true;
}

int BrickVm::value(uint8_t source, int argument)
{
    switch (source) {
    case rcx::kSourceVariable:
        // A variable index outside the table reads as 0.
        return argument >= 0 && argument < kVariables ? variables_[argument] : 0;
    case rcx::kSourceRandom:
        // Uniform from 0 up to argument inclusive, drawn from the generator seeded in the
        // constructor, so the same seed repeats a run; an argument of 0 or less gives 0.
        return argument <= 0 ? 0 : std::uniform_int_distribution<int>(0, argument)(random_);
    default:
        // Any other source gives the argument itself.
        return argument;
    }
}

void BrickVm::startTask(int task)
{
    // Ignored for a task outside the table, with no program loaded, or with no code in its slot.
    if (task < 0 || task >= kTasks || !program_ || (*program_)[task].isEmpty())
        return;
    Task &t = tasks_[task];
    const int used = t.usedThisMs; // a task restarting itself still pays for its slice
    // Resets pc, loop counters and wake time; restarted tells step not to write the old pc back.
    t = Task{};
    t.running = true;
    t.restarted = true;
    t.wakeAt = now_;
    t.usedThisMs = used;
    emitLine(QStringLiteral("task %1 started").arg(task));
}

void BrickVm::stopTask(int task)
{
    // A task that is not running is left alone and logs nothing.
    if (taskRunning(task))
        endTask(task, QStringLiteral("stopped"));
}

void BrickVm::stopAllTasks()
{
    for (int i = 0; i < kTasks; ++i)
        stopTask(i);
}

void BrickVm::powerOff()
{
    // With a power-down delay of 0, power-off does nothing at all.
    if (powerDownMinutes_ == 0)
        return;
    stopAllTasks();
    poweredOff_ = true;
    emitLine(QStringLiteral("power-off"));
}

void BrickVm::powerOn()
{
    if (!poweredOff_)
        return;
    poweredOff_ = false;
    emitLine(QStringLiteral("power-on"));
}

void BrickVm::endTask(int task, const QString &how)
{
    tasks_[task].running = false;
    emitLine(QStringLiteral("task %1 %2").arg(task).arg(how));
    // Nothing left to look at: a pause or step must not outlive the program.
    if (!anyTaskRunning()) {
        endPause();
        return;
    }
    // Only the end of the stepped task changes the debug state.
    if (task != stepTask_)
        return;
    // The stepped task is gone: the step is over, and the others stop to be looked at.
    stepTask_ = -1;
    debugging_ = anyBreakpoints();
    pauseBy(task);
}

// True when task `taskIndex` must not run its next instruction yet: the brick paused.
bool BrickVm::debugStop(int taskIndex)
{
    const Task &t = tasks_[taskIndex];
    const QByteArray &code = (*program_)[taskIndex];
    // A step ends when the stepped task's pc leaves the line's ranges; reaching the end of the
    // code is left to endTask.
    if (taskIndex == stepTask_ && t.pc < code.size() && !InRanges(stepLine_, t.pc)) {
        pauseBy(taskIndex);
        return true;
    }
    // The instruction the brick resumed on runs once without stopping again.
    if (t.pc == t.resumedAt)
        return false;
    const std::pair<int, int> *hit = RangeOf(breakpoints_[taskIndex], t.pc);
    // No stop outside a breakpoint, nor when moving forward inside the same range, so a line of
    // several instructions stops only on entry; with range [10,20), going from 12 to 15 runs on,
    // while jumping back from 18 to 10 stops.
    if (!hit || (t.lastPc >= hit->first && t.lastPc < hit->second && t.lastPc < t.pc))
        return false;
    pauseBy(taskIndex);
    return true;
}

void BrickVm::pauseBy(int task)
{
    // pausedBy_ is -1 for a pause from the host, and any step under way is dropped.
    paused_ = true;
    pausedBy_ = task;
    stepTask_ = -1;
    stepLine_.clear();
    // After a pause, debug checks stay on only while some breakpoint is set.
    debugging_ = anyBreakpoints();
}

bool BrickVm::anyBreakpoints() const
{
    return std::any_of(breakpoints_.begin(), breakpoints_.end(),
                       [](const Ranges &r) { return !r.empty(); });
}

void BrickVm::pause()
{
    // A second pause keeps the first one's pausedBy_.
    if (!paused_)
        pauseBy(-1);
}

void BrickVm::resume()
{
    if (!paused_)
        return;
    paused_ = false;
    pausedBy_ = -1;
    // A task standing on a breakpoint runs it now instead of stopping there again. A waiting
    // task's pc is the line after its wait, which it has not reached: its breakpoint holds.
    for (int i = 0; i < kTasks; ++i) {
        Task &t = tasks_[i];
        const bool waiting = t.wakeAt > now_;
        // For example, a task stopped by a breakpoint at pc 10 and not waiting gets resumedAt 10,
        // so debugStop lets that instruction run.
        t.resumedAt = t.running && !waiting && RangeOf(breakpoints_[i], t.pc) ? t.pc : -1;
    }
}

void BrickVm::endPause()
{
    paused_ = false;
    pausedBy_ = -1;
    stepTask_ = -1;
    stepLine_.clear();
    debugging_ = anyBreakpoints();
}

void BrickVm::setBreakpoints(const std::array<Ranges, kTasks> &ranges)
{
    breakpoints_ = ranges;
    // A step under way keeps the checks on even with no breakpoints.
    debugging_ = stepTask_ >= 0 || anyBreakpoints();
}

void BrickVm::runToNextLine(int task, Ranges line)
{
    // Stepping a task that is not running just resumes the brick.
    if (!taskRunning(task)) {
        resume();
        return;
    }
    // Resume also lets a task standing on a breakpoint run past it before the step begins.
    resume();
    stepTask_ = task;
    stepLine_ = std::move(line);
    debugging_ = true;
}

int BrickVm::shownPc(int task) const
{
    if (!taskRunning(task))
        return -1;
    const Task &t = tasks_[task];
    // A waiting task's pc already points past its wait, so it shows the last instruction it ran
    // instead.
    return t.wakeAt > now_ && t.lastPc >= 0 ? t.lastPc : t.pc;
}

void BrickVm::setMotors(uint8_t code)
{
    // The on bit wins over the off bit, and neither means float; only motors whose bit 0 to 2 is
    // set change, and each change is reported once.
    const MotorMode mode = (code & rcx::kMotorOn)    ? MotorMode::On
                           : (code & rcx::kMotorOff) ? MotorMode::Off
                                                     : MotorMode::Float;
    for (int i = 0; i < 3; ++i) {
        if ((code & (1 << i)) && motors_[i].mode != mode) {
            motors_[i].mode = mode;
            emitMotor(i);
        }
    }
}

void BrickVm::setDirections(uint8_t code)
{
    for (int i = 0; i < 3; ++i) {
        if (!(code & (1 << i)))
            continue;
        Motor &m = motors_[i];
        // The flip bit reverses the motor; otherwise the forward bit sets the direction outright.
        const bool forward = (code & rcx::kDirFlip) ? !m.forward : (code & rcx::kDirForward) != 0;
        if (forward != m.forward) {
            m.forward = forward;
            emitMotor(i);
        }
    }
}

void BrickVm::setPowers(uint8_t motors, int power)
{
    // A power outside 0..7 changes no motor.
    if (power < 0 || power > 7)
        return;
    for (int i = 0; i < 3; ++i) {
        if ((motors & (1 << i)) && motors_[i].power != power) {
            motors_[i].power = power;
            emitMotor(i);
        }
    }
}

void BrickVm::emitMotor(int index)
{
    // Indexed by the MotorMode value.
    static const char *const modes[] = {"off", "on", "float"};
    const Motor &m = motors_[index];
    // With a sink set, motor changes go there and never reach the trace.
    if (motorSink_) {
        motorSink_(index, static_cast<int>(m.mode), m.forward, m.power);
        return;
    }
    emitLine(QStringLiteral("motor %1 %2 %3 %4")
                 .arg(QLatin1Char(kMotorNames[index]))
                 .arg(QLatin1String(modes[static_cast<int>(m.mode)]))
                 .arg(QLatin1String(m.forward ? "fwd" : "rev"))
                 .arg(m.power));
}

void BrickVm::emitLine(const QString &what)
{
    // Without a trace function lines are dropped; each is stamped with now_, as in "1500 task 0
    // started".
    if (trace_)
        trace_(QStringLiteral("%1 %2").arg(now_).arg(what));
}
