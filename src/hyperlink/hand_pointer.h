// The control's mouse pointer: a 32 x 32 monochrome pointing hand whose hot spot (4, 0) is
// the tip of the index finger.
#pragma once

#include <QCursor>

QCursor HandPointer();
