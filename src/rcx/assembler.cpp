#include "rcx/assembler.h"

#include "rcx/opcodes.h"

#include <algorithm>

namespace rcx
{

namespace
{

// Largest offsets nqc puts in the near forms; its listings are what real bricks have run.
constexpr int kNearForward = 254; // 37 and 85: unsigned, from the offset byte
constexpr int kNearBack = 126;    // 27 backwards

constexpr int kTestArgsBeforeOffset = 5; // 85/95: relation+source, source, value16, value8
constexpr int kSubVariableSize = 5;      // 34 vv 02 01 00
constexpr int kSetVariableSize = 5;      // 14 vv 02 lo hi
constexpr int kSetCounterSize = 3;       // 82 02 n

char byte(int value)
{
    return static_cast<char>(static_cast<uint8_t>(value));
}

void put(QByteArray &out, Op op)
{
    out.append(byte(static_cast<uint8_t>(op)));
}

void put16(QByteArray &out, int value)
{
    out.append(byte(value & 0xff));
    out.append(byte((value >> 8) & 0xff));
}

int tailSize(int back)
{
    return back <= kNearBack ? 2 : 3;
}

} // namespace

std::optional<uint8_t> motorBits(const QString &motors)
{
    uint8_t bits = 0;
    for (QChar c : motors) {
        if (c == QLatin1Char('X'))
            continue;
        if (c < QLatin1Char('0') || c > QLatin1Char('2'))
            return std::nullopt;
        bits |= static_cast<uint8_t>(1u << (c.unicode() - '0'));
    }
    return bits;
}

TaskAssembler::TaskAssembler(int task, int firstVariable)
    : m_task(task), m_firstVariable(firstVariable)
{
    if (task < 0 || task > 9)
        fail(AssemblyErrorNumber::BadStep,
             QStringLiteral("Task %1 does not exist; the RCX has tasks 0 to 9").arg(task));
}

void TaskAssembler::fail(AssemblyErrorNumber number, const QString &text)
{
    m_errors.append({number, text});
}

bool TaskAssembler::checkSource(int source, const char *what)
{
    if (source == kSourceConstant)
        return true;
    fail(AssemblyErrorNumber::BadStep,
         QStringLiteral("Task %1: %2 takes source 2 (a constant), not %3")
             .arg(m_task)
             .arg(QLatin1String(what))
             .arg(source));
    return false;
}

// Times and counts are the brick's 16-bit signed numbers.
bool TaskAssembler::checkStepValue(int value, const char *what)
{
    if (value <= kMaxStepValue)
        return true;
    fail(AssemblyErrorNumber::BadStep, QStringLiteral("Task %1: %2 %3 is more than the RCX's %4")
                                           .arg(m_task)
                                           .arg(QLatin1String(what))
                                           .arg(value)
                                           .arg(kMaxStepValue));
    return false;
}

std::optional<uint8_t> TaskAssembler::outputs(const QString &motors, const char *what)
{
    const std::optional<uint8_t> bits = motorBits(motors);
    if (!bits)
        fail(AssemblyErrorNumber::BadStep,
             QStringLiteral("Task %1: %2 got the motor list \"%3\"; outputs are 0, 1 and 2")
                 .arg(m_task)
                 .arg(QLatin1String(what), motors));
    return bits;
}

// A list of only unconnected motors ("X") drives nothing, so the step emits nothing.
void TaskAssembler::motorStep(uint8_t op, uint8_t flag, const QString &motors, const char *what)
{
    const std::optional<uint8_t> bits = outputs(motors, what);
    if (!bits || *bits == 0)
        return;
    m_raw.append(byte(op));
    m_raw.append(byte(flag | *bits));
}

void TaskAssembler::motorsOn(const QString &motors)
{
    motorStep(static_cast<uint8_t>(Op::SetMotorOnOff), kMotorOn, motors, "motors on");
}

void TaskAssembler::motorsOff(const QString &motors)
{
    motorStep(static_cast<uint8_t>(Op::SetMotorOnOff), kMotorOff, motors, "motors off");
}

void TaskAssembler::setForward(const QString &motors)
{
    motorStep(static_cast<uint8_t>(Op::SetMotorDirection), kDirForward, motors, "set forward");
}

void TaskAssembler::setReverse(const QString &motors)
{
    motorStep(static_cast<uint8_t>(Op::SetMotorDirection), kDirReverse, motors, "set reverse");
}

// Values the brick has no use for (lines before the main task's STARTPROG are translated
// unchecked) become what the brick would make of them: a power outside 0-7, a sound
// outside 0-5 and a task outside 0-9 do nothing; a negative wait waits no time.
void TaskAssembler::setPower(const QString &motors, int source, int power)
{
    const std::optional<uint8_t> bits = outputs(motors, "set power");
    if (!bits || !checkSource(source, "set power") || *bits == 0 || power < 0 || power > 7)
        return;
    put(m_raw, Op::SetMotorPower);
    m_raw.append(byte(*bits));
    m_raw.append(byte(kSourceConstant));
    m_raw.append(byte(power));
}

void TaskAssembler::wait(int source, int time)
{
    if (!checkSource(source, "wait") || !checkStepValue(time, "wait") || time < 0)
        return;
    put(m_raw, Op::Wait);
    m_raw.append(byte(kSourceConstant));
    put16(m_raw, time);
}

void TaskAssembler::playSound(int sound)
{
    if (sound < 0 || sound > 5)
        return;
    put(m_raw, Op::PlaySound);
    m_raw.append(byte(sound));
}

void TaskAssembler::switchOff()
{
    put(m_raw, Op::PowerOff);
}

void TaskAssembler::startTask(int task)
{
    if (task < 0 || task > 9)
        return;
    put(m_raw, Op::StartTask);
    m_raw.append(byte(task));
}

void TaskAssembler::stopAllTasks()
{
    put(m_raw, Op::StopAllTasks);
}

void TaskAssembler::markLine(int line)
{
    m_marks.push_back({m_raw.size(), -1, false, line});
}

// The loop counter only for a loop with a one-byte count and no counter loop around it, so
// the firmware's counter stack (of disputed depth) is never more than one deep; nqc does
// the same. Every other loop counts in a variable. A negative count runs the body no times.
void TaskAssembler::beginLoop(int source, int count)
{
    if (!checkSource(source, "begin loop") || !checkStepValue(count, "begin loop") || count < 0)
        count = 0; // an error spoils the task anyway; keep the nesting straight
    Loop loop{};
    loop.rawStart = m_raw.size();
    loop.extraStart = m_extra;
    loop.counter = !m_counterOpen && count <= 255;
    m_counterOpen = m_counterOpen || loop.counter;
    loop.count = count;
    loop.variable = -1;
    if (!loop.counter) {
        loop.variable = m_firstVariable + m_openVariables;
        ++m_openVariables;
        m_variablesNeeded = std::max(m_variablesNeeded, m_openVariables);
    }
    m_marks.push_back({m_raw.size(), static_cast<int>(m_loops.size()), false});
    m_open.push_back(static_cast<int>(m_loops.size()));
    m_loops.push_back(loop);
}

void TaskAssembler::endLoop()
{
    if (m_open.empty())
        return;
    const int index = m_open.back();
    m_open.pop_back();
    closeLoop(m_loops[index]);
    m_marks.push_back({m_raw.size(), index, true});
}

// Sizes the loop's head and back branch now that its body is final; inner loops are
// already sized, so their heads and tails count in the body.
void TaskAssembler::closeLoop(Loop &loop)
{
    const int body = static_cast<int>(m_raw.size() - loop.rawStart) + (m_extra - loop.extraStart);
    int head = 0;
    int tail = 0;
    if (loop.counter) {
        // Head: 82 02 n, then at L the decrement (37 d | 92 lo hi); d counts from L + 1.
        for (int decSize : {2, 3}) {
            tail = tailSize(decSize + body + 1);
            loop.farHead = decSize == 3;
            if (decSize + body + tail - 1 <= kNearForward)
                break;
        }
        head = kSetCounterSize + (loop.farHead ? 3 : 2);
        loop.farTail = tail == 3;
        m_counterOpen = false;
    } else {
        // Head: 14 vv 02 n, then at L the exit test (85 .. d | 95 .. lo hi) and 34 vv 02 01 00;
        // d counts from the offset byte, 6 bytes into the test.
        for (int testSize : {7, 8}) {
            tail = tailSize(testSize + kSubVariableSize + body + 1);
            loop.farHead = testSize == 8;
            if (testSize + kSubVariableSize + body + tail - 6 <= kNearForward)
                break;
        }
        head = kSetVariableSize + (loop.farHead ? 8 : 7) + kSubVariableSize;
        loop.farTail = tail == 3;
        --m_openVariables;
    }
    m_extra += head + tail;
}

void TaskAssembler::emitHead(QByteArray &out, const Loop &loop) const
{
    if (loop.counter) {
        put(out, Op::SetLoopCounter);
        out.append(byte(kSourceConstant));
        out.append(byte(loop.count));
        return;
    }
    put(out, Op::SetVariable);
    out.append(byte(loop.variable));
    out.append(byte(kSourceConstant));
    put16(out, loop.count);
}

// The back branch at `tailAddress` to L, then the forward offset in the head at
// `headAddress` (L) is patched now that E, the address after the tail, is known.
void TaskAssembler::emitTail(QByteArray &out, const Loop &loop, int tailAddress,
                             int headAddress) const
{
    const int back = tailAddress + 1 - headAddress;
    if (loop.farTail) {
        put(out, Op::BranchFar);
        out.append(byte(0x80 | (back & 0x7f)));
        out.append(byte(back >> 7));
    } else {
        put(out, Op::BranchNear);
        out.append(byte(0x80 | back));
    }
    const int end = out.size();
    const int offsetAt = headAddress + (loop.counter ? 1 : 1 + kTestArgsBeforeOffset);
    const int forward = end - offsetAt;
    out[offsetAt] = byte(forward & 0xff);
    if (loop.farHead)
        out[offsetAt + 1] = byte(forward >> 8);
}

AssembledTask TaskAssembler::finish()
{
    while (!m_open.empty())
        endLoop();

    AssembledTask result;
    result.number = m_task;
    result.variablesUsed = m_variablesNeeded;
    if (m_firstVariable + m_variablesNeeded > kVariableCount) {
        const int left = std::max(0, kVariableCount - m_firstVariable);
        const QString text =
            m_variablesNeeded > kVariableCount
                ? QStringLiteral("Task %1 needs %2 loop variables; the RCX has %3")
                      .arg(m_task)
                      .arg(m_variablesNeeded)
                      .arg(kVariableCount)
                : QStringLiteral(
                      "Task %1 needs %2 loop variables; only %3 of the RCX's %4 are left for it")
                      .arg(m_task)
                      .arg(m_variablesNeeded)
                      .arg(left)
                      .arg(kVariableCount);
        fail(AssemblyErrorNumber::OutOfVariables, text);
    }
    const qsizetype size = m_raw.size() + m_extra;
    if (size > kProgramMemory)
        fail(AssemblyErrorNumber::TaskTooLarge,
             QStringLiteral("Task %1 needs %2 bytes of byte code; the RCX holds at most %3")
                 .arg(m_task)
                 .arg(size)
                 .arg(kProgramMemory));
    result.errors = m_errors;
    if (!result.ok())
        return result;

    // Walk the steps' bytes and drop in each loop's head and tail where it belongs. The
    // marks were made in time order, which is also their order in the code.
    QByteArray &out = result.code;
    out.reserve(size);
    std::vector<int> headAddress(m_loops.size());
    int copied = 0;
    for (const Mark &mark : m_marks) {
        out.append(m_raw.constData() + copied, mark.at - copied);
        copied = mark.at;
        if (mark.line > 0) {
            if (out.size() < size) // a line at the very end has no code to show
                result.lines.add(int(out.size()), mark.line);
            continue;
        }
        const Loop &loop = m_loops[mark.loop];
        if (mark.tail) {
            emitTail(out, loop, out.size(), headAddress[mark.loop]);
            continue;
        }
        emitHead(out, loop);
        headAddress[mark.loop] = out.size();
        if (loop.counter) {
            put(out, loop.farHead ? Op::DecLoopCounterFar : Op::DecLoopCounterNear);
            out.append(loop.farHead ? 2 : 1, '\0');
        } else {
            put(out, loop.farHead ? Op::TestAndBranchFar : Op::TestAndBranchNear);
            out.append(byte(testArgument(Relation::Less, kSourceConstant)));
            out.append(byte(kSourceVariable));
            put16(out, 0);
            out.append(byte(loop.variable));
            out.append(loop.farHead ? 2 : 1, '\0');
            put(out, Op::SubVariable);
            out.append(byte(loop.variable));
            out.append(byte(kSourceConstant));
            put16(out, 1);
        }
    }
    out.append(m_raw.constData() + copied, m_raw.size() - copied);
    Q_ASSERT(out.size() == size);
    return result;
}

void ProgramAssembler::selectProgram(int)
{
    m_nextVariable = 0;
    m_sizes.clear();
}

TaskAssembler ProgramAssembler::beginTask(int task) const
{
    return TaskAssembler(task, m_nextVariable);
}

AssembledTask ProgramAssembler::endTask(TaskAssembler &task)
{
    AssembledTask result = task.finish();
    if (!result.ok())
        return result;
    int others = 0;
    for (const auto &[number, size] : m_sizes)
        others += number == result.number ? 0 : size; // a task sent again replaces itself
    if (others + result.code.size() > kProgramMemory) {
        result.errors.append(
            {AssemblyErrorNumber::TaskTooLarge,
             QStringLiteral("Task %1 needs %2 bytes of byte code; with the program's other "
                            "tasks (%3 bytes) that is more than the RCX's %4")
                 .arg(result.number)
                 .arg(result.code.size())
                 .arg(others)
                 .arg(kProgramMemory)});
        result.code.clear();
        return result;
    }
    m_sizes[result.number] = static_cast<int>(result.code.size());
    m_nextVariable += result.variablesUsed;
    return result;
}

} // namespace rcx
