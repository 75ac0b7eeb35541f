/*
 * Registers the Halvex library under its class and program IDs and records a system-information
 * tool in the machine-wide registry. The tool step keeps an already recorded PATH whose program
 * still resolves. Otherwise it writes the first installed tool from a fixed list together with its
 * folder, and fails if either key or value cannot be written.
 */
#include "shell/start_registration.h"

#include "hyperlink/halvex_interfaces.h"
#include "platform/component_host.h"
#include "platform/program_launcher.h"
#include "shell/frm_about.h"

#include <QDir>
#include <QFileInfo>

#ifndef XIMORA_HALVEX_RELATIVE_DIR
#define XIMORA_HALVEX_RELATIVE_DIR "../lib/ximora2"
#endif

QString RegisterHalvexLibrary(const Registry &registry, const QString &programFolder)
{
    const QDir folder(programFolder);
    // There are two candidates, beside the program and then in the library folder; cleanPath folds
    // the '..', so /opt/x/bin with ../lib/ximora2 becomes /opt/x/lib/ximora2.
    return RegisterOwnLibrary(registry, kHalvexClassId, kHalvexProgId,
                              {folder.filePath(QStringLiteral("libHalvex.so")),
                               QDir::cleanPath(folder.filePath(
                                   QStringLiteral(XIMORA_HALVEX_RELATIVE_DIR "/libHalvex.so")))});
}

QStringList SystemInformationTools()
{
    return {QStringLiteral("hardinfo2"), QStringLiteral("hardinfo"), QStringLiteral("kinfocenter"),
            QStringLiteral("lshw-gtk")};
}

bool RecordSystemInformationTool(const Registry &registry, const ProgramLauncher &launcher)
{
    const auto machine = quint32(RegistryRoot::LocalMachine);
    QString recorded;
    // Only the first word of the recorded command line is checked.
    if (GetKeyValue(registry, machine, kSysInfoPathKey, QStringLiteral("PATH"), recorded) &&
        !launcher.systemProgram(SplitCommandLine(recorded, launcher).value(0)).isEmpty())
        return true;
    const QString tool = launcher.firstSystemProgram(SystemInformationTools());
    if (tool.isEmpty() || !registry.canWrite(RegistryRoot::LocalMachine))
        return false;
    const std::optional<RegistryKey> path =
        registry.createKey(RegistryRoot::LocalMachine, kSysInfoPathKey);
    const std::optional<RegistryKey> location =
        registry.createKey(RegistryRoot::LocalMachine, kSysInfoLocationKey);
    return path && location &&
           path->setString(QStringLiteral("PATH"), tool) == RegistryStatus::Ok &&
           location->setString(QStringLiteral("MSINFO"), QFileInfo(tool).absolutePath()) ==
               RegistryStatus::Ok;
}
