// The reference sheet where the compositor places the windows itself. A Wayland compositor
// ignores the places a program asks for: the sheet as a window of its own would land where
// the compositor likes, often over the editor, and keep the keyboard. There the sheet is a
// panel at the main window's right instead, and the window widens by it while it is open.
#pragma once

class FrmRef;
class QMainWindow;

// True where the windowing system decides where windows go (Wayland).
bool CompositorPlacesWindows();

// Shows `sheet` as a panel of `main` (made one the first time) with the keyboard in it.
// Closing the panel gives its width back.
void ShowReferencePanel(QMainWindow *main, FrmRef *sheet);
