// The arm, base and claw wiring: an RCX output per motor ("0", "1", "2" for A, B, C, or
// "X" for not connected) and whether the motor is mounted reversed.
#pragma once

#include <QString>

struct MotorWiring {
    QString ArmMotor = "1";
    QString BaseMotor = "0";
    QString ClawMotor = "2";
    bool ArmInv = false;
    bool BaseInv = false;
    bool ClawInv = false;
};
