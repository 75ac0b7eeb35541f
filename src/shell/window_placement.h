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

// Where a frame of the given size goes to be centred on the screen (its top left on the
// screen when it is larger).
QPoint CentreOn(const QRect &screen, const QSize &frame);

// Where the frames of a main window and its side window go: side by side, centred across
// the screen as a pair; the main window's top stays where it is. First the main window's
// frame, then the side window's.
struct PairPlaces {
    QPoint main;
    QPoint side;
};
PairPlaces PlaceSideBySide(const QRect &screen, const QRect &mainFrame, const QSize &sideFrame);

// Moves a shown top-level window so that its frame's top left is at `frameTopLeft`.
void MoveFrameTo(QWidget *window, const QPoint &frameTopLeft);

// Runs `place` now, and again once the window manager has framed `window` (the first time
// it is exposed and whenever its frame changes, within the next seconds). `place` must be
// one that converges (MoveFrameTo), as it may run more than once.
void PlaceNowAndWhenFramed(QWidget *window, const std::function<void()> &place);
