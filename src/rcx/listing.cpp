/*
 * Turns RCX task byte code into listing lines by walking it front to back. Each opcode byte is
 * looked up in a table of known instruction forms. The form's shape says how its argument bytes
 * are read, and the opcode table gives its length. A known, complete instruction becomes one line
 * with its bytes and decoded text, and the walk moves past it. Any other byte becomes a one-byte
 * line, so the walk always advances. Branch targets print as absolute addresses, marked when they
 * fall outside the code.
 */
#include "rcx/listing.h"

#include "rcx/opcodes.h"

#include <array>

namespace rcx
{

namespace
{

// How an instruction's argument bytes are laid out after the opcode. describe() follows the byte
// order in the trailing comments case by case.
enum class Shape {
    None,     // op
    Number,   // op n
    Motors,   // op flags|outputs
    Power,    // op outputs source value
    Wait,     // op source lo hi
    Counter,  // op source n
    Variable, // op var source lo hi
    DecNear,  // op d         forward from the offset byte, unsigned
    DecFar,   // op lo hi
    JumpNear, // op o         bit 7: backwards
    JumpFar,  // op o e       distance (o & 7f) + 128 e, bit 7 of o: backwards
    TestNear, // op rel|src1 src2 v1lo v1hi v2 d
    TestFar,  // op rel|src1 src2 v1lo v1hi v2 lo hi (signed)
};

// Pairs an opcode with its mnemonic and argument layout. Near and far forms of jump, decloop and
// test share a mnemonic, so the text reads the same whichever width the code uses.
struct Form {
    Op op;
    const char *name;
    Shape shape;
};

// Only the opcodes listed here are decoded; a byte matching none of them is listed as a raw byte.
constexpr std::array kForms{
    Form{Op::SetMotorPower, "power", Shape::Power},
    Form{Op::SetVariable, "setvar", Shape::Variable},
    Form{Op::SetMotorOnOff, "motors", Shape::Motors},
    Form{Op::BranchNear, "jump", Shape::JumpNear},
    Form{Op::SubVariable, "subvar", Shape::Variable},
    Form{Op::DecLoopCounterNear, "decloop", Shape::DecNear},
    Form{Op::Wait, "wait", Shape::Wait},
    Form{Op::StopAllTasks, "stopall", Shape::None},
    Form{Op::PlaySound, "sound", Shape::Number},
    Form{Op::PowerOff, "poweroff", Shape::None},
    Form{Op::StartTask, "start", Shape::Number},
    Form{Op::BranchFar, "jump", Shape::JumpFar},
    Form{Op::StopTask, "stop", Shape::Number},
    Form{Op::SetLoopCounter, "setloop", Shape::Counter},
    Form{Op::TestAndBranchNear, "test", Shape::TestNear},
    Form{Op::DecLoopCounterFar, "decloop", Shape::DecFar},
    Form{Op::TestAndBranchFar, "test", Shape::TestFar},
    Form{Op::SetMotorDirection, "dir", Shape::Motors},
};

// Linear scan where the first matching entry wins. Null means the byte starts no listed
// instruction.
const Form *formOf(uint8_t op)
{
    for (const Form &form : kForms)
        if (static_cast<uint8_t>(form.op) == op)
            return &form;
    return nullptr;
}

// Letters for the low three motor bits, bit 0 as A through bit 2 as C. Higher bits are ignored,
// and no set bit prints "-". For example, 0x05 gives "AC".
QString outputs(uint8_t bits)
{
    QString text;
    for (int i = 0; i < 3; ++i)
        if (bits & (1 << i))
            text += QLatin1Char(static_cast<char>('A' + i));
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// Renders a source and value pair: variables as var[n], constants as the bare number, random as
// random(n). Any other source number is shown raw, e.g. source 9 with value 3 as "source9(3)".
QString operand(uint8_t source, int value)
{
    switch (source) {
    case kSourceVariable:
        return QStringLiteral("var[%1]").arg(value);
    case kSourceConstant:
        return QString::number(value);
    case kSourceRandom:
        return QStringLiteral("random(%1)").arg(value);
    }
    return QStringLiteral("source%1(%2)").arg(source).arg(value);
}

// Four zero-padded digits, e.g. 15 as "-> 0015". An address equal to the code size, just past the
// last byte, still counts as inside.
QString target(int address, int size)
{
    const QString text = QStringLiteral("-> %1").arg(address, 4, 10, QLatin1Char('0'));
    return address < 0 || address > size ? text + QStringLiteral(" (outside)") : text;
}

// Mnemonic and arguments of the instruction at `at`; `b` reads its bytes from there.
QString describe(const Form &form, const QByteArray &code, int at)
{
    // b(i) is the unsigned byte i places after the opcode. listing() only calls this when the
    // whole instruction fits, so every index stays inside the code.
    auto b = [&](int i) { return static_cast<uint8_t>(code[at + i]); };
    // Little-endian, low byte first: bytes 34 12 give 0x1234.
    auto word = [&](int i) { return b(i) | (b(i + 1) << 8); };
    auto value16 = [&](int i) { return static_cast<int16_t>(word(i)); }; // the brick's ints
    auto to = [&](int address) { return target(address, code.size()); };
    const QString name = QLatin1String(form.name);
    const int a = at + 1; // offsets of the branches count from their first argument byte
    switch (form.shape) {
    case Shape::None:
        return name;
    case Shape::Number:
        return name + QLatin1Char(' ') + QString::number(b(1));
    case Shape::Motors: {
        // The flag is the top two bits of the argument (b(1) >> 6, 0 to 3). With the opcodes.h bit
        // values, 0x80 shows on or fwd, 0x40 off or flip, 0 float or rev.
        static const char *const onOff[] = {"float", "off", "on", "on"};
        static const char *const dir[] = {"rev", "flip", "fwd", "flip"};
        // SetMotorDirection is the only other Motors form, so anything that is not SetMotorOnOff
        // uses the direction names.
        const char *const *flags = form.op == Op::SetMotorOnOff ? onOff : dir;
        return name + QLatin1Char(' ') + outputs(b(1) & 0x07) + QLatin1Char(' ') +
               QLatin1String(flags[b(1) >> 6]);
    }
    case Shape::Power:
        // Power's value is a single unsigned byte, unlike Wait and the variable forms, whose value
        // is a signed word.
        return QStringLiteral("%1 %2, %3").arg(name, outputs(b(1)), operand(b(2), b(3)));
    case Shape::Wait:
        return name + QLatin1Char(' ') + operand(b(1), value16(2));
    case Shape::Counter:
        return name + QLatin1Char(' ') + operand(b(1), b(2));
    case Shape::Variable:
        return QStringLiteral("%1 var[%2], %3").arg(name).arg(b(1)).arg(operand(b(2), value16(3)));
    case Shape::DecNear:
        // Forward from the offset byte: decloop at 9 with offset 05 targets 10 + 5 = 15.
        return name + QLatin1Char(' ') + to(a + b(1));
    case Shape::DecFar:
        // Far form: an unsigned little-endian distance, forward from the same byte.
        return name + QLatin1Char(' ') + to(a + word(1));
    case Shape::JumpNear: {
        const int o = b(1);
        // Bit 7 is the direction and the low seven bits the distance. A jump at 20 with 83 goes to
        // 21 - 3 = 18; with 03 it goes to 24.
        return name + QLatin1Char(' ') + to(o & 0x80 ? a - (o & 0x7f) : a + o);
    }
    case Shape::JumpFar: {
        // Low seven bits of the first byte plus 128 times the second. At 400, bytes 05 02 give
        // 261, so the target is 662; with 85 02 it is 140.
        const int distance = (b(1) & 0x7f) + 128 * b(2);
        return name + QLatin1Char(' ') + to(b(1) & 0x80 ? a - distance : a + distance);
    }
    case Shape::TestNear:
    case Shape::TestFar: {
        // Relation index from bits 6-7. The first source is the low four bits, with its signed
        // word at bytes 3-4. The second source and value are bytes 2 and 5. The branch is taken
        // when the relation fails, hence "else" before the target.
        static const char *const relations[] = {">", "<", "==", "!="};
        const QString cond = QStringLiteral("%1 %2 %3")
                                 .arg(operand(b(1) & 0x0f, value16(3)),
                                      QLatin1String(relations[b(1) >> 6]), operand(b(2), b(5)));
        // Test offsets count from byte 6 of the instruction, not from the first argument.
        // TestNear's byte is unsigned; TestFar's word is signed, so a test at 50 with ff ff
        // targets 55.
        const int offset = form.shape == Shape::TestNear ? b(6) : value16(6);
        return QStringLiteral("%1 %2 else %3").arg(name, cond, to(at + 6 + offset));
    }
    }
    return name;
}

// Address as four zero-padded digits, then the bytes as two-digit hex, left-aligned in 23 columns,
// then the text. The 23 columns fit the 8 bytes of the longest instruction: 16 digits plus 7
// spaces.
QString line(const QByteArray &code, int at, int size, const QString &text)
{
    QString bytes;
    for (int i = 0; i < size; ++i) {
        if (i)
            bytes += QLatin1Char(' ');
        bytes +=
            QStringLiteral("%1").arg(static_cast<uint8_t>(code[at + i]), 2, 16, QLatin1Char('0'));
    }
    return QStringLiteral("%1  %2 %3")
        .arg(at, 4, 10, QLatin1Char('0'))
        .arg(bytes, -23)
        .arg(text)
        .trimmed();
}

} // namespace

// Advances by the instruction's length or by one byte. An unlisted opcode, or an instruction that
// would run past the end, yields a single "byte" line. The next byte is then tried as an opcode,
// so a cut-off tail lists byte by byte.
QStringList listing(const QByteArray &code)
{
    QStringList lines;
    int at = 0;
    while (at < code.size()) {
        const uint8_t op = static_cast<uint8_t>(code[at]);
        const Form *form = formOf(op);
        // Every listed form has a nonzero length in the opcode table, so a decoded instruction
        // always moves the walk forward.
        const int size = form ? taskInstructionLength(form->op) : 0;
        if (!form || at + size > code.size()) {
            lines.append(line(code, at, 1, QStringLiteral("byte")));
            ++at;
            continue;
        }
        lines.append(line(code, at, size, describe(*form, code, at)));
        at += size;
    }
    return lines;
}

} // namespace rcx
