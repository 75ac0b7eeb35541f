// ximora2: the desktop program. Its command line: --help, --version, and a program file that
// opens once the main window is up, as File > Open would open it.
#include "platform/settings_store.h"
#include "rcx/infrared_control.h"
#include "shell/app_state.h"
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
    }

    QApplication app(argc, argv); // takes out Qt's own options such as -platform
    QApplication::setApplicationName(QStringLiteral("Ximora2"));
    QApplication::setApplicationVersion(QStringLiteral(XIMORA_VERSION));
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
