/*
 * Loads the program icon from the compiled-in shell resources and makes it every window's default.
 */
#include "shell/program_icon.h"

#include <QApplication>

QIcon ProgramIcon()
{
    Q_INIT_RESOURCE(shell);
    return QIcon(QStringLiteral(":/icons/ximora2.svg"));
}

void UseProgramIconForAllWindows()
{
    QApplication::setWindowIcon(ProgramIcon());
}
