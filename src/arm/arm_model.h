// The arm as a plain physical model: from the motor wiring and a brick run's output changes
// it gives the pose (base angle, arm angle, claw opening) at any time. The pose between two
// changes has a closed form, so a query costs a binary search, never a stepped clock.
#pragma once

#include "arm/brick_run.h"
#include "language/motor_wiring.h"

#include <array>
#include <vector>

namespace arm
{

enum Axis { BaseAxis, ArmAxis, ClawAxis, kAxes };

struct AxisPhysics {
    double degPerSecond; // at power 7 under light load
    double startDeg;
    bool endStops;
    double minDeg, maxDeg;
    double coastDegPerSecond2; // deceleration of a floating motor
};

// Every constant of the model in one place.
struct ArmPhysics {
    AxisPhysics base{60.0, 0.0, false, 0.0, 0.0, 240.0};  // turns freely
    AxisPhysics arm{30.0, 0.0, true, -30.0, 60.0, 240.0}; // 0 = level, positive = raised
    AxisPhysics claw{45.0, 30.0, true, 0.0, 60.0, 360.0}; // 0 = closed
    // An RCX output turns about twice as fast at power 7 as at power 1.
    static constexpr double speedFactor(int power) { return (power + 5) / 12.0; }
    const AxisPhysics &axis(Axis a) const
    {
        return a == BaseAxis ? base : a == ArmAxis ? arm : claw;
    }
};

struct Pose {
    double base = 0, arm = 0, claw = 0;
    double operator[](Axis a) const { return a == BaseAxis ? base : a == ArmAxis ? arm : claw; }
};

// Names and wiring rows of the three axes, in Axis order.
struct AxisWiring {
    int output; // 0-2, or -1 when not connected
    bool inverted;
};
std::array<AxisWiring, kAxes> WiringByAxis(const MotorWiring &wiring);
// "arm", "base", "claw".
const char *AxisName(Axis a);

class ArmModel
{
  public:
    explicit ArmModel(const MotorWiring &wiring, const ArmPhysics &physics = {});

    // Takes the changes of `run` that are not yet in the model (runs only grow).
    void update(const BrickRun &run);
    void clear();

    Pose poseAt(double ms) const;
    // True when some axis still moves after `ms` (driven off its stops, or coasting).
    bool movingAt(double ms) const;
    const ArmPhysics &physics() const { return m_physics; }

  private:
    // The axis from `ms` on: where it is, how fast it goes, and what drives it.
    struct Key {
        double ms;
        double deg;
        double degPerMs;
        OutputState state;
    };
    struct AxisTrack {
        AxisWiring wiring;
        size_t taken = 0; // changes of the output already applied
        std::vector<Key> keys;
    };

    Key evaluate(Axis a, const Key &from, double ms) const;
    const Key *keyAt(Axis a, double ms) const;

    ArmPhysics m_physics;
    std::array<AxisTrack, kAxes> m_axes;
};

} // namespace arm
