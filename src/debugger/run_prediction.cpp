#include "debugger/run_prediction.h"

#include "brick_vm.h"

#include "arm/timeline.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace
{

// Shorter contacts are rounding, not a motor straining against a stop.
constexpr double kMinContactMs = 10;
// Sounds kept for the timeline; a task beeping without pause would fill memory with them.
constexpr qsizetype kMaxSounds = 10000;

QString Seconds(double ms)
{
    return QString::number(ms / 1000.0, 'f', 1) + " s"_L1;
}

struct Source {
    int task;
    int line;
};

// The arm model's drive speed of `state` on `axis`, in degrees a millisecond.
double DriveRate(const arm::ArmPhysics &physics, arm::Axis axis, bool inverted,
                 const arm::OutputState &state)
{
    const double sign = (state.forward ? 1.0 : -1.0) * (inverted ? -1.0 : 1.0);
    return sign * physics.axis(axis).degPerSecond * arm::ArmPhysics::speedFactor(state.power) /
           1000.0;
}

void FindContacts(RunPrediction &p, const MotorWiring &wiring,
                  const std::array<std::vector<Source>, arm::kOutputs> &sources)
{
    arm::ArmModel model(wiring);
    model.update(p.run);
    const auto rows = arm::WiringByAxis(wiring);
    for (const arm::Axis axis : {arm::ArmAxis, arm::ClawAxis}) {
        const int output = rows[axis].output;
        const arm::AxisPhysics &physics = model.physics().axis(axis);
        if (output < 0 || !physics.endStops)
            continue;
        const std::vector<arm::OutputChange> &changes = p.run.outputs[output];
        for (size_t i = 0; i < changes.size(); ++i) {
            const arm::OutputState &state = changes[i].state;
            const double from = double(changes[i].ms);
            const double to = i + 1 < changes.size() ? double(changes[i + 1].ms) : double(p.runMs);
            const double rate = DriveRate(model.physics(), axis, rows[axis].inverted, state);
            if (state.drive != arm::Drive::On || rate == 0 || to <= from)
                continue;
            const bool upper = rate > 0;
            const double deg = model.poseAt(from)[axis];
            const double stop = upper ? physics.maxDeg : physics.minDeg;
            const double reach = from + std::max(0.0, (stop - deg) / rate);
            if (to - reach < kMinContactMs)
                continue;
            // Power or direction steps while against the stop continue the same contact.
            if (!p.contacts.empty() && p.contacts.back().axis == axis &&
                p.contacts.back().upper == upper && p.contacts.back().untilMs == from) {
                p.contacts.back().untilMs = to;
                p.contacts.back().atEnd = i + 1 == changes.size() && !p.endless;
                continue;
            }
            StopContact c;
            c.task = sources[output][i].task;
            c.line = sources[output][i].line;
            c.axis = axis;
            c.upper = upper;
            c.driveFromMs = changes[i].ms;
            c.reachMs = reach;
            c.untilMs = to;
            c.atEnd = i + 1 == changes.size() && !p.endless; // never switched off
            p.contacts.push_back(c);
        }
    }
    std::stable_sort(p.contacts.begin(), p.contacts.end(),
                     [](const StopContact &a, const StopContact &b) { return a.reachMs < b.reachMs; });
}

} // namespace

RunPrediction PredictRun(const CompiledProgram &program, const MotorWiring &wiring, qint64 limitMs)
{
    RunPrediction p;
    p.limitMs = limitMs;
    BrickVm vm;
    vm.setVirtualTime(true);
    vm.setProgram(&program.code);
    arm::TraceReader reader;
    std::array<std::vector<Source>, arm::kOutputs> sources;
    vm.setTraceSink([&](const QString &line) {
        p.trace << line;
        reader.feedLine(line.toLatin1(), p.run, nullptr);
        if (p.run.sounds.size() >= size_t(kMaxSounds))
            vm.setSoundsTraced(false);
        const int task = vm.runningTask();
        const int source = task >= 0 ? program.lines[task].lineAt(vm.runningPc()) : 0;
        for (int o = 0; o < arm::kOutputs; ++o)
            while (sources[o].size() < p.run.outputs[o].size())
                sources[o].push_back({std::max(task, 0), source});
    });
    vm.startTask(0);
    vm.runUntil(limitMs);
    p.endless = vm.anyTaskRunning();
    p.runMs = p.endless ? limitMs : vm.now();
    for (int o = 0; o < arm::kOutputs; ++o) {
        const std::vector<arm::OutputChange> &changes = p.run.outputs[o];
        for (size_t i = 0; i < changes.size(); ++i) {
            const qint64 to = i + 1 < changes.size() ? changes[i + 1].ms : p.runMs;
            if (changes[i].state.drive == arm::Drive::On && to > changes[i].ms)
                p.onMs[o] += std::min(to, p.runMs) - changes[i].ms;
        }
    }
    p.run.endMs = std::max(p.run.endMs, p.runMs);
    FindContacts(p, wiring, sources);
    return p;
}

QStringList RunPrediction::warnings() const
{
    QStringList out;
    for (const StopContact &c : contacts) {
        const char *stop = c.axis == arm::ClawAxis ? (c.upper ? "open" : "closed")
                                                   : (c.upper ? "upper" : "lower");
        QString text = u"Task %1, line %2: the %3 reaches its %4 stop after %5 and is driven "
                       "against it for %6"_s.arg(c.task)
                           .arg(c.line)
                           .arg(QLatin1String(arm::AxisName(c.axis)), QLatin1String(stop),
                                Seconds(c.reachMs - double(c.driveFromMs)),
                                Seconds(c.untilMs - c.reachMs));
        if (c.atEnd)
            text += ", and still when the program ends"_L1;
        out << text;
    }
    return out;
}

QString RunPrediction::report(const MotorWiring &wiring) const
{
    const QString limit = limitMs % 60000 == 0 ? u"%1 minutes"_s.arg(limitMs / 60000)
                                               : Seconds(double(limitMs));
    QString out = endless ? u"Runs forever: still running after %1, predicted that far\n"_s.arg(limit)
                          : u"Run time: %1\n"_s.arg(Seconds(double(runMs)));
    for (int o = 0; o < arm::kOutputs; ++o)
        out += u"Motor %1: on for %2\n"_s.arg(arm::OutputLabel(o, wiring), Seconds(double(onMs[o])));
    for (const QString &warning : warnings())
        out += warning + u'\n';
    return out;
}
