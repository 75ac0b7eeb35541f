// The Port menu, firmware download, program download and run: the commands that talk to
// the RCX through the control and report in the main window's status bar, and the handlers
// of the control's three events (download done, error, download time).
#pragma once

#include <QObject>
#include <QString>

class FrmMain;
class QAction;
class RcxControl;
class SettingsStore;
struct AppState;

// The fixed question the firmware unlock is given.
inline const QString kUnlockPhrase = QStringLiteral("Do you byte, when I knock?");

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
    void downloadDone();
    void controlError(int number, const QString &text);
    void downloadTime(qint32 milliseconds);
    void countdownTick();

    // prefix + "(COM" + port number + ")" + suffix
    QString portText(const QString &prefix, const QString &suffix = QString()) const;
    // Status and state for an RCX that answered with `version` (firmware or none).
    void showInitialized(const QString &version);
    void showCountdown();
    int checkedSlot() const;
    QAction *item(const QString &name) const;
    void holdDownloadBusy();
    void releaseDownloadBusy();

    FrmMain &m_window;
    AppState &m_state;
    RcxControl &m_control;
    SettingsStore &m_settings;
    bool m_downloadBusy = false; // the hourglass a firmware download keeps until it is done
};
