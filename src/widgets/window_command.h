// A command of a menu that a window adds after its main menus are built: its key works
// anywhere in the window, also while the menu is closed.
#pragma once

#include <QKeySequence>
#include <QList>

class QAction;
class QMenu;
class QWidget;

QAction *AddWindowCommand(QMenu *menu, QWidget *window, const char *name, const char *caption,
                          const QList<QKeySequence> &keys);
