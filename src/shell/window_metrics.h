// Window sizes are designed in twips: 15 to a pixel at 96 dots per inch, scaled with the
// screen's logical resolution. Program text shows in one fixed-pitch font.
#pragma once

#include <QFont>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <cmath>

inline double PixelsPerTwip()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return dpi / 96.0 / 15.0;
}

inline int Twips(double twips)
{
    return int(std::lround(twips * PixelsPerTwip()));
}

// A control's designed place: left, top, width, height in twips.
inline QRect TwipsRect(int left, int top, int width, int height)
{
    return QRect(Twips(left), Twips(top), Twips(width), Twips(height));
}

// "Courier" 9.6 pt; fontconfig resolves the name to an installed monospace face.
inline QFont ProgramFont()
{
    QFont font(QStringLiteral("Courier"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(9.6);
    return font;
}
