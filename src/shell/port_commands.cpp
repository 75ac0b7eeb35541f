/*
 * Runs the Port and Program commands against RcxControl and reports each outcome through FrmMain's
 * status text and its SetupNoRCX, SetupNoFirm and SetupRCX port states. CommandScope counts nested
 * commands so that the window's holds are applied on the outermost entry and exit; BusyScope pairs
 * each beginBusy with one endBusy. A program download is checked, the port tested and the program
 * compiled inside runDownload. The control's events then finish it: downloadTime starts a
 * countdown, and downloadDone, errorOccurred or an idle busyChanged end it through endDownload.
 * AppState's DownloadKind, set to "Firm" or "Prog", tells those handlers which transfer is
 * running. A port chosen while the link is in use waits in m_chosenPort until closeLink or
 * initialize applies it.
 */
#include "shell/port_commands.h"

#include "dialogs/common_dialog.h"
#include "language/checker.h"
#include "language/compiler.h"
#include "language/program_text.h"
#include "platform/app_settings.h"
#include "platform/settings_store.h"
#include "rcx/rcx_control.h"
#include "rcx/rcx_link.h"
#include "shell/app_state.h"
#include "shell/frm_main.h"

#include <QAction>
#include <QCoreApplication>
#include <QScopeGuard>
#include <QStringList>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace
{

// Values stored in AppState::DownloadKind and returned by transferUnderWay; an empty kind means no
// transfer.
const QString kFirmware = u"Firm"_s;
const QString kProgram = u"Prog"_s;
// COM1 to COM4. Menu indices run 0 to kPortCount because index 0 stands for Automatic, which is
// why the port loops use <=.
constexpr int kPortCount = 4;

// A version text ending in "00.00" counts as a brick without firmware. An empty text does not end
// so and returns false, which is why initialize and refreshPortStatus test for empty first.
bool HasNoFirmware(const QString &version)
{
    return version.endsWith("00.00"_L1);
}

// Runs pending events so the new status text paints during blocking work. It also delivers queued
// control signals such as errorOccurred, and user commands may run inside it, which CommandScope
// holds off.
void LetWindowPaint()
{
    QCoreApplication::processEvents();
}

// Hourglass on the main window for one command; ends however the command ends.
class BusyScope
{
  public:
    // The hourglass starts at construction. release may end it early, as runDownload does, and the
    // destructor then finds nothing left to end.
    explicit BusyScope(FrmMain &window) : m_window(&window) { window.beginBusy(); }
    ~BusyScope() { release(); }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
    // m_window is cleared after the first release, so endBusy runs at most once per scope.
    void release()
    {
        if (m_window)
            m_window->endBusy();
        m_window = nullptr;
    }

  private:
    FrmMain *m_window;
};

} // namespace

// A command of ours that waits on the link: while one runs, no other command that uses the
// link or opens a window starts inside it (the window shows them disabled).
class PortCommands::CommandScope
{
  public:
    // Only the outermost scope (depth 0 to 1) clears a stale stop request and applies the holds; a
    // nested scope, such as downloadDone's firmware branch while another command waits, only
    // changes the depth.
    explicit CommandScope(PortCommands &commands) : m_commands(commands)
    {
        if (m_commands.m_commandDepth++ == 0) {
            m_commands.m_stopRequested = false;
            m_commands.m_window.applyCommandHolds();
        }
    }
    ~CommandScope()
    {
        // Holds are lifted only when the last nested scope ends.
        if (--m_commands.m_commandDepth == 0)
            m_commands.m_window.applyCommandHolds();
    }
    CommandScope(const CommandScope &) = delete;
    CommandScope &operator=(const CommandScope &) = delete;

  private:
    PortCommands &m_commands;
};

PortCommands::PortCommands(FrmMain &window, AppState &state, RcxControl &control,
                           SettingsStore &settings)
    : m_window(window), m_state(state), m_control(control), m_settings(settings)
{
    // Every control event is handled here; nothing is handled elsewhere by PortCommands.
    connect(&control, &RcxControl::downloadDone, this, [this] { downloadDone(); });
    connect(&control, &RcxControl::errorOccurred, this, &PortCommands::controlError);
    connect(&control, &RcxControl::downloadTime, this,
            [this](qint32 milliseconds) { downloadTime(milliseconds); });
    connect(&control, &RcxControl::downloadProgress, this, &PortCommands::downloadProgress);
    connect(&control, &RcxControl::busyChanged, this, &PortCommands::linkBusyChanged);
    // With no timer, the countdown shows its first value but never ticks.
    if (QTimer *timer = window.downloadTimer())
        connect(timer, &QTimer::timeout, this, &PortCommands::countdownTick);
}

QAction *PortCommands::item(const QString &name) const
{
    return m_window.action(name);
}

// For example, the prefix "Port initialized " and the suffix " with firmware" on port 2 give "Port
// initialized (COM2) with firmware".
QString PortCommands::portText(const QString &prefix, const QString &suffix) const
{
    return prefix + "(COM"_L1 + QString::number(m_control.serialPortNumber()) + ")"_L1 + suffix;
}

// Our own waiting commands count as busy even while the control itself is idle.
bool PortCommands::linkBusy() const
{
    return commandWaiting() || m_control.isBusy();
}

// DownloadKind takes precedence. While runDownload is still checking or compiling, before
// beforeEndTask sets the kind, m_downloading alone reports "Prog".
QString PortCommands::transferUnderWay() const
{
    if (!m_state.DownloadKind.isEmpty())
        return m_state.DownloadKind;
    return m_downloading ? kProgram : QString();
}

// Picks one of three texts. Firmware comes first. A program not yet handed over reports that
// nothing was sent, even after beforeEndTask has set the kind. Otherwise the program is reported
// as partly sent.
QString PortCommands::stopTransferQuestion() const
{
    const QString kind = transferUnderWay();
    if (kind.isEmpty())
        return {};
    QString what;
    if (kind == kFirmware)
        what = u"Firmware is being downloaded to the RCX. Stopping the download leaves the RCX "
               u"without firmware."_s;
    else if (m_downloading && !m_programHandedOver)
        what = u"A program download is being prepared; nothing has been sent to the RCX yet. "
               u"Stopping it leaves the RCX as it is."_s;
    else
        what = u"A program is being downloaded to the RCX. Stopping the download leaves its "
               u"program slot empty."_s;
    return what + u"\n\nStop the download and close?"_s;
}

// closeLink is what moves m_chosenPort onto the control.
void PortCommands::adoptChosenPort()
{
    if (m_chosenPort && !linkBusy())
        closeLink();
}

// The flag is read by initialize's port loop and by the compile hook's stopRequested. The link is
// closed even when only a DownloadKind remains.
void PortCommands::stopAll()
{
    m_stopRequested = true;
    if (linkBusy() || !m_state.DownloadKind.isEmpty())
        closeLink();
}

void PortCommands::linkBusyChanged(bool busy)
{
    // The link fell idle without a download-done: the download failed or was cancelled.
    if (!busy && !m_state.DownloadKind.isEmpty())
        endDownload();
    // Runs on every busy change, so the window's holds follow the control's link.
    m_window.applyCommandHolds();
}

// Every step here checks or resets its own state, so a second call finds nothing left to undo;
// controlError, linkBusyChanged, downloadDone and closeLink may each reach it.
void PortCommands::endDownload()
{
    if (QTimer *timer = m_window.downloadTimer())
        timer->stop();
    m_state.DownloadKind.clear();
    m_state.RunAfterDownload = false;
    m_firmwareMs = 0;
    releaseDownloadBusy();
}

// Communication closes before the chosen port is applied, so the old port is the one closed and
// later texts name the new one.
void PortCommands::closeLink()
{
    m_control.closeCommunication();
    m_portInUse = false;
    if (m_chosenPort) {
        m_control.setSerialPortNumber(*m_chosenPort);
        m_chosenPort.reset();
    }
    endDownload();
    m_window.updateLinkKind();
    emit linkClosed();
}

// Index 0 (Automatic) stores port 1 as the control's number until a search sets another; index 3
// selects COM3. While the link is in use, the number waits in m_chosenPort.
void PortCommands::selectPort(int index)
{
    m_state.AutoPort = index == 0;
    const int number = index == 0 ? 1 : index;
    // The open link keeps its port until the next Initialize or Close: the texts name the
    // port the link talks to.
    if (m_portInUse || linkBusy()) {
        m_chosenPort = number;
    } else {
        m_chosenPort.reset();
        m_control.setSerialPortNumber(number);
    }
    // Checks exactly the chosen radio among the five.
    for (int i = 0; i <= kPortCount; ++i)
        if (QAction *port = item(u"mnuPortSelectNums_%1"_s.arg(i)))
            port->setChecked(i == index);
    // Saves the menu index, so 0 persists Automatic rather than a port number.
    AppSettings(m_settings).setComPort(index);
    m_window.updateLinkKind();
}

void PortCommands::toggleInitializeOnStartup()
{
    QAction *start = item(u"mnuPortStart"_s);
    if (!start)
        return;
    start->setChecked(!start->isChecked());
    // Saves the state the item shows after the flip.
    AppSettings(m_settings).setAutoInitialize(start->isChecked());
}

// Chooses the port state from the version alone: a version without firmware gives SetupNoFirm,
// anything else SetupRCX.
void PortCommands::showInitialized(const QString &version)
{
    if (HasNoFirmware(version)) {
        m_window.setStatusText(portText(u"Port initialized "_s, u" but no firmware"_s));
        m_window.SetupNoFirm();
    } else {
        m_window.setStatusText(portText(u"Port initialized "_s, u" with firmware"_s));
        m_window.SetupRCX();
    }
}

bool PortCommands::virtualPortChosen() const
{
    return m_control.isBuiltInVirtual(m_control.serialPortNumber());
}

QString PortCommands::switchOnHint() const
{
    return virtualPortChosen()
               ? u" - the built-in virtual RCX may be switched off: Tools > Switch On Virtual RCX"_s
               : QString();
}

// Adds the hint only for the two faults of a brick that stayed silent; other errors get nothing.
QString PortCommands::silenceHint(int number) const
{
    const bool silent = number == rcx::LinkFault::NoReply || number == rcx::LinkFault::Unconfirmed;
    return silent ? switchOnHint() : QString();
}

void PortCommands::switchOnVirtualRcx()
{
    // The status text changes only when the port is virtual and the switch-on reports success.
    if (virtualPortChosen() && m_control.switchOnBuiltInVirtual())
        m_window.setStatusText(portText(u"Built-in virtual RCX switched on "_s));
}

// On a manual port, an opened port whose RCX does not answer stays open with m_portInUse set and
// only a status text; the port state is left as it was.
void PortCommands::initialize()
{
    const CommandScope waiting(*this);
    BusyScope busy(m_window);
    if (!m_state.AutoPort) {
        if (m_chosenPort)
            m_control.setSerialPortNumber(*m_chosenPort);
        m_chosenPort.reset();
        if (!m_control.openCommunication()) {
            m_window.setStatusText(openFailureText());
            m_window.SetupNoRCX();
            return;
        }
        m_portInUse = true;
        const QString version = m_control.versionText();
        if (version.isEmpty())
            m_window.setStatusText(portText(u"Port not open (RCX not found) "_s) + switchOnHint());
        else
            showInitialized(version);
        return;
    }

    // Automatic: COM1 to COM4 in turn, letting the window paint after each failure. A port
    // that opened without an RCX is left open. The built-in virtual RCX comes after the real
    // ports, and only when none of them has a tower: a tower whose RCX is off must not make
    // the virtual RCX stand in for the real arm.
    m_chosenPort.reset();
    announceInitialize();
    LetWindowPaint();
    // Towers are remembered only when some port leads to the built-in virtual RCX, since only then
    // can a tower hold the virtual pass back.
    bool anyVirtual = false;
    for (int port = 1; port <= kPortCount; ++port)
        anyVirtual = anyVirtual || m_control.isBuiltInVirtual(port);
    std::optional<int> towerPort;
    bool virtualSilent = false; // the built-in virtual RCX opened but did not answer
    QStringList passedOver;     // default serial devices, opened only when chosen
    // The first pass tries real ports and the second virtual ones. Example: COM1 has a working
    // tower with its RCX off and COM3 is virtual; the first pass records towerPort = 1 and the
    // second pass skips COM3.
    for (const bool virtualPass : {false, true}) {
        for (int port = 1; port <= kPortCount && !m_stopRequested; ++port) {
            if (m_control.isBuiltInVirtual(port) != virtualPass || (virtualPass && towerPort))
                continue;
            // Ports that automatic search may not open are named in the final hint instead of
            // being tried.
            if (!m_control.automaticMayTry(port)) {
                passedOver << u"COM%1"_s.arg(port);
                continue;
            }
            m_control.setSerialPortNumber(port);
            if (!m_control.openCommunication()) {
                m_window.setStatusText(openFailureText());
                LetWindowPaint();
                m_window.SetupNoRCX();
                continue;
            }
            m_portInUse = true;
            const QString version = m_control.versionText();
            if (version.isEmpty()) {
                // Only the first silent real port with a working tower is kept.
                if (anyVirtual && !virtualPass && !towerPort && m_control.towerWorking())
                    towerPort = port;
                // Reflects the last silent port, so it holds true only when that port came in the
                // virtual pass.
                virtualSilent = virtualPass;
                m_window.setStatusText(portText(u"Port not open (RCX not found) "_s) +
                                       switchOnHint());
                LetWindowPaint();
                continue;
            }
            // The first port that answers ends the search and stays open.
            showInitialized(version);
            return;
        }
    }
    // A tower whose RCX did not answer: the search ends on the tower's port.
    if (towerPort && m_control.serialPortNumber() != *towerPort) {
        closeLink();
        m_control.setSerialPortNumber(*towerPort);
    }
    QString hint = virtualSilent ? switchOnHint() : QString();
    if (!passedOver.isEmpty())
        hint += u" - not searched: %1 (a serial port is tried once chosen under Port > Select "
                u"Com Port)"_s.arg(passedOver.join(u", "_s));
    // SetupNoRCX follows even when a silent port was left open.
    m_window.setStatusText(portText(u"Error: Can't find port and/or RCX "_s) + hint);
    m_window.SetupNoRCX();
}

QString PortCommands::openFailureText() const
{
    // The control decides whether another program holds the port; that changes only the wording.
    return m_control.portHeldElsewhere() ? portText(u"Port in use by another program "_s)
                                         : portText(u"Error: Can't open port "_s);
}

void PortCommands::announceInitialize()
{
    if (m_state.AutoPort)
        m_window.setStatusText(u"Searching for the RCX (COM1 to COM%1)..."_s.arg(kPortCount));
    else
        m_window.setStatusText(portText(u"Opening port "_s, u"..."_s));
}

// runDownload calls runTest inside its own scope instead of this one, so the test never opens a
// second command.
void PortCommands::test()
{
    const CommandScope waiting(*this);
    runTest();
}

// The checks run in order and the first failure wins. A failure, or a brick without firmware, sets
// PortTestFailed, which runDownload reads to stop before compiling.
void PortCommands::runTest()
{
    BusyScope busy(m_window);
    QString failure;
    if (!m_control.towerConnected())
        failure = u"Error: Tower not connected correctly "_s;
    else if (!m_control.towerWorking())
        failure = u"Error: Tower not functioning correctly "_s;
    else if (!m_control.rcxFound())
        failure = u"Error: No RCX found "_s;
    if (!failure.isEmpty()) {
        m_window.setStatusText(portText(failure) + switchOnHint());
        m_state.PortTestFailed = true;
        closeLink();
        m_window.SetupNoRCX();
        return;
    }
    if (HasNoFirmware(m_control.versionText())) {
        m_window.setStatusText(portText(u"Port initialized "_s, u" and ready but no firmware"_s));
        m_window.SetupNoFirm();
        m_state.PortTestFailed = true;
    } else {
        m_window.setStatusText(portText(u"Port initialized "_s, u" and ready with firmware"_s));
        m_window.SetupRCX();
    }
}

void PortCommands::closePort()
{
    const CommandScope waiting(*this);
    BusyScope busy(m_window);
    closeLink();
    m_window.setStatusText(u"Port not open"_s);
    m_window.SetupNoRCX();
}

// The enabled state of Close stands for an open port. The scope opens only after the linkBusy
// check, since the scope itself would make linkBusy true.
void PortCommands::refreshPortStatus()
{
    // A transfer keeps its own texts and held commands; its end shows the outcome.
    if (linkBusy())
        return;
    const CommandScope waiting(*this);
    QAction *close = item(u"mnuPortClose"_s);
    // A missing or disabled Close item is treated as a closed port.
    if (!close || !m_window.commandEnabled(close)) {
        m_window.setStatusText(u"Port not open"_s);
        m_window.SetupNoRCX();
        return;
    }
    const QString version = m_control.versionText();
    if (version.isEmpty()) {
        m_window.setStatusText(portText(u"Port not open (RCX not found) "_s) + switchOnHint());
        m_window.SetupNoRCX();
        return;
    }
    showInitialized(version);
}

// A flag keeps a single beginBusy for the whole asynchronous download, however often this is
// called.
void PortCommands::holdDownloadBusy()
{
    if (!m_downloadBusy)
        m_window.beginBusy();
    m_downloadBusy = true;
}

void PortCommands::releaseDownloadBusy()
{
    if (m_downloadBusy)
        m_window.endBusy();
    m_downloadBusy = false;
}

void PortCommands::downloadFirmware()
{
    const CommandScope waiting(*this);
    BusyScope busy(m_window);
    CommonDialog &dialog = m_window.commonDialog();
    dialog.setOSPFileMustExist(true);
    dialog.setOSPHideReadOnly(true);
    dialog.setOSPPathMustExist(true);
    AppSettings settings(m_settings);
    dialog.ShowOpen(&m_window, QString(), settings.startFolder(FileKind::Firmware),
                    FilterArray{1, {u"Lego Mindstorms Firmware (*.LGO)"_s, u"All Files (*.*)"_s}},
                    FilterArray{1, {u"*.LGO"_s, u"*.*"_s}}, 1, u".lgo"_s,
                    u"Open Firmware Program"_s, false);
    const QString path = dialog.OSRPathFile();
    // An empty path or the text "Error" from the dialog both count as no file chosen.
    if (path.isEmpty() || path == "Error"_L1)
        return;
    settings.rememberFolder(FileKind::Firmware, path);
    // The hourglass stays until the download ends.
    holdDownloadBusy();
    // The kind is set before the download call, so progress and time events arriving during it are
    // recognized as firmware.
    m_state.DownloadKind = kFirmware;
    m_window.setStatusText(u"Downloading firmware..."_s);
    m_control.downloadFirmware(path);
}

// Returns the index of the last checked slot item, 0 if none is checked. Index 0 is the slot
// captioned 1.
int PortCommands::checkedSlot() const
{
    int slot = 0;
    for (int i = 0; i <= 4; ++i)
        if (QAction *entry = item(u"mnuProgramSlotNums_%1"_s.arg(i)); entry && entry->isChecked())
            slot = i;
    return slot;
}

void PortCommands::download()
{
    runDownload(false);
}

void PortCommands::downloadAndRun()
{
    runDownload(true);
}

// Four steps run in order: check the text, test the port, compile and hand over, then pick up a
// late error or start a deferred countdown. Any step can end it early.
void PortCommands::runDownload(bool runAfterwards)
{
    const CommandScope waiting(*this);
    m_downloading = true;
    m_programHandedOver = false;
    m_countdownWaiting = false;
    m_downloadError.clear();
    // Clears m_downloading on every return, so late error events no longer count toward this
    // download.
    const auto done = qScopeGuard([this] { m_downloading = false; });
    // The run flag belongs to this download alone: every way it ends clears it.
    m_state.RunAfterDownload = runAfterwards;
    BusyScope busy(m_window);
    m_window.setStatusText(u"Checking program..."_s);
    LetWindowPaint();
    LanguageHooks checkHooks;
    checkHooks.status = [this](const QString &text) { m_window.setStatusText(text); };
    checkHooks.upperCaseEditor = [this] { m_window.upperCaseEditor(); };
    const QString errors = CheckProgram(m_state.program, m_state.wiring, checkHooks);
    m_window.setStatusText(portText(u"Done checking! "_s));
    // Any result other than kCorrect is the error list to show; nothing is tested or sent.
    if (errors != kCorrect) {
        m_state.RunAfterDownload = false;
        m_window.ShowErrorList(errors);
        return;
    }
    m_window.clearErrorList();
    // What was checked is what goes out: text typed, a program opened or motors rewired while
    // the port is tested and the program translated wait for the next download.
    TaskTable checked = m_state.program;
    const MotorWiring wiring = m_state.wiring;

    m_state.PortTestFailed = false;
    m_window.setStatusText(u"Checking port..."_s);
    LetWindowPaint();
    runTest();
    // The translation runs under the default pointer.
    busy.release();
    // A stop request from the closing window also ends the download here, before compiling.
    if (m_state.PortTestFailed || m_stopRequested) {
        m_state.RunAfterDownload = false;
        return;
    }

    m_window.setStatusText(u"Compiling program..."_s);
    LetWindowPaint();
    CompileHooks compileHooks;
    compileHooks.status = checkHooks.status;
    compileHooks.upperCaseEditor = checkHooks.upperCaseEditor;
    compileHooks.processEvents = LetWindowPaint;
    // Setting the kind before the last task makes the time and done events that follow count as a
    // program transfer.
    compileHooks.beforeEndTask = [this] { m_state.DownloadKind = kProgram; };
    // An error event ends the translation: nothing of the program goes out after it.
    compileHooks.stopRequested = [this] { return m_stopRequested || !m_downloadError.isEmpty(); };
    CompileProgram(checked, wiring, m_control, checkedSlot(), compileHooks);
    m_sent = checked;
    m_sentWiring = wiring;
    // Read after compiling, as runDownload's second read of the checked slot; it is the slot
    // reported by programDownloaded.
    m_sentSlot = checkedSlot();
    m_programHandedOver = true;
    // The last task's error arrives as an event: take it while this download still counts.
    LetWindowPaint();
    // An error kept during compiling wins over the countdown; otherwise a time that arrived too
    // early starts its countdown now.
    if (!m_downloadError.isEmpty())
        m_window.setStatusText(m_downloadError);
    else if (m_countdownWaiting && m_state.DownloadKind == kProgram)
        startCountdown();
    m_countdownWaiting = false;
}

void PortCommands::selectSlot(int index)
{
    for (int i = 0; i <= 4; ++i)
        if (QAction *entry = item(u"mnuProgramSlotNums_%1"_s.arg(i)))
            entry->setChecked(i == index);
}

// Starts task 0 on the brick.
void PortCommands::startProgram()
{
    const CommandScope waiting(*this);
    BusyScope busy(m_window);
    m_control.startTask(0);
}

void PortCommands::stopProgram()
{
    const CommandScope waiting(*this);
    BusyScope busy(m_window);
    m_control.stopAllTasks();
    m_control.motorsOff(u"012"_s);
}

void PortCommands::downloadDone()
{
    // Both are read before endDownload clears them.
    const QString kind = m_state.DownloadKind;
    const bool run = m_state.RunAfterDownload;
    endDownload();
    if (kind == kFirmware) {
        const CommandScope waiting(*this);
        // The unlock result text "Unlock failed" is the only outcome reported as a failed firmware
        // download.
        if (m_control.unlockFirmware(kUnlockPhrase) == "Unlock failed"_L1)
            m_window.setStatusText(portText(u"Error: Firmware download failed (Unlock) "_s));
        else
            m_window.setStatusText(
                portText(u"Port initialized "_s, u": downloaded firmware successfully"_s));
    } else if (kind == kProgram) {
        m_window.setStatusText(portText(u"Port initialized "_s, u": program downloaded"_s));
        // Reports the snapshot recorded at the end of runDownload, not the editor's current
        // program.
        emit programDownloaded(m_sent, m_sentWiring, m_sentSlot);
        m_control.playSound(5);
        if (run)
            m_control.startTask(0);
    }
}

void PortCommands::controlError(int number, const QString &text)
{
    // Example: error 5 with text "X" shows "Error #5: X", plus the switch-on hint for silent-brick
    // faults.
    QString shown = "Error #"_L1 + QString::number(number) + ": "_L1 + text + silenceHint(number);
    if (m_downloading) {
        // The first error of a download is its cause; the translation stops on it, before
        // anything of the program reached the brick.
        if (!m_downloadError.isEmpty())
            return;
        shown += u" (nothing was downloaded)"_s;
        m_downloadError = shown;
        m_state.RunAfterDownload = false;
    }
    m_window.setStatusText(shown);
    // The error ended the download: its countdown must not overwrite the error.
    if (!m_state.DownloadKind.isEmpty())
        endDownload();
}

void PortCommands::showCountdown()
{
    m_window.setStatusText("Downloading program..."_L1 + SecondsRemaining(m_state.DownloadSeconds));
}

// A firmware time is only stored for downloadProgress; only a program time drives the countdown.
void PortCommands::downloadTime(qint32 milliseconds)
{
    if (m_state.DownloadKind == kFirmware)
        m_firmwareMs = milliseconds;
    if (m_state.DownloadKind != kProgram)
        return;
    // Whole seconds, a half to the even neighbour (the default rounding mode).
    m_state.DownloadSeconds = static_cast<int>(std::nearbyint(milliseconds / 1000.0));
    // The tasks go out once all are translated: until then "Compiling line..." stays.
    m_countdownWaiting = m_downloading && !m_programHandedOver;
    if (!m_countdownWaiting)
        startCountdown();
}

void PortCommands::startCountdown()
{
    // Clears the deferral so runDownload does not start the countdown a second time.
    m_countdownWaiting = false;
    showCountdown();
    if (QTimer *timer = m_window.downloadTimer())
        timer->start();
}

// A firmware download takes minutes: its progress shows as a percentage and, once the control
// has said how long the whole takes, the seconds still to go.
void PortCommands::downloadProgress(qint64 done, qint64 total)
{
    if (m_state.DownloadKind != kFirmware || total <= 0)
        return;
    // Example: done 300 of total 1200 leaves 900 and shows 25% done; with m_firmwareMs 120000, the
    // time left is 120 * 900 / 1200 = 90 seconds. The bound keeps a done larger than total from
    // giving a negative left.
    const qint64 left = qBound<qint64>(0, total - done, total);
    QString text =
        "Downloading firmware..."_L1 + QString::number((total - left) * 100 / total) + "% done"_L1;
    if (m_firmwareMs > 0)
        text += ", "_L1 + SecondsRemaining(std::llround(m_firmwareMs / 1000.0 * left / total));
    m_window.setStatusText(text);
}

void PortCommands::countdownTick()
{
    // One second per timer timeout; nothing here stops the count at zero, only endDownload stops
    // the timer.
    --m_state.DownloadSeconds;
    showCountdown();
}
