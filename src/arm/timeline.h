// The motor timeline: each output's states as segments over time, with the sounds, ready to
// draw. Segments narrower than a drawn pixel merge into one "busy" segment, so a run of a
// million changes draws as fast as a short one. The SVG export lives here too.
#pragma once

#include "arm/brick_run.h"
#include "language/motor_wiring.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <vector>

namespace arm
{

struct Segment {
    qint64 from, to;
    OutputState state;
    bool busy = false; // many short segments merged; `state` is the last of them
};

// The output's segments covering [from, to]; runs of segments shorter than `minMs` each
// merge into busy segments.
std::vector<Segment> OutputSegments(const BrickRun &run, int output, qint64 from, qint64 to,
                                    double minMs);

// How the timeline draws a segment: its colour and the part of the row's height it fills.
struct SegmentLook {
    quint32 colour;  // 0xAARRGGBB
    double height;   // 0-1 of the row
    const char *css; // class name in the SVG
};
SegmentLook LookOf(const Segment &segment);
constexpr quint32 kSoundColour = 0xff3050c0;

// "A arm", "B base (inv)", "C": the output's letter and what the wiring drives with it.
QString OutputLabel(int output, const MotorWiring &wiring);
// A time step for axis ticks at least `minMs` apart: 1, 2 or 5 times a power of ten.
qint64 TickStep(double minMs);
// "12.5 s", "250 ms".
QString TimeLabel(qint64 ms, qint64 step);

// Width in pixels of a drawing of the whole run: 100 px a second, within bounds.
double TimelinePlotWidth(qint64 endMs);

// The whole run as an SVG document. Each segment is a <rect> carrying data-output (A-C),
// data-from and data-to (ms) and data-state ("on fwd 7", or "busy"); each sound a <g
// class="sound"> with data-at and data-sound.
QByteArray TimelineSvg(const BrickRun &run, const MotorWiring &wiring);

} // namespace arm
