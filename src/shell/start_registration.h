// What ximora2 puts into the registry: at start the Halvex library, when it is not registered
// yet; at install (--record-system-info, as root) this desktop's system-information tool.
#pragma once

#include <QString>

class ProgramLauncher;
class Registry;

// Registers libHalvex.so found beside the program or in the installed library folder, unless
// a registered library file is there already. Empty on success, else why not.
QString RegisterHalvexLibrary(const Registry &registry, const QString &programFolder);

// The system-information tools of the common desktops, best first; System Info falls back on
// them when nothing usable is recorded.
QStringList SystemInformationTools();

// Records the first tool the desktop has in the machine-wide root, where the About box looks
// for it; nothing when a program is recorded already, none is installed, or the user may not
// write there. True when a program is recorded afterwards.
bool RecordSystemInformationTool(const Registry &registry, const ProgramLauncher &launcher);
