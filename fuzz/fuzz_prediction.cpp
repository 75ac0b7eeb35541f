// The prediction on any program the checker accepts: the compiled byte code on a private
// virtual brick with the arm model, in virtual time. Its times stay inside the limit.
#include "debugger/run_prediction.h"
#include "document/task_table.h"
#include "language/checker.h"
#include "language/compiled_program.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> texts =
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0');
    TaskTable table;
    for (int n = 1; n <= kSlotCount && n <= texts.size(); ++n)
        table.Tasks(n) = {QStringLiteral("T%1").arg(n - 1), QString::fromLatin1(texts[n - 1])};
    MotorWiring wiring;
    if (CheckProgram(table, wiring) != kCorrect)
        return 0;
    constexpr qint64 kLimitMs = 60 * 1000;
    const RunPrediction p = PredictRun(CompileToByteCode(table, wiring), wiring, kLimitMs);
    if (p.runMs < 0 || p.runMs > kLimitMs)
        std::abort();
    for (const qint64 on : p.onMs)
        if (on < 0 || on > p.runMs)
            std::abort();
    p.report(wiring);
    return 0;
}
