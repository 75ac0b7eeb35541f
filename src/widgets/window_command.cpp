/*
 * Creates the command as a menu action with a Latin-1 caption and an object name, and registers
 * that same action on the window with window-wide shortcut context.
 */
#include "widgets/window_command.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

QAction *AddWindowCommand(QMenu *menu, QWidget *window, const char *name, const char *caption,
                          const QList<QKeySequence> &keys)
{
    QAction *action = menu->addAction(QString::fromLatin1(caption));
    action->setObjectName(QLatin1String(name));
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action); // its key works while the menu is closed
    return action;
}
