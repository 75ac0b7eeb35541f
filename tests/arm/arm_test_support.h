// A brick run read from trace text, for the arm tests.
#pragma once

#include "arm/brick_run.h"

#include <gtest/gtest.h>

inline arm::BrickRun RunOf(QByteArrayView trace)
{
    arm::BrickRun run;
    arm::TraceReader reader;
    QString error;
    EXPECT_TRUE(reader.feed(trace, run, &error)) << error.toStdString();
    EXPECT_TRUE(reader.finish(run, &error)) << error.toStdString();
    return run;
}
