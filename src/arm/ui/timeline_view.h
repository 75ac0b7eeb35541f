// The motor timeline on screen: outputs A, B and C and the sounds over a span of time that
// scrolls with the run. A click pauses it at the clicked time; the window then scrolls it.
// PaintTimeline also draws the whole run into an image for the PNG export.
#pragma once

#include "arm/timeline.h"

#include <QWidget>

class QPainter;

namespace arm
{

// Draws run [from, to] into `area`, outputs labelled by `wiring`; `cursorMs` < 0 draws no
// cursor line. The states the run has reached hold up to `nowMs` when that is later (the
// move under way grows up to now).
void PaintTimeline(QPainter &p, const QRect &area, const BrickRun &run, const MotorWiring &wiring,
                   double from, double to, double cursorMs, double nowMs = 0);
// The whole run as an image, the same size as the SVG export.
QImage TimelineImage(const BrickRun &run, const MotorWiring &wiring);

class TimelineView : public QWidget
{
    Q_OBJECT
  public:
    static constexpr double kPixelsPerMs = 0.1;

    TimelineView(const BrickRun &run, QWidget *parent = nullptr);

    void setWiring(const MotorWiring &wiring);
    // Shows the span that ends at `endMs`, with a cursor at `cursorMs` (< 0: none).
    void showUntil(double endMs, double cursorMs);
    double spanMs() const;
    // The clock of a run under way: the outputs' states are drawn up to it.
    void setNowMs(double ms) { m_now = ms; }
    double endMs() const { return m_end; }
    QSize sizeHint() const override { return {560, 170}; }

  signals:
    // The user clicked at this run time.
    void clickedAt(double ms);
    // The wheel asked to scroll by this many milliseconds.
    void scrollBy(double ms);

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

  private:
    const BrickRun &m_run;
    MotorWiring m_wiring;
    double m_end = 0;
    double m_cursor = -1;
    double m_now = 0;
};

} // namespace arm
