// Window sizes are designed in twips for the designed dialog font, whose average character
// cell is 6 × 13 pixels at 96 dots per inch (15 twips to a pixel). Here a twip scales with
// the screen's logical resolution and, where this desktop's font is wider or taller than
// the designed one, by as much again, so every control keeps the room for its caption that
// it was designed with. Program text shows in one fixed-pitch font.
#pragma once

#include <QFont>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <cmath>

// How much larger this desktop's font is than the designed one (at least 1).
double DesignFontScale();

inline double PixelsPerTwip()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return dpi / 96.0 / 15.0 * DesignFontScale();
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

class QLabel;
class QWidget;

// A sunken panel of a status bar, as every panel of the main window's status bars looks.
QLabel *NewStatusPanel(QWidget *parent, const QString &objectName, const QString &text = {});
// Gives a label made elsewhere (one that elides its text) the same look; returns it.
QLabel *AsStatusPanel(QLabel *panel, const QString &objectName);

// Grows a fixed-size window so that it holds every control placed in it: a last guard for
// a caption or a font that needs more room than the mapped design gives.
void HoldEveryControl(QWidget *window);
