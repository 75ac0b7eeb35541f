/*
 * Maps each mark kind to a colour, a text format and a gutter icon, all taken from the palette
 * passed in. Hues are chosen by how light the base colour is, the run line blends the highlight
 * into the base, and icons are drawn into their box inset by 1.5 pixels.
 */
#include "editor/mark_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace
{
bool DarkBase(const QPalette &palette)
{
    // A base lightness below 128, on Qt's 0..255 scale, counts as dark.
    return palette.color(QPalette::Base).lightness() < 128;
}

// A hue kept readable against the base: lighter on a dark base, deeper on a light one.
QColor Hue(int hue, const QPalette &palette)
{
    // Saturation is fixed at 200. For example, hue 0 gives a lighter red at lightness 160 on a
    // dark base and a deeper red at lightness 100 on a light one.
    return QColor::fromHsl(hue, 200, DarkBase(palette) ? 160 : 100);
}

QColor Mix(const QColor &a, const QColor &b, double share)
{
    // Blends each channel linearly. A share of 1 gives a and 0 gives b; share 0.3 keeps 30% of a
    // and 70% of b.
    return QColor::fromRgbF(float(a.redF() * share + b.redF() * (1 - share)),
                            float(a.greenF() * share + b.greenF() * (1 - share)),
                            float(a.blueF() * share + b.blueF() * (1 - share)));
}
} // namespace

QColor MarkColour(MarkKind kind, const QPalette &palette)
{
    switch (kind) {
    case MarkKind::Error:
        return Hue(0, palette);
    case MarkKind::Warning:
        return Hue(38, palette);
    case MarkKind::RunLine:
        return palette.color(QPalette::Highlight);
    case MarkKind::Breakpoint:
        return Hue(350, palette);
    }
    // Reached only for a value outside the four named kinds.
    return palette.color(QPalette::Text);
}

bool MarkFillsLine(MarkKind kind)
{
    return kind == MarkKind::RunLine;
}

QTextCharFormat MarkFormat(MarkKind kind, const QPalette &palette)
{
    QTextCharFormat format;
    switch (kind) {
    case MarkKind::Error:
        format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        format.setUnderlineColor(MarkColour(kind, palette));
        break;
    case MarkKind::Warning:
        format.setUnderlineStyle(QTextCharFormat::DotLine);
        format.setUnderlineColor(MarkColour(kind, palette));
        break;
    case MarkKind::RunLine:
        // Paler than the selection, so a selected run line still shows its selection.
        format.setBackground(Mix(palette.color(QPalette::Highlight), palette.color(QPalette::Base), 0.3));
        format.setProperty(QTextFormat::FullWidthSelection, true);
        break;
    case MarkKind::Breakpoint:
        // Breakpoints get an empty format, which rebuildDecorations skips, so they show only as a
        // gutter icon.
        break;
    }
    return format;
}

void PaintMarkIcon(QPainter &painter, MarkKind kind, const QRect &box, const QPalette &palette)
{
    const QColor colour = MarkColour(kind, palette);
    // The 1.5-pixel inset keeps the antialiased edges inside the box.
    const QRectF r = QRectF(box).adjusted(1.5, 1.5, -1.5, -1.5);
    // save and restore keep the pen, brush and render hint set here from reaching the caller's
    // later painting.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    switch (kind) {
    case MarkKind::Error: {
        painter.drawRoundedRect(r, r.width() / 4, r.height() / 4);
        // A white bar across makes the icon read without its colour.
        painter.setBrush(palette.color(QPalette::Base));
        painter.drawRect(QRectF(r.left() + r.width() * 0.2, r.center().y() - r.height() * 0.1,
                                r.width() * 0.6, r.height() * 0.2));
        break;
    }
    case MarkKind::Warning:
        // A triangle with its apex at the top centre and its base along the bottom edge.
        painter.drawPolygon(QPolygonF({QPointF(r.center().x(), r.top()), r.bottomRight(),
                                       r.bottomLeft()}));
        break;
    case MarkKind::RunLine: {
        // A right-pointing arrow: a shaft over the middle 40% of the height, running to the
        // centre, then a head from the full height at the centre to a point at the right edge.
        QPainterPath arrow;
        arrow.moveTo(r.left(), r.top() + r.height() * 0.3);
        arrow.lineTo(r.center().x(), r.top() + r.height() * 0.3);
        arrow.lineTo(r.center().x(), r.top());
        arrow.lineTo(r.right(), r.center().y());
        arrow.lineTo(r.center().x(), r.bottom());
        arrow.lineTo(r.center().x(), r.bottom() - r.height() * 0.3);
        arrow.lineTo(r.left(), r.bottom() - r.height() * 0.3);
        arrow.closeSubpath();
        painter.drawPath(arrow);
        break;
    }
    case MarkKind::Breakpoint:
        painter.drawEllipse(r);
        break;
    }
    painter.restore();
}
