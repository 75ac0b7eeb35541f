/*
 * Turns a brick run's output changes into arm motion. Each of the three axes is wired to one
 * output (or none) and keeps a list of keys (time, angle, speed, output state), one per change,
 * built incrementally by update. evaluate carries a key forward in time under its state: constant
 * speed when on, steady deceleration when floating, stopped when off, held at end stops. poseAt
 * and movingAt find the key in force at a time by binary search and evaluate from it.
 */
#include "arm/arm_model.h"

#include <algorithm>
#include <cmath>

namespace arm
{

namespace
{

int OutputOf(const QString &motor)
{
    // Only the output names 0, 1 and 2 map to an output; anything else gives -1, and update then
    // leaves that axis at rest.
    return motor == QLatin1String("0")   ? 0
           : motor == QLatin1String("1") ? 1
           : motor == QLatin1String("2") ? 2
                                         : -1;
}

} // namespace

std::array<AxisWiring, kAxes> WiringByAxis(const MotorWiring &wiring)
{
    return {{{OutputOf(wiring.BaseMotor), wiring.BaseInv},
             {OutputOf(wiring.ArmMotor), wiring.ArmInv},
             {OutputOf(wiring.ClawMotor), wiring.ClawInv}}};
}

const char *AxisName(Axis a)
{
    static const char *const names[] = {"base", "arm", "claw"};
    return names[a];
}

ArmModel::ArmModel(const MotorWiring &wiring, const ArmPhysics &physics) : m_physics(physics)
{
    const std::array<AxisWiring, kAxes> rows = WiringByAxis(wiring);
    for (int a = 0; a < kAxes; ++a)
        m_axes[a].wiring = rows[a];
    clear();
}

void ArmModel::clear()
{
    for (int a = 0; a < kAxes; ++a) {
        AxisTrack &track = m_axes[a];
        track.taken = 0;
        // Each axis restarts with one key at 0 ms: its start angle, no speed, a default output
        // state.
        track.keys.assign(1, Key{0.0, m_physics.axis(Axis(a)).startDeg, 0.0, OutputState{}});
    }
}

void ArmModel::update(const BrickRun &run)
{
    for (int a = 0; a < kAxes; ++a) {
        AxisTrack &track = m_axes[a];
        if (track.wiring.output < 0)
            continue;
        const std::vector<OutputChange> &changes = run.outputs[track.wiring.output];
        // taken counts changes already turned into keys; a change list shorter than that means a
        // new run, so only the rest key is kept.
        if (track.taken > changes.size()) // a new run: start again from the rest pose
            track.taken = 0, track.keys.resize(1);
        for (; track.taken < changes.size(); ++track.taken) {
            const OutputChange &change = changes[track.taken];
            // Each key records where the axis got to under the old state by the change time, then
            // takes the new state.
            Key key = evaluate(Axis(a), track.keys.back(), double(change.ms));
            key.state = change.state;
            track.keys.push_back(key);
        }
    }
}

ArmModel::Key ArmModel::evaluate(Axis a, const Key &from, double ms) const
{
    const AxisPhysics &p = m_physics.axis(a);
    const double dt = std::max(0.0, ms - from.ms);
    Key key{ms, from.deg, 0.0, from.state};
    switch (from.state.drive) {
    case Drive::Off:
        break;
    case Drive::On: {
        const double sign =
            (from.state.forward ? 1.0 : -1.0) * (m_axes[a].wiring.inverted ? -1 : 1);
        // 90 deg/s at speed factor 1, forward and not inverted, gives 0.09 deg/ms, so 500 ms adds
        // 45 degrees.
        key.degPerMs = sign * p.degPerSecond * ArmPhysics::speedFactor(from.state.power) / 1000.0;
        key.deg += key.degPerMs * dt;
        break;
    }
    case Drive::Float: {
        // Coasting slows at a constant rate (deg/s² divided by 1e6 gives deg/ms²) and stops after
        // |v0| / decel ms, covering half of v0 times that; 0.09 deg/ms at 180 deg/s² stops after
        // 500 ms and 22.5 degrees.
        const double v0 = from.degPerMs, decel = p.coastDegPerSecond2 / 1e6;
        const double sign = v0 < 0 ? -1.0 : 1.0;
        const double stopAfter = std::abs(v0) / decel;
        if (dt >= stopAfter) {
            key.deg += v0 * stopAfter / 2;
        } else {
            key.deg += v0 * dt - sign * decel * dt * dt / 2;
            key.degPerMs = v0 - sign * decel * dt;
        }
        break;
    }
    }
    // Against an end stop the motor holds the axis there.
    if (p.endStops && ((key.deg >= p.maxDeg && key.degPerMs >= 0) ||
                       (key.deg <= p.minDeg && key.degPerMs <= 0))) {
        key.deg = std::clamp(key.deg, p.minDeg, p.maxDeg);
        key.degPerMs = 0;
    }
    return key;
}

const ArmModel::Key *ArmModel::keyAt(Axis a, double ms) const
{
    const std::vector<Key> &keys = m_axes[a].keys;
    // upper_bound finds the first key later than ms; the one before it is in force, and a time
    // before every key uses the first key.
    const auto after = std::upper_bound(keys.begin(), keys.end(), ms,
                                        [](double t, const Key &k) { return t < k.ms; });
    return after == keys.begin() ? &keys.front() : &*std::prev(after);
}

Pose ArmModel::poseAt(double ms) const
{
    Pose pose;
    double *axes[] = {&pose.base, &pose.arm, &pose.claw};
    for (int a = 0; a < kAxes; ++a)
        *axes[a] = evaluate(Axis(a), *keyAt(Axis(a), ms), ms).deg;
    return pose;
}

bool ArmModel::movingAt(double ms) const
{
    for (int a = 0; a < kAxes; ++a) {
        if (evaluate(Axis(a), *keyAt(Axis(a), ms), ms).degPerMs != 0)
            return true;
    }
    return false;
}

} // namespace arm
