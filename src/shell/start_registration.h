// What ximora2 puts into the registry: at start the Halvex library, when it is not registered
// yet; at install (--record-system-info, as root) this desktop's system-information tool.
#pragma once

#include <QString>

class ProgramLauncher;
class Registry;

// Registers the program's own libHalvex.so, found beside it or in the installed library
// folder, unless it is registered already; without one a registration that is safe to load
// stays. Empty on success, else why not.
QString RegisterHalvexLibrary(const Registry &registry, const QString &programFolder);

// The system-information tools of the common desktops, best first; System Info falls back on
// them when nothing usable is recorded.
QStringList SystemInformationTools();

// Records the first tool the desktop has that only root can have put in place, in the
// machine-wide root where the About box looks for it; nothing when such a program is recorded
// already, none is installed, or the user may not write there. True when a program is
// recorded afterwards.
bool RecordSystemInformationTool(const Registry &registry, const ProgramLauncher &launcher);
