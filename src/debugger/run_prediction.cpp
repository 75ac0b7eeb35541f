/*
 * Runs the compiled program on a private BrickVm and records each output's changes, at most one
 * per millisecond, through Record. It then derives the run time, each motor's time on and the
 * end-stop contacts. PredictRun drives the VM in one-second slices and listens to its motor and
 * trace sinks. Beside each output's change list it keeps a list of Source entries with the same
 * indexes, so every change knows the task and line that caused it. FindContacts replays those
 * changes on an ArmModel and uses SwitchedOnAt to credit each contact to the line that switched
 * the drive on. warnings, report and traceText turn the filled RunPrediction into text.
 */
#include "debugger/run_prediction.h"

#include "brick_vm.h"

#include "arm/timeline.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace
{

// Shorter contacts are rounding, not a motor straining against a stop.
constexpr double kMinContactMs = 10;
// Sounds kept for the timeline; a task beeping without pause would fill memory with them.
constexpr qsizetype kMaxSounds = 10000;

// One decimal place, so 1234 ms gives "1.2 s".
QString Seconds(double ms)
{
    return QString::number(ms / 1000.0, 'f', 1) + " s"_L1;
}

// One entry per recorded change, at the same index as that change in its output's list.
struct Source {
    int task;
    int line;
    bool switchedOn = false; // the drive went on within this change's millisecond
};

// The arm model's drive speed of `state` on `axis`, in degrees a millisecond.
double DriveRate(const arm::ArmPhysics &physics, arm::Axis axis, bool inverted,
                 const arm::OutputState &state)
{
    // Forward gives +1 and reverse -1, flipped again for an inverted wiring, so forward on an
    // inverted axis moves it towards its minimum.
    const double sign = (state.forward ? 1.0 : -1.0) * (inverted ? -1.0 : 1.0);
    // Degrees a second, scaled by the power's speed factor and divided by 1000 to give degrees a
    // millisecond.
    return sign * physics.axis(axis).degPerSecond * arm::ArmPhysics::speedFactor(state.power) /
           1000.0;
}

// The change at which output's drive was last switched on, for each change while on.
std::vector<size_t> SwitchedOnAt(const std::vector<arm::OutputChange> &changes,
                                 const std::vector<Source> &sources)
{
    // Only entries for changes whose drive is on are read by FindContacts; for an off change the
    // entry is just carried along.
    std::vector<size_t> on(changes.size());
    for (size_t i = 0; i < changes.size(); ++i) {
        const bool wasOn = i > 0 && changes[i - 1].state.drive == arm::Drive::On;
        // A change belongs to the earlier run of the drive only when the change before it was on
        // and this one did not switch on again within its millisecond. For example, changes on, on
        // at a new power, off, on give 0, 0, 0, 3.
        on[i] = wasOn && !sources[i].switchedOn ? on[i - 1] : i;
    }
    return on;
}

// For every on-change of the arm and claw axes, computes when the model pose reaches the end stop
// at that change's rate. It also computes how long the drive keeps pushing there, and appends or
// extends a StopContact.
void FindContacts(RunPrediction &p, const MotorWiring &wiring,
                  const std::array<std::vector<Source>, arm::kOutputs> &sources)
{
    arm::ArmModel model(wiring);
    // The model is fed the whole recorded run, so poseAt gives the axis position at any change's
    // time.
    model.update(p.run);
    const auto rows = arm::WiringByAxis(wiring);
    for (const arm::Axis axis : {arm::ArmAxis, arm::ClawAxis}) {
        const int output = rows[axis].output;
        const arm::AxisPhysics &physics = model.physics().axis(axis);
        // An axis with no output wired to it (output < 0) or without end stops cannot strain
        // against a stop.
        if (output < 0 || !physics.endStops)
            continue;
        const std::vector<arm::OutputChange> &changes = p.run.outputs[output];
        const std::vector<size_t> onAt = SwitchedOnAt(changes, sources[output]);
        for (size_t i = 0; i < changes.size(); ++i) {
            const arm::OutputState &state = changes[i].state;
            const bool last = i + 1 == changes.size();
            // A motor the program leaves on stays on: it is followed to its stop.
            const bool leftOn = last && !p.endless;
            const double from = double(changes[i].ms);
            const double rate = DriveRate(model.physics(), axis, rows[axis].inverted, state);
            if (state.drive != arm::Drive::On || rate == 0)
                continue;
            const bool upper = rate > 0;
            const double deg = model.poseAt(from)[axis];
            const double stop = upper ? physics.maxDeg : physics.minDeg;
            // Time at which the stop is reached. For example, at 30 degrees with a maximum of 90
            // and a rate of 0.05 degrees a millisecond, that is 1200 ms after `from`. An axis
            // already at or past its stop gives `from` itself.
            const double reach = from + std::max(0.0, (stop - deg) / rate);
            // The last change lasts until the later of the run's end and the moment of reaching
            // the stop, so a motor left on is followed to its stop. Any other change lasts until
            // the next change.
            const double to = last ? std::max(double(p.runMs), reach) : double(changes[i + 1].ms);
            // Drop changes that end before the stop is reached or that push against it for less
            // than kMinContactMs. A motor left on at the end is always kept.
            if (!leftOn && (to <= from || to - reach < kMinContactMs))
                continue;
            // Power or direction steps while against the stop continue the same contact.
            if (!p.contacts.empty() && p.contacts.back().axis == axis &&
                p.contacts.back().upper == upper && p.contacts.back().untilMs == from) {
                p.contacts.back().untilMs = to;
                p.contacts.back().atEnd = leftOn;
                continue;
            }
            // The contact is credited to the change that switched the drive on, so task, line and
            // driveFromMs come from that step and not from a later power step.
            const size_t on = onAt[i];
            StopContact c;
            c.task = sources[output][on].task;
            c.line = sources[output][on].line;
            c.axis = axis;
            c.upper = upper;
            c.driveFromMs = changes[on].ms;
            c.reachMs = reach;
            c.untilMs = to;
            c.atEnd = leftOn; // never switched off
            // The stop is reached only after the last task ended.
            c.afterEnd = leftOn && reach > double(p.runMs);
            p.contacts.push_back(c);
            // Rounded up so the timeline's span covers the moment the stop is reached.
            if (c.afterEnd)
                p.run.endMs = std::max(p.run.endMs, qint64(std::ceil(reach)));
        }
    }
    // Contacts are appended axis by axis; sorting by reach time gives one time order, and
    // stability keeps equal times in axis order.
    std::stable_sort(
        p.contacts.begin(), p.contacts.end(),
        [](const StopContact &a, const StopContact &b) { return a.reachMs < b.reachMs; });
}

// Keeps one change per output and millisecond: the state the millisecond ends with, from
// the line that switched the drive on when it went on within the millisecond.
void Record(std::vector<arm::OutputChange> &changes, std::vector<Source> &sources, qint64 ms,
            const arm::OutputState &state, Source source)
{
    // A change within a millisecond that already has one is folded into it, so a loop switching a
    // motor without pause adds one entry per millisecond at most.
    const bool on = state.drive == arm::Drive::On;
    if (!changes.empty() && changes.back().ms == ms) {
        // The state the millisecond began with: the change before the last one, or the default
        // OutputState when the last is the first.
        const arm::OutputState before =
            changes.size() >= 2 ? changes[changes.size() - 2].state : arm::OutputState{};
        const bool wasOn = changes.back().state.drive == arm::Drive::On;
        // Returning to the starting state removes the millisecond's entry, unless this call
        // switched on a drive the entry had off. In that case the entry is kept even though its
        // state matches the one before, so the new line is credited with the switch-on.
        if (before == state && !(on && !wasOn)) {
            changes.pop_back(); // back where the millisecond began: no change at all
            sources.pop_back();
            return;
        }
        changes.back().state = state;
        // Off or float takes the newest source, on from off takes this source marked as a
        // switch-on, and on while already on keeps the source that switched it on.
        if (!on) {
            sources.back() = source;
        } else if (!wasOn) {
            source.switchedOn = true;
            sources.back() = source;
        }
        return;
    }
    const arm::OutputState before = changes.empty() ? arm::OutputState{} : changes.back().state;
    // A state equal to the last recorded one, or to the default state before any change, adds
    // nothing.
    if (before == state)
        return;
    source.switchedOn = on && before.drive != arm::Drive::On;
    changes.push_back({ms, state});
    sources.push_back(source);
}

} // namespace

RunPrediction PredictRun(const CompiledProgram &program, const MotorWiring &wiring, qint64 limitMs,
                         const std::atomic<bool> *cancel)
{
    RunPrediction p;
    p.limitMs = limitMs;
    BrickVm vm;
    // Virtual time lets the VM run minutes of program time in one call of runUntil.
    vm.setVirtualTime(true);
    vm.setProgram(&program.code);
    std::array<std::vector<Source>, arm::kOutputs> sources;
    const auto record = [&](int output, const arm::OutputState &state) {
        const int task = vm.runningTask();
        const int line = task >= 0 ? program.lines[task].lineAt(vm.runningPc()) : 0;
        Record(p.run.outputs[output], sources[output], vm.now(), state, {std::max(task, 0), line});
    };
    vm.setMotorSink([&](int output, int mode, bool forward, int power) {
        // The sink's mode integer is cast straight to arm::Drive.
        record(output, {arm::Drive(mode), forward, quint8(power)});
    });
    // The other lines: sounds (as many as the timeline keeps) and the brick switching off.
    vm.setTraceSink([&](const QString &line) {
        // Skips the trace line's first field up to its first space; a line without a space is read
        // whole, since indexOf gives -1.
        const QStringView what = QStringView(line).sliced(line.indexOf(u' ') + 1);
        if (what.startsWith(u"sound ")) {
            // The text after "sound " is the sound's number.
            p.run.sounds.push_back({vm.now(), quint8(what.sliced(6).toInt())});
            if (p.run.sounds.size() >= size_t(kMaxSounds))
                vm.setSoundsTraced(false);
        } else if (what == u"power-off") {
            // Powering off floats every output, keeping its direction and power as stateAt reports
            // them at this time.
            for (int o = 0; o < arm::kOutputs; ++o) {
                arm::OutputState floating = p.run.stateAt(o, vm.now());
                floating.drive = arm::Drive::Float;
                record(o, floating);
            }
        }
    });
    vm.startTask(0);
    // In slices, so that a cancel is seen soon.
    constexpr qint64 kSliceMs = 1000;
    // Each pass advances the VM by at most kSliceMs, capped at limitMs, and stops as soon as no
    // task runs.
    for (qint64 until = 0; until < limitMs && vm.anyTaskRunning();) {
        until = std::min(limitMs, until + kSliceMs);
        vm.runUntil(until);
        if (cancel && *cancel) {
            p.cancelled = true;
            // A cancelled prediction returns at once with what was recorded; the caller discards
            // it.
            return p;
        }
    }
    p.endless = vm.anyTaskRunning();
    // A program still running at the limit is cut at the limit; otherwise the run ends at the VM
    // clock when the last task stopped.
    p.runMs = p.endless ? limitMs : vm.now();
    for (int o = 0; o < arm::kOutputs; ++o) {
        const std::vector<arm::OutputChange> &changes = p.run.outputs[o];
        for (size_t i = 0; i < changes.size(); ++i) {
            // Each on-change lasts until the next change or the run's end and is clipped to runMs.
            // For example, on at 500 ms and off at 2000 ms adds 1500 ms.
            const qint64 to = i + 1 < changes.size() ? changes[i + 1].ms : p.runMs;
            if (changes[i].state.drive == arm::Drive::On && to > changes[i].ms)
                p.onMs[o] += std::min(to, p.runMs) - changes[i].ms;
        }
    }
    // endMs may already be later, when a contact reached after the end extended it.
    p.run.endMs = std::max(p.run.endMs, p.runMs);
    FindContacts(p, wiring, sources);
    return p;
}

QStringList RunPrediction::warnings() const
{
    QStringList out;
    for (const StopContact &c : contacts) {
        // The claw names its stops open and closed, the arm upper and lower.
        const char *stop =
            c.axis == arm::ClawAxis ? (c.upper ? "open" : "closed") : (c.upper ? "upper" : "lower");
        // The first time runs from the step that switched the drive on to reaching the stop, the
        // second from reaching it to the end of the drive.
        QString text =
            u"Task %1, line %2: the %3 reaches its %4 stop after %5 and is driven "
            "against it for %6"_s.arg(c.task)
                .arg(c.line)
                .arg(QLatin1String(arm::AxisName(c.axis)), QLatin1String(stop),
                     Seconds(c.reachMs - double(c.driveFromMs)), Seconds(c.untilMs - c.reachMs));
        // A stop reached only after the end replaces the whole text and gives the time past the
        // run's end.
        if (c.afterEnd)
            text = u"Task %1, line %2: the %3 is left running when the program ends and reaches "
                   "its %4 stop %5 later"_s.arg(c.task)
                       .arg(c.line)
                       .arg(QLatin1String(arm::AxisName(c.axis)), QLatin1String(stop),
                            Seconds(c.reachMs - double(runMs)));
        else if (c.atEnd)
            text += ", and still when the program ends"_L1;
        out << text;
    }
    return out;
}

QString RunPrediction::limitText() const
{
    // A whole number of minutes reads as minutes: 600000 gives "10 minutes", while 90000 gives
    // "90.0 s".
    return limitMs % 60000 == 0 ? u"%1 minutes"_s.arg(limitMs / 60000) : Seconds(double(limitMs));
}

QString RunPrediction::report(const MotorWiring &wiring) const
{
    QString out = endless ? u"Still running after %1, predicted that far\n"_s.arg(limitText())
                          : u"Run time: %1\n"_s.arg(Seconds(double(runMs)));
    // Output labels come from the wiring that is passed in, not from the one used to predict.
    for (int o = 0; o < arm::kOutputs; ++o)
        out += u"Motor %1: on for %2\n"_s.arg(arm::OutputLabel(o, wiring), Seconds(double(onMs[o])));
    for (const QString &warning : warnings())
        out += warning + u'\n';
    return out;
}

QByteArray RunPrediction::traceText() const
{
    // Merged in time order; at one time the outputs come before the sounds. Written byte by
    // byte: a run may hold a change in every millisecond of its ten minutes.
    struct Line {
        qint64 ms;
        int kind; // output 0-2, 3 a sound
        size_t index;
    };
    std::vector<Line> lines;
    for (int o = 0; o < arm::kOutputs; ++o)
        for (size_t i = 0; i < run.outputs[o].size(); ++i)
            lines.push_back({run.outputs[o][i].ms, o, i});
    for (size_t i = 0; i < run.sounds.size(); ++i)
        lines.push_back({run.sounds[i].ms, arm::kOutputs, i});
    // Outputs are pushed before sounds and output A before B and C, so the stable sort keeps that
    // order among lines of equal time.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line &a, const Line &b) { return a.ms < b.ms; });
    // Indexed by int(state.drive).
    static const char *const drives[] = {" off ", " on ", " float "};
    QByteArray out;
    // About 24 bytes a line, with room for the end line.
    out.reserve(qsizetype(lines.size()) * 24 + 32);
    for (const Line &line : lines) {
        out += QByteArray::number(line.ms);
        if (line.kind == arm::kOutputs) {
            out += " sound ";
            // The sound number and the power are each written as a single digit character.
            out += char('0' + run.sounds[line.index].sound);
        } else {
            const arm::OutputState &state = run.outputs[line.kind][line.index].state;
            out += " motor ";
            out += char('A' + line.kind);
            out += drives[int(state.drive)];
            out += state.forward ? "fwd " : "rev ";
            out += char('0' + state.power);
        }
        out += '\n';
    }
    // The last line gives the run's end, which may lie past the last task's end when a contact
    // reached after it extended endMs.
    out += QByteArray::number(run.endMs) + " end\n";
    return out;
}
