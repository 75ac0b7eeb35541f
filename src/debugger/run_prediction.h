// A predicted run: the compiled program on a private virtual brick in virtual time, with the
// arm model watching its outputs. Tells the run time (or that the program runs on past the
// limit), each motor's time on, and each time the arm model is driven against an end stop,
// with the task and line whose step drives it there.
#pragma once

#include "arm/arm_model.h"
#include "arm/brick_run.h"
#include "language/compiled_program.h"
#include "language/motor_wiring.h"

#include <QStringList>

#include <array>
#include <atomic>
#include <vector>

constexpr qint64 kPredictionLimitMs = 10 * 60 * 1000;

struct StopContact {
    int task = 0;
    int line = 0;           // the line whose step drove the axis there; 0 when unknown
    arm::Axis axis = arm::ArmAxis;
    bool upper = true;      // the axis's maximum (arm raised, claw open)
    qint64 driveFromMs = 0; // when the driving step began
    double reachMs = 0;     // when the axis reached the stop
    double untilMs = 0;     // when the drive against it ended
    bool atEnd = false;     // the program ended and left the motor driving it
    bool afterEnd = false;  // ... and the axis reaches the stop only after the end
};

struct RunPrediction {
    bool endless = false; // still running at the limit
    bool cancelled = false;
    qint64 limitMs = kPredictionLimitMs;
    qint64 runMs = 0;     // when the last task ended, or the limit
    std::array<qint64, arm::kOutputs> onMs{}; // by output A-C
    std::vector<StopContact> contacts;        // in time order
    // The predicted motor changes and sounds: one change per output and millisecond at most,
    // so a loop switching a motor without pause costs no more than one that waits.
    arm::BrickRun run;

    // The run as trace lines, as a brick writes them, for the Virtual Arm.
    QByteArray traceText() const;
    // "10 minutes", the limit as the texts name it.
    QString limitText() const;
    // "Task 0, line 7: the arm reaches its upper stop after 1.6 s and is driven against it
    // for 3.4 s", one per contact, named by the line that switched the drive on.
    QStringList warnings() const;
    // The run time, each motor's time on (named by the wiring), then the warnings.
    QString report(const MotorWiring &wiring) const;
};

// `cancel`, when given and set from another thread, ends the prediction early (cancelled).
RunPrediction PredictRun(const CompiledProgram &program, const MotorWiring &wiring,
                         qint64 limitMs = kPredictionLimitMs,
                         const std::atomic<bool> *cancel = nullptr);
