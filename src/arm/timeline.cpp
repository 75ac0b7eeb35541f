/*
 * Turns a BrickRun into drawable timeline pieces and an SVG export. OutputSegments walks one
 * output's changes between two times, cutting the span into constant-state segments and merging
 * consecutive short ones into busy segments. LookOf maps each segment to a colour, a height
 * fraction and a class name. TimelineSvg sizes the plot with TimelinePlotWidth, draws ticks spaced
 * by TickStep and labelled by TimeLabel, one row of rects per output labelled by OutputLabel, a
 * sounds row and a legend, writing the XML text straight into a byte array.
 */
#include "arm/timeline.h"

#include "arm/arm_model.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace arm
{

namespace
{

// SVG layout in pixels.
constexpr int kLabelWidth = 110;
constexpr int kAxisHeight = 24;
constexpr int kRowHeight = 30;
constexpr int kRowGap = 8;
constexpr int kMargin = 10;
constexpr int kTailRoom = 30; // the last tick's label
constexpr int kLegendHeight = 20;
// A 10 s run gets 1000 px. Runs under 4.5 s get the 450 px minimum and runs over 40 s the 4000 px
// maximum, so their scale shrinks instead.
constexpr double kPixelsPerMs = 0.1; // 100 px a second while the run is short
constexpr double kMinPlotWidth = 450, kMaxPlotWidth = 4000;

void AppendNumber(QByteArray &out, double value)
{
    // Rounds to one decimal place before printing, so 123.456 is written as 123.5.
    out += QByteArray::number(std::round(value * 10) / 10, 'g', 10);
}

QByteArray Colour(quint32 rgb)
{
    // Drops the alpha byte and pads to six hex digits: 0xff2e9d4a becomes "#2e9d4a".
    return '#' + QByteArray::number(rgb & 0xffffff, 16).rightJustified(6, '0');
}

} // namespace

std::vector<Segment> OutputSegments(const BrickRun &run, int output, qint64 from, qint64 to,
                                    double minMs)
{
    const std::vector<OutputChange> &changes = run.outputs[output];
    std::vector<Segment> segments;
    // The first change after from; the change before it, if any, gives the state in force at from,
    // otherwise the default floating state.
    auto next = std::upper_bound(changes.begin(), changes.end(), from,
                                 [](qint64 t, const OutputChange &c) { return t < c.ms; });
    OutputState state = next == changes.begin() ? OutputState{} : std::prev(next)->state;
    qint64 start = from;
    // Collects a run of consecutive short segments, spanning from the first one's start to the
    // last one's end and keeping the last one's state.
    Segment pending{0, 0, {}, false};
    int pendingCount = 0;
    const auto flush = [&] {
        if (pendingCount > 0) {
            // A lone short segment is pushed as itself and is not busy; only two or more merged
            // ones become busy. With minMs 10, pieces of 3, 4 and 20 ms give a busy 7 ms segment,
            // then a plain 20 ms one.
            pending.busy = pendingCount > 1;
            segments.push_back(pending);
        }
        pendingCount = 0;
    };
    while (start < to) {
        const qint64 end = next == changes.end() ? to : std::min(to, next->ms);
        // Changes that share a time give zero-length spans, which are skipped; the later change's
        // state then takes over.
        if (end > start) {
            const Segment segment{start, end, state, false};
            if (double(end - start) < minMs) {
                if (pendingCount++ == 0)
                    pending = segment;
                pending.to = end;
                pending.state = state;
            } else {
                flush();
                segments.push_back(segment);
            }
        }
        if (next == changes.end())
            break;
        state = next->state;
        start = std::max(start, next->ms);
        ++next;
    }
    // A trailing run of short segments still waits here after the loop.
    flush();
    return segments;
}

SegmentLook LookOf(const Segment &segment)
{
    // Busy segments draw grey at full height, whatever their last state.
    if (segment.busy)
        return {0xff8a8a8a, 1.0, "busy"};
    const OutputState &s = segment.state;
    switch (s.drive) {
    case Drive::On:
        // Height grows with power: power 0 fills 1/8 of the row and power 7 all of it. Forward and
        // reverse differ only in colour.
        return {s.forward ? 0xff2e9d4a : 0xffd9822b, (s.power + 1) / 8.0,
                s.forward ? "on fwd" : "on rev"};
    case Drive::Off:
        return {0xff505050, 0.2, "off"};
    case Drive::Float:
    default:
        return {0xffc4c4c4, 0.2, "float"};
    }
}

QString OutputLabel(int output, const MotorWiring &wiring)
{
    QString label(QChar(u'A' + output));
    const std::array<AxisWiring, kAxes> rows = WiringByAxis(wiring);
    QStringList names;
    for (int a = 0; a < kAxes; ++a) {
        // One output may drive several axes; all of them are listed, as in "A arm, claw (inv)". An
        // output that drives none shows only its letter.
        if (rows[a].output == output)
            names << QLatin1String(AxisName(Axis(a))) +
                         (rows[a].inverted ? QStringLiteral(" (inv)") : QString());
    }
    return names.isEmpty() ? label : label + u' ' + names.join(QStringLiteral(", "));
}

qint64 TickStep(double minMs)
{
    qint64 power = 1;
    for (;;) {
        // Tries 1, 2, 5, 10, 20, 50 and so on, and returns the first that is at least minMs: minMs
        // 130 gives 200. For minMs at or below 1 the result is 1.
        for (const qint64 factor : {1, 2, 5}) {
            if (double(power * factor) >= minMs)
                return power * factor;
        }
        power *= 10;
    }
}

QString TimeLabel(qint64 ms, qint64 step)
{
    // Steps under a second label whole milliseconds, for example "2500 ms". Longer steps label
    // seconds, so 12500 with a 5000 step gives "12.5 s".
    if (step < 1000)
        return QStringLiteral("%1 ms").arg(ms);
    return QStringLiteral("%1 s").arg(double(ms) / 1000.0, 0, 'g', 10);
}

double TimelinePlotWidth(qint64 endMs)
{
    return std::clamp(double(endMs) * kPixelsPerMs, kMinPlotWidth, kMaxPlotWidth);
}

QByteArray TimelineSvg(const BrickRun &run, const MotorWiring &wiring)
{
    // At least 1 ms, so an empty run still gives a finite scale.
    const qint64 end = std::max<qint64>(run.endMs, 1);
    const double plotWidth = TimelinePlotWidth(end);
    const double scale = plotWidth / double(end); // pixels a millisecond
    // Three output rows plus the sounds row; the legend sits below them.
    const int rows = kOutputs + 1;
    const int width = int(kLabelWidth + plotWidth + 2 * kMargin + kTailRoom);
    const int legendTop = kMargin + kAxisHeight + rows * (kRowHeight + kRowGap);
    const int height = legendTop + kLegendHeight + kMargin;
    const double x0 = kMargin + kLabelWidth;
    const auto x = [&](qint64 ms) { return x0 + double(ms) * scale; };

    QByteArray out;
    out.reserve(64 * 1024);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" ";
    out += "width=\"" + QByteArray::number(width) + "\" height=\"" + QByteArray::number(height) +
           "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";

    // Ticks at least 80 pixels apart, converted to ms through the scale. A 10 s run is drawn 1000
    // px wide, so the scale is 0.1, minMs is 800, and the step is 1000 ms.
    const qint64 step = TickStep(80 / scale);
    for (qint64 t = 0; t <= end; t += step) {
        out += "<line class=\"tick\" x1=\"";
        AppendNumber(out, x(t));
        out += "\" x2=\"";
        AppendNumber(out, x(t));
        out += "\" y1=\"" + QByteArray::number(kMargin + kAxisHeight - 4) + "\" y2=\"" +
               QByteArray::number(height - kMargin) + "\" stroke=\"#e0e0e0\"/>\n<text x=\"";
        AppendNumber(out, x(t) + 2);
        out += "\" y=\"" + QByteArray::number(kMargin + 12) + "\">" + TimeLabel(t, step).toUtf8() +
               "</text>\n";
    }

    for (int o = 0; o < rows; ++o) {
        const int top = kMargin + kAxisHeight + o * (kRowHeight + kRowGap);
        const QByteArray label =
            o < kOutputs ? OutputLabel(o, wiring).toUtf8() : QByteArrayLiteral("sounds");
        out += "<text x=\"" + QByteArray::number(kMargin) + "\" y=\"" +
               QByteArray::number(top + kRowHeight / 2 + 4) + "\">" + label + "</text>\n";
        if (o == kOutputs)
            break;
        const char letter = char('A' + o);
        // 1 / scale is the time one pixel spans, so segments narrower than a pixel merge into busy
        // ones.
        for (const Segment &s : OutputSegments(run, o, 0, end, 1 / scale)) {
            const SegmentLook look = LookOf(s);
            const double h = kRowHeight * look.height;
            out += "<rect class=\"";
            out += look.css;
            out += "\" data-output=\"";
            out += letter;
            out += "\" data-from=\"" + QByteArray::number(s.from) + "\" data-to=\"" +
                   QByteArray::number(s.to) + "\" data-state=\"" +
                   (s.busy ? QByteArrayLiteral("busy") : StateText(s.state).toLatin1()) + "\" x=\"";
            AppendNumber(out, x(s.from));
            out += "\" y=\"";
            // Bars stand on the row's bottom edge and rise by their height fraction.
            AppendNumber(out, top + kRowHeight - h);
            out += "\" width=\"";
            // At least 0.1 px wide, so even the shortest segment leaves a mark.
            AppendNumber(out, std::max(0.1, double(s.to - s.from) * scale));
            out += "\" height=\"";
            AppendNumber(out, h);
            out += "\" fill=\"" + Colour(look.colour) + "\"/>\n";
        }
    }

    const int soundTop = kMargin + kAxisHeight + kOutputs * (kRowHeight + kRowGap);
    double lastSoundX = -1;
    for (const SoundMark &s : run.sounds) {
        // Compared with the last sound that was drawn, not the last one read, so a dense burst
        // keeps one mark for each pixel it covers.
        if (x(s.ms) - lastSoundX < 1) // sounds closer than a pixel draw as one
            continue;
        lastSoundX = x(s.ms);
        out += "<g class=\"sound\" data-at=\"" + QByteArray::number(s.ms) + "\" data-sound=\"" +
               QByteArray::number(s.sound) + "\"><line x1=\"";
        AppendNumber(out, x(s.ms));
        out += "\" x2=\"";
        AppendNumber(out, x(s.ms));
        out += "\" y1=\"" + QByteArray::number(soundTop) + "\" y2=\"" +
               QByteArray::number(soundTop + kRowHeight) + "\" stroke=\"" + Colour(kSoundColour) +
               "\" stroke-width=\"2\"/><text x=\"";
        AppendNumber(out, x(s.ms) + 3);
        out += "\" y=\"" + QByteArray::number(soundTop + kRowHeight / 2 + 4) + "\" fill=\"" +
               Colour(kSoundColour) + "\">" + QByteArray::number(s.sound) + "</text></g>\n";
    }
    // Legend: what the colours and heights mean.
    double lx = kMargin;
    const auto legend = [&](quint32 colour, const char *text) {
        out += "<rect x=\"";
        AppendNumber(out, lx);
        out += "\" y=\"" + QByteArray::number(legendTop + 4) +
               "\" width=\"12\" height=\"12\" fill=\"" + Colour(colour) + "\"/><text x=\"";
        AppendNumber(out, lx + 16);
        out += "\" y=\"" + QByteArray::number(legendTop + 14) + "\">" + text + "</text>\n";
        // Advances past the 12 px swatch, a 4 px gap, the text at an estimated 7.5 px a character,
        // and 14 px of spacing.
        lx += 16 + 7.5 * qstrlen(text) + 14;
    };
    // Reverse is skipped except for On, which gives four entries: on fwd, on rev, float and off
    // (brake), all sampled at power 7.
    for (const Drive drive : {Drive::On, Drive::Float, Drive::Off}) {
        for (const bool forward : {true, false}) {
            const Segment sample{0, 0, {drive, forward, 7}, false};
            if (drive == Drive::On || forward)
                legend(LookOf(sample).colour, drive == Drive::On    ? LookOf(sample).css
                                              : drive == Drive::Off ? "off (brake)"
                                                                    : "float");
        }
    }
    legend(LookOf({0, 0, {}, true}).colour, "many changes");
    out += "<text x=\"";
    AppendNumber(out, lx);
    // Ends with a note on bar height that has no swatch.
    out += "\" y=\"" + QByteArray::number(legendTop + 14) + "\">bar height: power 0-7</text>\n";
    out += "</svg>\n";
    return out;
}

} // namespace arm
