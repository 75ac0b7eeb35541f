// The arm, base and claw wiring: an RCX output per motor ("0", "1", "2" for A, B, C, or
// "X" for not connected) and whether the motor is mounted reversed.
#pragma once

#include <QString>
#include <QStringList>

struct MotorWiring {
    QString ArmMotor = "1";
    QString BaseMotor = "0";
    QString ClawMotor = "2";
    bool ArmInv = false;
    bool BaseInv = false;
    bool ClawInv = false;
};

// The one rule for a motor output value, wherever it comes from: "X", "0", "1" or "2".
inline bool IsMotorOutput(const QString &value)
{
    static const QStringList kOutputs = {QStringLiteral("X"), QStringLiteral("0"),
                                         QStringLiteral("1"), QStringLiteral("2")};
    return kOutputs.contains(value);
}

// A stored motor output; anything else (empty, a list such as "0,1", "7") is `fallback`,
// the motor's default, so no setting can wire a motor to nothing or to a missing output.
inline QString ValidMotorOutput(const QString &value, const QString &fallback)
{
    return IsMotorOutput(value) ? value : fallback;
}
