// The trace reader on any bytes, fed in two pieces as a growing file arrives, then the arm
// model and the timeline on whatever run it accepted. A run only moves forward in time.
#include "arm/arm_model.h"
#include "arm/brick_run.h"
#include "arm/timeline.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype split = bytes.isEmpty() ? 0 : data[0] % (bytes.size() + 1);
    arm::TraceReader reader;
    arm::BrickRun run;
    QString error;
    const bool ok = reader.feed(bytes.first(split), run, &error) &&
                    reader.feed(bytes.sliced(split), run, &error) && reader.finish(run, &error);
    if (!ok && error.isEmpty())
        std::abort(); // a refusal always says why
    for (const auto &changes : run.outputs)
        for (size_t i = 0; i < changes.size(); ++i)
            if (changes[i].ms > run.endMs || (i && changes[i].ms < changes[i - 1].ms))
                std::abort();
    MotorWiring wiring;
    arm::ArmModel model(wiring);
    model.update(run);
    for (const double ms : {0.0, double(run.endMs) / 2, double(run.endMs) + 1000})
        for (const double deg : {model.poseAt(ms).arm, model.poseAt(ms).claw})
            if (!std::isfinite(deg))
                std::abort();
    if (run.endMs < 3600 * 1000) // a plot of hours is slow, not wrong
        arm::TimelineSvg(run, wiring);
    return 0;
}
