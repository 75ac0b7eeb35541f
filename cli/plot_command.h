// obri plot: a trace's motor timeline as an SVG file, drawn without a display.
#pragma once

#include <QStringList>

// obri plot [wiring] TRACE -o FILE.svg; returns the exit code.
int RunPlotCommand(const QStringList &args);
