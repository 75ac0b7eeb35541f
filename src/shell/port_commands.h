// The Port menu, firmware download, program download and run: the commands that talk to
// the RCX through the control and report in the main window's status bar.
#pragma once

#include <QObject>

class FrmMain;
class RcxControl;
class SettingsStore;
struct AppState;

class PortCommands : public QObject
{
    Q_OBJECT
  public:
    PortCommands(FrmMain &window, AppState &state, RcxControl &control, SettingsStore &settings);

    void selectPort(int index);
    void initialize();
    void test();
    void closePort();
    void toggleInitializeOnStartup();
    void downloadFirmware();
    void download();
    void downloadAndRun();
    void selectSlot(int index);
    void startProgram();
    void stopProgram();
    void refreshPortStatus();

  private:
    FrmMain &m_window;
    AppState &m_state;
    RcxControl &m_control;
    SettingsStore &m_settings;
};
