// How each kind of mark looks: its gutter icon, its underline and its line background,
// derived from the palette so marks stay visible on light and dark themes.
#pragma once

#include "editor/editor_mark.h"

#include <QColor>
#include <QPalette>
#include <QRect>
#include <QTextCharFormat>

class QPainter;

QColor MarkColour(MarkKind kind, const QPalette &palette);
// The character format a mark lays over its line (underline or background).
QTextCharFormat MarkFormat(MarkKind kind, const QPalette &palette);
// True for the kinds that colour the whole width of their line.
bool MarkFillsLine(MarkKind kind);
void PaintMarkIcon(QPainter &painter, MarkKind kind, const QRect &box, const QPalette &palette);
