// ximora2: the desktop program. Its command line: --help, --version, and a program file that
// opens once the main window is up, as File > Open would open it; --record-system-info is for
// the package's install script.
#include "platform/program_launcher.h"
#include "platform/registry.h"
#include "platform/settings_store.h"
#include "platform/trusted_files.h"
#include "rcx/infrared_control.h"
#include "shell/app_state.h"
#include "shell/frm_about.h"
#include "shell/start_registration.h"
#include "shell/startup.h"
#include "virtual_port.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

namespace
{

const char kUsage[] = "usage: ximora2 [FILE.obx]\n"
                      "The desktop programming environment for the robot arm on an RCX brick.\n"
                      "FILE.obx opens after start-up, as File > Open would open it.\n"
                      "  --help     show this text\n"
                      "  --version  show the version\n";

// Run as root by the package's postinst: the desktop's system-information tool goes into the
// machine-wide registry root, where every user's About box finds it.
int recordSystemInfo()
{
    const Registry registry;
    const ProgramLauncher launcher;
    QString tool;
    if (RecordSystemInformationTool(registry, launcher) &&
        GetKeyValue(registry, quint32(RegistryRoot::LocalMachine), kSysInfoPathKey,
                    QStringLiteral("PATH"), tool)) {
        std::printf("ximora2: System Info opens %s\n", qPrintable(tool));
        return 0;
    }
    const QString found = launcher.findFirst(SystemInformationTools());
    if (found.isEmpty()) {
        std::printf("ximora2: no system-information tool is installed; System Info looks for "
                    "one when it is asked\n");
        return 0;
    }
    if (launcher.firstSystemProgram(SystemInformationTools()).isEmpty()) {
        std::fprintf(stderr, "ximora2: %s Nothing is recorded.\n",
                     qPrintable(SystemProgramProblem(found)));
        return 1;
    }
    std::fprintf(stderr, "ximora2: cannot write the machine-wide registry: run as root\n");
    return 1;
}

int usageError(const char *problem, const char *arg)
{
    std::fprintf(stderr, "ximora2: %s %s\n%s", problem, arg, kUsage);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // Answered before the window system is touched, so they work without a display.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("ximora2 %s\n", XIMORA_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--record-system-info") == 0)
            return recordSystemInfo();
    }

    QApplication app(argc, argv); // takes out Qt's own options such as -platform
    QApplication::setApplicationName(QStringLiteral("Ximora2"));
    QApplication::setApplicationVersion(QStringLiteral(XIMORA_VERSION));
    // Wayland shells find the icon and name through the desktop file, not the window.
    QApplication::setDesktopFileName(QStringLiteral("org.ximora.Ximora2"));
    QApplication::setQuitOnLastWindowClosed(false);

    QString file;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        if (options && std::strcmp(argv[i], "--") == 0) {
            options = false;
            continue;
        }
        if (options && argv[i][0] == '-' && argv[i][1] != '\0')
            return usageError("unknown option", argv[i]);
        if (!file.isEmpty())
            return usageError("one program file at a time:", argv[i]);
        file = QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath();
    }

    registerVirtualPort();

    // The About box finds the hyperlink library here. The system-information tool is recorded
    // by the install (as root), not by a run: a run as root would leave a file no package owns.
    const Registry registry;
    RegisterHalvexLibrary(registry, QApplication::applicationDirPath());

    SettingsStore settings;
    AppState state;
    InfraredControl control;
    control.setObjectName(QStringLiteral("Spirit1"));
    Startup startup(state, control, settings);
    QObject::connect(&startup, &Startup::finished, &app, [] { QApplication::exit(0); });
    if (!file.isEmpty())
        startup.openAfterStart(file);
    startup.start();
    return app.exec();
}
