// Windows laid out at fixed places in twips are as large as the screen's resolution and
// this desktop's font make them; on a small screen at a large scale one may not fit. Every
// top-level window of the program is fitted to the available area of its screen as it is
// shown: a window that does not fit keeps its designed layout inside a scrolling view the
// size of that area, so every control stays readable and can be reached.
#pragma once

class QWidget;

// Fits every top-level window of the program as it is shown, from now on (once per
// program; later calls do nothing).
void FitWindowsToScreen();

// A window that fits itself to the screen (its own content scrolls) is left alone.
void MarkFitsItself(QWidget *window);

// Fits one window now: its designed size where that fits, else the available area with its
// controls in a scrolling view.
void FitToScreen(QWidget *window);
