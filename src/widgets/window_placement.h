// Placing top-level windows by their frames. The window manager puts the frame (title bar,
// borders) around a window some time after it is shown, and takes it away again when the
// window is hidden; until the frame is there, Qt sees a window with no frame and a place
// computed from it is off by the frame, the title bar's height.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>

#include <functional>

class QWidget;

// The frame margins Qt reports, or none while they are still being built: while the window
// manager frames a window, Qt may read a frame smaller than the window, or one with the
// inside still in its corner (no title bar above it); such a reading is not a frame yet.
QMargins UsableFrame(const QMargins &frame);

// A top-level window's frame geometry from its usable frame (the inside while it has none).
QRect FrameGeometry(const QWidget *window);

// Where a window's inside goes so that its frame's top left lands on `wantedFrame`: the
// inside moves by the frame's distance from there. A frame already in place moves nothing,
// so placing again and again never lets a window creep, whatever the frame was at the
// time. `frame` and `inside` are one reading of the window (frame and inside geometry).
QPoint InsidePlaceForFrame(const QPoint &wantedFrame, const QRect &frame, const QPoint &inside);

// The largest inside size, no larger than `designed`, whose frame fits the screen's
// available area (the screen less its panels).
QSize FitInside(const QSize &designed, const QMargins &frame, const QRect &available);

// Where a frame goes to lie within the available area, moved as little as it can; one
// larger than the area keeps its top left (its title bar) on it.
QPoint KeepWithin(const QRect &available, const QRect &frame);

// Where a frame of the given size goes to be centred in the available area (its top left on
// the area when it is larger).
QPoint CentreOn(const QRect &available, const QSize &frame);

// Where the frames of a main window and its side window go: side by side, centred across
// the available area as a pair; the main window's top stays where it is as far as the area
// lets it. Where the pair is wider than the area, the main window goes to the area's left
// edge and the side window takes the width left beside it, but no less than `sideMinWidth`:
// then it lies at the area's right edge, over the main window's right part. The side
// window is never taller or wider than the area. First the main window's frame, then the
// side window's (its size may be smaller than asked).
struct PairPlaces {
    QPoint main;
    QRect side;
};
PairPlaces PlaceSideBySide(const QRect &available, const QRect &mainFrame, const QSize &sideFrame,
                           int sideMinWidth);

// The frame margins a window will have: its own once the window manager has framed it,
// else those of another framed window of the program (the window manager frames them
// alike), else none.
QMargins ExpectedFrame(const QWidget *window);

// The available area of the screen a window is on.
QRect AvailableArea(const QWidget *window);

// Moves a shown top-level window so that its frame's top left is at `frameTopLeft`.
void MoveFrameTo(QWidget *window, const QPoint &frameTopLeft);

// Runs `place` now, and again once the window manager has framed `window` (the first time
// it is exposed and whenever its frame changes, within the next seconds). `place` must be
// one that converges (MoveFrameTo), as it may run more than once.
void PlaceNowAndWhenFramed(QWidget *window, const std::function<void()> &place);
