// The main window's command dispatch: menu items and toolbar buttons run their commands
// by name, and the holds keep commands from starting while the link is busy or one waits.
#include "shell/frm_main.h"

#include "shell/main_window_tables.h"
#include "shell/port_commands.h"

#include <QAction>
#include <QToolBar>
#include <QToolButton>

using namespace mainwindow;

namespace
{

// Commands that open a window or change the program: none may start inside a command that
// waits on the link, whose window events run meanwhile.
const char *const kHeldWhileWaiting[] = {
    "mnuFileNew",      "New",      "mnuFileOpen",     "Open",
    "mnuFileSave",     "Save",     "mnuFileSaveAs",   "mnuFileExit",
    "mnuProgramDebug", "Debug",    "mnuTasksManager", "TaskManager",
    "mnuTasksNext",    "NextTask", "mnuToolsMotors",  "mnuHelpAbout",
    "About",
};

} // namespace

void FrmMain::runMenuCommand(const QString &name)
{
    if (commandHeld(name))
        return;
    if (const auto command = m_commands.value(name))
        command();
}

void FrmMain::toolbarClick(const QString &key)
{
    for (const ToolRow &row : kToolRows) {
        if (!row.key || key != QLatin1String(row.key))
            continue;
        // A failure inside a command started from the toolbar ends it without a word.
        try {
            runMenuCommand(QLatin1String(row.menuItem));
        } catch (...) {
        }
        return;
    }
}

QAction *FrmMain::action(const QString &objectName) const
{
    return findChild<QAction *>(objectName);
}

QToolButton *FrmMain::toolButton(const QString &key) const
{
    return m_toolbar->findChild<QToolButton *>(key);
}

void FrmMain::applyPortState(int column)
{
    for (const PortStateRow &row : kPortStateRows) {
        setCommandEnabled(action(QLatin1String(row.menuItem)), row.enabled[column]);
        if (row.key)
            setCommandEnabled(action(QLatin1String(row.key)), row.enabled[column]);
    }
}

bool FrmMain::commandHeld(const QString &name) const
{
    if (!m_port)
        return false;
    const auto named = [&name](const char *command) {
        return command && name == QLatin1String(command);
    };
    if (m_port->linkBusy())
        for (const PortStateRow &row : kPortStateRows)
            if (named(row.menuItem) || named(row.key))
                return true;
    if (m_port->commandWaiting())
        for (const char *held : kHeldWhileWaiting)
            if (named(held))
                return true;
    return false;
}

void FrmMain::setCommandEnabled(QAction *command, bool enabled)
{
    m_ownEnabled.insert(command, enabled);
    command->setEnabled(enabled && !commandHeld(command->objectName()));
}

bool FrmMain::commandEnabled(QAction *command) const
{
    return m_ownEnabled.value(command, command->isEnabled());
}

void FrmMain::applyCommandHolds()
{
    for (auto it = m_ownEnabled.cbegin(); it != m_ownEnabled.cend(); ++it)
        it.key()->setEnabled(it.value() && !commandHeld(it.key()->objectName()));
}

void FrmMain::SetupNoRCX()
{
    applyPortState(0);
}

void FrmMain::SetupNoFirm()
{
    applyPortState(1);
}

void FrmMain::SetupRCX()
{
    applyPortState(2);
}
