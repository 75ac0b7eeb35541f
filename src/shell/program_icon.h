// The program's icon, shown by every window of the program.
#pragma once

#include <QIcon>

QIcon ProgramIcon();

// Makes the program's icon the default of every window, dialogs and message boxes included.
void UseProgramIconForAllWindows();
