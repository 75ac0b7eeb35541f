/*
 * Runs one task's byte code in two passes and tallies what it did. The first pass steps through
 * the code by instruction length, marking where each instruction starts. It refuses the whole code
 * on an unknown opcode or on an instruction cut off at the end. The second pass executes from
 * address 0 through Machine, which holds the code, 32 sixteen-bit variables and the loop counter
 * stack. Any fault is written into the ReferenceRun and stops execution at the end of that step.
 */
#include "reference_rcx.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// Sums the plays over every sound number; a run that played nothing gives 0.
long ReferenceRun::soundCount() const
{
    long total = 0;
    for (const auto &[sound, count] : sounds)
        total += count;
    return total;
}

namespace
{

// Instruction lengths; only what task byte code may hold.
int lengthOf(uint8_t op)
{
    // Returning 0 makes the first pass refuse the byte, so an opcode not listed here can never
    // execute.
    switch (op) {
    case 0x50:
    case 0x60:
        return 1;
    case 0x21:
    case 0xe1:
    case 0x51:
    case 0x71:
    case 0x81:
    case 0x27:
    case 0x37:
        return 2;
    case 0x72:
    case 0x82:
    case 0x92:
        return 3;
    case 0x13:
    case 0x43:
        return 4;
    case 0x14:
    case 0x34:
        return 5;
    case 0x85:
        return 7;
    case 0x95:
        return 8;
    }
    return 0;
}

struct Machine {
    // A reference: the Machine must not outlive the QByteArray handed to runReference.
    const QByteArray &code;
    ReferenceRun run;
    // One flag per code byte, true where an instruction begins; the first pass fills it and jump
    // reads it.
    std::vector<bool> starts;
    // Zero-initialised, so a variable read before any write gives 0.
    int16_t vars[32] = {};
    std::vector<int> counters; // the loop counter stack, at most 4 deep

    uint8_t at(int i) const { return static_cast<uint8_t>(code[i]); }
    // Little-endian: the bytes 64 00 give 100.
    int word(int i) const { return at(i) | (at(i + 1) << 8); }

    int value(int source, int argument)
    {
        switch (source) {
        case 0:
            // The index is masked to five bits, so argument 33 reads variable 1.
            return vars[argument & 31];
        case 2:
            // The constant is sign-extended from 16 bits: 0xffff gives -1.
            return static_cast<int16_t>(argument);
        }
        // Any other source records a fault but still returns 0, so the caller can finish its step.
        run.fault = QStringLiteral("source %1 is not expected in task code").arg(source);
        return 0;
    }

    bool jump(int &pc, int target)
    {
        // A target equal to code.size() is accepted and ends the run like falling off the end; any
        // other target must be a marked start.
        if (target < 0 || target > code.size() || (target < code.size() && !starts[target])) {
            run.fault = QStringLiteral("branch to %1 lands inside an instruction").arg(target);
            return false;
        }
        pc = target;
        return true;
    }

    // Decrement the top loop counter; past zero, pop and leave the loop.
    bool decrement(int &pc, int target)
    {
        if (counters.empty()) {
            run.fault = QStringLiteral("loop counter used with none set");
            return false;
        }
        // A counter of n lets the loop stay n times: from 2 it goes to 1, then to 0, and only the
        // third decrement reaches -1, pops and branches.
        if (--counters.back() >= 0)
            return true;
        counters.pop_back();
        return jump(pc, target);
    }
};

} // namespace

ReferenceRun runReference(const QByteArray &code, long maxSteps)
{
    Machine m{code, {}, std::vector<bool>(code.size(), false), {}, {}};
    for (int pc = 0; pc < code.size();) {
        const int length = lengthOf(m.at(pc));
        // The bounds check comes before marking, so a truncated last instruction never reads past
        // the end.
        if (length == 0 || pc + length > code.size()) {
            m.run.fault = QStringLiteral("no instruction at %1").arg(pc);
            return m.run;
        }
        m.starts[pc] = true;
        pc += length;
    }

    int pc = 0;
    while (pc < code.size() && m.run.fault.isEmpty()) {
        // Counted before executing, so with maxSteps 3 the fourth instruction faults instead of
        // running.
        if (++m.run.steps > maxSteps) {
            m.run.fault = QStringLiteral("still running after %1 steps").arg(maxSteps);
            break;
        }
        const int here = pc;
        const uint8_t op = m.at(here);
        // pc moves past the instruction first; a taken branch then overwrites it, otherwise
        // execution carries on with the next instruction.
        pc += lengthOf(op);
        const int a = here + 1; // branch offsets count from the first argument byte
        switch (op) {
        case 0x51:
            ++m.run.sounds[m.at(a)];
            break;
        case 0x43:
            m.run.waited += m.value(m.at(a), m.word(a + 1));
            break;
        case 0x82: // a fifth counter overwrites the top instead of pushing
            if (m.counters.size() == 4)
                m.counters.pop_back();
            m.counters.push_back(m.value(m.at(a), m.at(a + 1)));
            m.run.counterDepth = std::max<int>(m.run.counterDepth, m.counters.size());
            break;
        case 0x37:
            m.decrement(pc, a + m.at(a));
            break;
        case 0x92:
            m.decrement(pc, a + m.word(a));
            break;
        case 0x27: {
            const int o = m.at(a);
            // The high bit picks the direction and the low seven bits the distance: 0x85 goes to a
            // - 5, and 0x05 goes to a + 5.
            m.jump(pc, o & 0x80 ? a - (o & 0x7f) : a + o);
            break;
        }
        case 0x72: {
            // The first byte carries the same sign bit, and the second byte adds 128 per unit: the
            // bytes 83 01 go to a - 131.
            const int distance = (m.at(a) & 0x7f) + 128 * m.at(a + 1);
            m.jump(pc, m.at(a) & 0x80 ? a - distance : a + distance);
            break;
        }
        case 0x14:
        case 0x34: {
            const int v = m.at(a);
            // Unlike value(), an index above 31 faults instead of being masked.
            if (v > 31) {
                m.run.fault = QStringLiteral("variable %1 does not exist").arg(v);
                break;
            }
            const int operand = m.value(m.at(a + 1), m.word(a + 2));
            // 0x14 stores the operand and 0x34 subtracts it; the result wraps to 16 bits, and the
            // variable is recorded as written either way.
            m.vars[v] = static_cast<int16_t>(op == 0x14 ? operand : m.vars[v] - operand);
            m.run.variables.insert(v);
            break;
        }
        case 0x85:
        case 0x95: { // branch unless (value1 relation value2)
            // The first argument byte holds the left source in its low nibble and the relation in
            // its top two bits (0 >, 1 <, 2 ==, 3 !=). Left reads the word at a+2; right uses the
            // source at a+1 and the byte at a+4.
            const int left = m.value(m.at(a) & 0x0f, m.word(a + 2));
            const int right = m.value(m.at(a + 1), m.at(a + 4));
            const int relation = m.at(a) >> 6;
            const bool holds = relation == 0   ? left > right
                               : relation == 1 ? left < right
                               : relation == 2 ? left == right
                                               : left != right;
            const int offsetAt = here + 6;
            // The offset counts from here + 6: one unsigned byte for 0x85 and a signed word for
            // 0x95, so only 0x95 can branch backward.
            const int offset = op == 0x85 ? m.at(offsetAt) : static_cast<int16_t>(m.word(offsetAt));
            if (!holds)
                m.jump(pc, offsetAt + offset);
            break;
        }
        default: // motors, power, tasks, power off: nothing to count
            break;
        }
    }
    return m.run;
}
