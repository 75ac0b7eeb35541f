/*
 * Draws a motor timeline: a time axis with ticks, one row per output showing its segments, and a
 * last row of sound marks. PaintTimeline serves both the scrolling widget, which shows a window of
 * spanMs ending at m_end, and TimelineImage, which draws the whole run for export. The widget's
 * span follows from its width at kPixelsPerMs. Clicks and wheel turns are mapped from pixels back
 * to milliseconds and sent out as clickedAt and scrollBy.
 */
#include "timeline_view.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace arm
{

namespace
{

constexpr int kLabelWidth = 110;
constexpr int kAxisHeight = 20;
// The extra row holds the sounds.
constexpr int kRows = kOutputs + 1;

QColor Colour(quint32 argb)
{
    return QColor::fromRgba(argb);
}

} // namespace

void PaintTimeline(QPainter &p, const QRect &area, const BrickRun &run, const MotorWiring &wiring,
                   double from, double to, double cursorMs, double nowMs)
{
    p.fillRect(area, Qt::white);
    const double plotLeft = area.left() + kLabelWidth;
    const double plotWidth = std::max(1.0, area.right() - plotLeft - 4);
    // Both sizes are floored at 1 so the scale never divides by zero. A 600-pixel plot over 6000
    // ms gives 0.1 pixels per millisecond.
    const double scale = plotWidth / std::max(1.0, to - from); // pixels a millisecond
    const auto x = [&](double ms) { return plotLeft + (ms - from) * scale; };
    const double rowPitch = double(area.height() - kAxisHeight) / kRows;
    const double rowHeight = rowPitch * 0.78;

    p.setPen(QColor(0xe0, 0xe0, 0xe0));
    // Given the milliseconds that 80 pixels cover, so tick labels are at least about that far
    // apart.
    const qint64 step = TickStep(80 / scale);
    // Starts at the first multiple of step at or after from, never before 0.
    for (qint64 t = qint64(std::ceil(std::max(0.0, from) / double(step))) * step; t <= to;
         t += step) {
        p.setPen(QColor(0xe0, 0xe0, 0xe0));
        p.drawLine(QPointF(x(double(t)), area.top() + kAxisHeight - 4),
                   QPointF(x(double(t)), area.bottom()));
        p.setPen(Qt::black);
        p.drawText(QPointF(x(double(t)) + 2, area.top() + 13), TimeLabel(t, step));
    }

    const qint64 first = qint64(std::floor(std::max(0.0, from)));
    // Segments end at the later of the clock and the run's end, so nothing is drawn past the
    // present.
    const qint64 last = qint64(std::ceil(std::min(to, std::max(nowMs, double(run.endMs)))));
    for (int row = 0; row < kRows; ++row) {
        const double top = area.top() + kAxisHeight + row * rowPitch;
        p.setPen(Qt::black);
        p.drawText(QRectF(area.left() + 6, top, kLabelWidth - 8, rowHeight),
                   Qt::AlignVCenter | Qt::AlignLeft,
                   row < kOutputs ? OutputLabel(row, wiring) : QObject::tr("sounds"));
        if (row == kOutputs) {
            // Relies on sounds being ordered by time.
            const auto begin =
                std::lower_bound(run.sounds.begin(), run.sounds.end(), first,
                                 [](const SoundMark &s, qint64 t) { return s.ms < t; });
            double lastX = -1;
            for (auto s = begin; s != run.sounds.end() && double(s->ms) <= to; ++s) {
                // A sound less than a pixel from the last one drawn is skipped so that marks and
                // labels do not pile up.
                if (x(double(s->ms)) - lastX < 1)
                    continue;
                lastX = x(double(s->ms));
                p.setPen(QPen(Colour(kSoundColour), 2));
                p.drawLine(QPointF(lastX, top), QPointF(lastX, top + rowHeight));
                p.drawText(QPointF(lastX + 3, top + rowHeight / 2 + 4), QString::number(s->sound));
            }
            // The sound row is the last row.
            break;
        }
        if (last <= first)
            continue;
        // The span of one pixel in milliseconds is passed with the range.
        for (const Segment &s : OutputSegments(run, row, first, last, 1 / scale)) {
            const SegmentLook look = LookOf(s);
            const double h = rowHeight * look.height;
            const double left = x(double(s.from));
            // At least one pixel wide, so very short segments stay visible.
            p.fillRect(QRectF(left, top + rowHeight - h, std::max(1.0, x(double(s.to)) - left), h),
                       Colour(look.colour));
        }
    }
    if (cursorMs >= 0) {
        p.setPen(QPen(Qt::red, 1));
        p.drawLine(QPointF(x(cursorMs), area.top() + kAxisHeight - 4),
                   QPointF(x(cursorMs), area.bottom()));
    }
}

QImage TimelineImage(const BrickRun &run, const MotorWiring &wiring)
{
    // At least 1 ms, so an empty run still gets a plot.
    const qint64 end = std::max<qint64>(run.endMs, 1);
    const int width = kLabelWidth + int(TimelinePlotWidth(end)) + 24;
    QImage image(width, 40 * kRows + kAxisHeight, QImage::Format_RGB32);
    QPainter p(&image);
    PaintTimeline(p, image.rect(), run, wiring, 0, double(end), -1);
    return image;
}

TimelineView::TimelineView(const BrickRun &run, QWidget *parent) : QWidget(parent), m_run(run)
{
    setObjectName(QStringLiteral("picTimeline"));
    setMinimumSize(420, 120);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setToolTip(tr("Click to pause and look back; the wheel scrolls"));
}

void TimelineView::setWiring(const MotorWiring &wiring)
{
    m_wiring = wiring;
    update();
}

double TimelineView::spanMs() const
{
    // The plot's width in milliseconds, at least 1.
    return std::max(1.0, (width() - kLabelWidth - 4) / kPixelsPerMs);
}

void TimelineView::showUntil(double endMs, double cursorMs)
{
    // A repeated call with the same values does not repaint.
    if (endMs == m_end && cursorMs == m_cursor)
        return;
    m_end = endMs;
    m_cursor = cursorMs;
    update();
}

void TimelineView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    PaintTimeline(p, rect(), m_run, m_wiring, m_end - spanMs(), m_end, m_cursor, m_now);
}

void TimelineView::mousePressEvent(QMouseEvent *event)
{
    // The inverse of the painter's x(): a click at the plot's left edge gives the window's start.
    const double ms = m_end - spanMs() + (event->position().x() - kLabelWidth) / kPixelsPerMs;
    emit clickedAt(std::max(0.0, ms));
}

void TimelineView::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    const int steps = delta.x() != 0 ? delta.x() : delta.y();
    // One notch (120) moves an eighth of the span, turning up or left goes back in time. With span
    // 6000, one notch is 750 ms.
    emit scrollBy(-steps / 120.0 * spanMs() / 8);
}

} // namespace arm
