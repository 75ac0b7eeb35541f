#include "shell/port_commands.h"

PortCommands::PortCommands(FrmMain &window, AppState &state, RcxControl &control,
                           SettingsStore &settings)
    : m_window(window), m_state(state), m_control(control), m_settings(settings)
{
}

void PortCommands::selectPort(int) {}
void PortCommands::initialize() {}
void PortCommands::test() {}
void PortCommands::closePort() {}
void PortCommands::toggleInitializeOnStartup() {}
void PortCommands::downloadFirmware() {}
void PortCommands::download() {}
void PortCommands::downloadAndRun() {}
void PortCommands::selectSlot(int) {}
void PortCommands::startProgram() {}
void PortCommands::stopProgram() {}
void PortCommands::refreshPortStatus() {}
