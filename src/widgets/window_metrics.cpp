/*
 * Measures how this desktop's font compares with the designed dialog font and caches the factor,
 * and gives fixed-size windows and status panels their common sizing and sunken look.
 */
#include "widgets/window_metrics.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QWidget>

#include <algorithm>

double DesignFontScale()
{
    // The designed font's average character at 96 dpi, the way dialog units measure it:
    // the mean advance of the 52 letters, and the height of a line.
    constexpr double kDesignedWidth = 6.0;
    constexpr double kDesignedHeight = 13.0;
    static const QString letters =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double perDesignPixel = (screen ? screen->logicalDotsPerInch() : 96.0) / 96.0;

    static QString cachedKey;
    static double cachedScale = 1.0;
    const QFont font = QApplication::font();
    const QString key = font.key() + QString::number(perDesignPixel);
    // The font is measured again only when the application font or the screen's resolution
    // changes, since the cache key joins both.
    if (key != cachedKey) {
        const QFontMetricsF metrics(font);
        const double width = metrics.horizontalAdvance(letters) / letters.size();
        // The scale is the larger of the width and height ratios, never below 1: a font averaging
        // 7.2 pixels at 96 dpi gives 7.2 / 6 = 1.2, and a font smaller than designed leaves 1.
        cachedScale = std::max({1.0, width / (kDesignedWidth * perDesignPixel),
                                metrics.height() / (kDesignedHeight * perDesignPixel)});
        cachedKey = key;
    }
    return cachedScale;
}

void HoldEveryControl(QWidget *window)
{
    int width = window->width();
    int height = window->height();
    // Only direct children count, and the window only grows: right() is a control's last pixel, so
    // right() + 1 is the width needed to hold it.
    for (const QWidget *child : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || child->isHidden())
            continue;
        width = std::max(width, child->geometry().right() + 1);
        height = std::max(height, child->geometry().bottom() + 1);
    }
    if (width != window->width() || height != window->height())
        window->setFixedSize(width, height);
}

QLabel *NewStatusPanel(QWidget *parent, const QString &objectName, const QString &text)
{
    return AsStatusPanel(new QLabel(text, parent), objectName);
}

QLabel *AsStatusPanel(QLabel *panel, const QString &objectName)
{
    panel->setObjectName(objectName);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    return panel;
}
