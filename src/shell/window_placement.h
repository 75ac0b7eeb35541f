// Placing top-level windows by their frames. The window manager puts the frame (title bar,
// borders) around a window some time after it is shown; until then the frame is unknown and
// a place computed from it is off by the frame, the title bar's height.
#pragma once

#include <functional>

class QWidget;

// Runs `place` now, and again whenever the frame of `window` becomes known or changes
// within the next seconds.
void PlaceNowAndWhenFramed(QWidget *window, const std::function<void()> &place);
