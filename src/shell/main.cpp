// ximora2: the desktop program. It reads no command line of its own.
#include "platform/program_launcher.h"
#include "platform/registry.h"
#include "platform/settings_store.h"
#include "rcx/infrared_control.h"
#include "shell/app_state.h"
#include "shell/start_registration.h"
#include "shell/startup.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ximora2"));
    QApplication::setQuitOnLastWindowClosed(false);

    // The About box finds the hyperlink library and the system-information tool here.
    const Registry registry;
    RegisterHalvexLibrary(registry, QApplication::applicationDirPath());
    RecordSystemInformationTool(registry, ProgramLauncher());

    SettingsStore settings;
    AppState state;
    InfraredControl control;
    control.setObjectName(QStringLiteral("Spirit1"));
    Startup startup(state, control, settings);
    QObject::connect(&startup, &Startup::finished, &app, [] { QApplication::exit(0); });
    startup.start();
    return app.exec();
}
