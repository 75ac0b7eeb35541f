// The checker, and for what it accepts the compiler and the byte-code assembler, on any
// text. The first byte picks the motor wiring; the rest is UTF-16 (every character, lone
// surrogates too), with NUL characters separating the tasks.
#include "document/task_table.h"
#include "language/checker.h"
#include "language/compiler.h"
#include "rcx/bytecode_recorder.h"
#include "rcx/listing.h"

#include <QStringList>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    static const char *const kOutputs[] = {"X", "0", "1", "2"};
    const uint8_t pick = data[0];
    MotorWiring wiring;
    wiring.ArmMotor = QString::fromLatin1(kOutputs[pick & 3]);
    wiring.BaseMotor = QString::fromLatin1(kOutputs[(pick >> 2) & 3]);
    wiring.ClawMotor = QString::fromLatin1(kOutputs[(pick >> 4) & 3]);
    wiring.ArmInv = pick & 0x40;
    wiring.BaseInv = pick & 0x80;

    QString text((qsizetype(size) - 1) / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(data[1 + 2 * i] | data[2 + 2 * i] << 8));
    const QStringList texts = text.split(QChar());
    TaskTable table;
    for (int n = 1; n <= kSlotCount && n <= texts.size(); ++n)
        table.Tasks(n) = {QStringLiteral("T%1").arg(n - 1), texts[n - 1]};
    if (CheckProgram(table, wiring) != kCorrect)
        return 0;
    ByteCodeRecorder recorder;
    CompileProgram(table, wiring, recorder, pick % 5);
    // What the checker accepts compiles to whole instructions whose branches stay in the task.
    for (const ByteCodeRecorder::Task &task : recorder.tasks())
        for (const QString &line : rcx::listing(task.code))
            if (line.endsWith(QLatin1String(" byte")) || line.contains(QLatin1String("(outside)")))
                std::abort();
    return 0;
}
