// Twips, the unit of every designed window position and size: 1440 to the inch, so 15 to a
// pixel at 96 dpi. Conversions follow the widget's logical dpi.
#pragma once

#include <QRect>
#include <QWidget>
#include <QtMath>

inline int TwipsToPixels(const QWidget *widget, int twips)
{
    return qRound(twips * widget->logicalDpiX() / 1440.0);
}

inline QRect TwipsRect(const QWidget *widget, int left, int top, int width, int height)
{
    return QRect(TwipsToPixels(widget, left), TwipsToPixels(widget, top),
                 TwipsToPixels(widget, width), TwipsToPixels(widget, height));
}
