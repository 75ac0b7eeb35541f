// The Port menu, firmware download, program download and run: the commands that talk to
// the RCX through the control and report in the main window's status bar, and the handlers
// of the control's events (download done, error, download time, progress, busy).
#pragma once

#include "document/task_table.h"
#include "language/motor_wiring.h"

#include <QObject>
#include <QString>

#include <optional>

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
    // Says in the status bar what Initialize is about to do (it may wait a while).
    void announceInitialize();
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
    // Presses the On-Off button of the built-in virtual RCX the port leads to.
    void switchOnVirtualRcx();

    // The control's port leads to the built-in virtual RCX; and communication is open on it.
    bool virtualPortChosen() const;
    bool virtualLinkInUse() const { return m_portInUse && virtualPortChosen(); }
    // What a text about an RCX that does not answer adds on the built-in virtual RCX's port:
    // how to switch it on. Empty on other ports.
    QString switchOnHint() const;
    // The same for the error event `number`: only errors of a brick that did not answer.
    QString silenceHint(int number) const;

    // One of these commands is waiting on the link; the window takes events meanwhile.
    bool commandWaiting() const { return m_commandDepth > 0; }
    // No link command may start: one of ours waits, or the control's link is busy.
    bool linkBusy() const;
    // What would be lost if the program ended now: "Firm", "Prog" or empty.
    QString transferUnderWay() const;
    // The question to ask before the program ends during a transfer, saying what stopping it
    // would do; empty when nothing is under way.
    QString stopTransferQuestion() const;
    // A port chosen while another was in use becomes the control's port now, closing the old
    // one (a window is about to open communication on its own). Nothing while the link is busy.
    void adoptChosenPort();
    // Ends whatever uses the link (the window is closing): the waiting command gives up,
    // a transfer stops and the port closes.
    void stopAll();

  signals:
    // A program this window compiled reached the brick: its tasks as compiled (upper case).
    void programDownloaded(const TaskTable &program, const MotorWiring &wiring, int slot);
    // The link was closed (Close, or on the way to another port).
    void linkClosed();

  private:
    class CommandScope;

    void runTest();
    void runDownload(bool runAfterwards);
    void downloadDone();
    void controlError(int number, const QString &text);
    void downloadTime(qint32 milliseconds);
    void downloadProgress(qint64 done, qint64 total);
    void countdownTick();
    void linkBusyChanged(bool busy);
    // Every ending of a download: no countdown, pointer, download kind or run flag is left.
    void endDownload();
    // Closes communication; a port chosen meanwhile becomes the control's port.
    void closeLink();

    // prefix + "(COM" + port number + ")" + suffix
    QString portText(const QString &prefix, const QString &suffix = QString()) const;
    // Why the port did not open: "Error: Can't open port (COMn)", or that another program
    // holds its tower.
    QString openFailureText() const;
    // Status and state for an RCX that answered with `version` (firmware or none).
    void showInitialized(const QString &version);
    void showCountdown();
    void startCountdown();
    int checkedSlot() const;
    QAction *item(const QString &name) const;
    void holdDownloadBusy();
    void releaseDownloadBusy();

    FrmMain &m_window;
    AppState &m_state;
    RcxControl &m_control;
    SettingsStore &m_settings;
    int m_commandDepth = 0;           // commands of ours waiting on the link, nested
    bool m_stopRequested = false;     // the window is closing: waiting commands give up
    bool m_downloading = false;       // a Download is checking, testing or translating
    QString m_downloadError;          // the error event that ended this Download's translation
    bool m_programHandedOver = false; // this Download's translation ended: the link sends it
    bool m_countdownWaiting = false;  // a time came during the translation: counted from its end
    bool m_downloadBusy = false;      // the hourglass a firmware download keeps until it is done
    bool m_portInUse = false;         // communication is open on the control's port number
    qint64 m_firmwareMs = 0;          // the control's estimate of the running firmware download
    // A port chosen while another was in use: it counts from the next Initialize or Close,
    // so the texts always name the port the link talks to.
    std::optional<int> m_chosenPort;
    // The program of the download under way, for programDownloaded.
    TaskTable m_sent;
    MotorWiring m_sentWiring;
    int m_sentSlot = 0;
};
