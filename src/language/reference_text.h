// The reference sheet's text: fixed sections of the command summary, joined according to
// which motors are connected.
#pragma once

#include "language/motor_wiring.h"

#include <QString>

QString ReferenceHeaderText();
QString ReferenceBaseText();
QString ReferenceArmText();
QString ReferenceClawText();
QString ReferenceCloserText();

// Header, then base, arm and claw for each connected motor, then the closer.
QString BuildReferenceText(const MotorWiring &wiring);
