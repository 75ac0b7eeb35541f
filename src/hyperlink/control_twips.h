// The control's unit: twips of the screen (1/1440 inch, 15 to a pixel at 96 dpi). The
// library links nothing of the program, so it does not take the program's font scaling.
#pragma once

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace hyperlink {

inline double PixelsPerTwip()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return (screen ? screen->logicalDotsPerInch() : 96.0) / 96.0 / 15.0;
}

inline int Twips(double twips)
{
    return int(std::lround(twips * PixelsPerTwip()));
}

} // namespace hyperlink
