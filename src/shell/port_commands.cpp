#include "shell/port_commands.h"

#include "dialogs/common_dialog.h"
#include "language/checker.h"
#include "language/compiler.h"
#include "platform/app_settings.h"
#include "platform/settings_store.h"
#include "rcx/rcx_control.h"
#include "shell/app_state.h"
#include "shell/frm_main.h"

#include <QAction>
#include <QCoreApplication>
#include <QScopeGuard>
#include <QTimer>

#include <cmath>

using namespace Qt::StringLiterals;

namespace
{

const QString kFirmware = u"Firm"_s;
const QString kProgram = u"Prog"_s;
constexpr int kPortCount = 4;

bool HasNoFirmware(const QString &version)
{
    return version.endsWith("00.00"_L1);
}

void LetWindowPaint()
{
    QCoreApplication::processEvents();
}

// Hourglass on the main window for one command; ends however the command ends.
class BusyScope
{
  public:
    explicit BusyScope(FrmMain &window) : m_window(&window) { window.beginBusy(); }
    ~BusyScope() { release(); }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;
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

PortCommands::PortCommands(FrmMain &window, AppState &state, RcxControl &control,
                           SettingsStore &settings)
    : m_window(window), m_state(state), m_control(control), m_settings(settings)
{
    connect(&control, &RcxControl::downloadDone, this, [this] { downloadDone(); });
    connect(&control, &RcxControl::errorOccurred, this, &PortCommands::controlError);
    connect(&control, &RcxControl::downloadTime, this,
            [this](qint32 milliseconds) { downloadTime(milliseconds); });
    if (QTimer *timer = window.downloadTimer())
        connect(timer, &QTimer::timeout, this, &PortCommands::countdownTick);
}

QAction *PortCommands::item(const QString &name) const
{
    return m_window.action(name);
}

QString PortCommands::portText(const QString &prefix, const QString &suffix) const
{
    return prefix + "(COM"_L1 + QString::number(m_control.serialPortNumber()) + ")"_L1 + suffix;
}

void PortCommands::selectPort(int index)
{
    m_state.AutoPort = index == 0;
    m_control.setSerialPortNumber(index == 0 ? 1 : index);
    for (int i = 0; i <= kPortCount; ++i)
        if (QAction *port = item(u"mnuPortSelectNums_%1"_s.arg(i)))
            port->setChecked(i == index);
    AppSettings(m_settings).setComPort(index);
}

void PortCommands::toggleInitializeOnStartup()
{
    QAction *start = item(u"mnuPortStart"_s);
    if (!start)
        return;
    start->setChecked(!start->isChecked());
    AppSettings(m_settings).setAutoInitialize(start->isChecked());
}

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

void PortCommands::initialize()
{
    BusyScope busy(m_window);
    if (!m_state.AutoPort) {
        if (!m_control.openCommunication()) {
            m_window.setStatusText(portText(u"Error: Can't open port "_s));
            m_window.SetupNoRCX();
            return;
        }
        const QString version = m_control.versionText();
        if (version.isEmpty())
            m_window.setStatusText(portText(u"Port not open (RCX not found) "_s));
        else
            showInitialized(version);
        return;
    }

    // Automatic: COM1 to COM4 in turn, letting the window paint after each failure. A port
    // that opened without an RCX is left open.
    for (int port = 1; port <= kPortCount; ++port) {
        m_control.setSerialPortNumber(port);
        if (!m_control.openCommunication()) {
            m_window.setStatusText(portText(u"Error: Can't open port "_s));
            LetWindowPaint();
            m_window.SetupNoRCX();
            continue;
        }
        const QString version = m_control.versionText();
        if (version.isEmpty()) {
            m_window.setStatusText(portText(u"Port not open (RCX not found) "_s));
            LetWindowPaint();
            continue;
        }
        showInitialized(version);
        return;
    }
    m_window.setStatusText(portText(u"Error: Can't find port and/or RCX "_s));
    m_window.SetupNoRCX();
}

void PortCommands::test()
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
        m_window.setStatusText(portText(failure));
        m_state.PortTestFailed = true;
        m_control.closeCommunication();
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
    BusyScope busy(m_window);
    m_control.closeCommunication();
    m_window.setStatusText(u"Port not open"_s);
    m_window.SetupNoRCX();
}

void PortCommands::refreshPortStatus()
{
    QAction *close = item(u"mnuPortClose"_s);
    if (!close || !close->isEnabled()) {
        m_window.setStatusText(u"Port not open"_s);
        m_window.SetupNoRCX();
        return;
    }
    const QString version = m_control.versionText();
    if (version.isEmpty()) {
        m_window.setStatusText(portText(u"Port not open (RCX not found) "_s));
        m_window.SetupNoRCX();
        return;
    }
    showInitialized(version);
}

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
    BusyScope busy(m_window);
    CommonDialog &dialog = m_window.commonDialog();
    dialog.setOSPFileMustExist(true);
    dialog.setOSPHideReadOnly(true);
    dialog.setOSPPathMustExist(true);
    dialog.ShowOpen(&m_window, QString(), QString(),
                    FilterArray{1, {u"Lego Mindstorms Firmware (*.LGO)"_s, u"All Files (*.*)"_s}},
                    FilterArray{1, {u"*.LGO"_s, u"*.*"_s}}, 1, u".lgo"_s,
                    u"Open Firmware Program"_s, false);
    const QString path = dialog.OSRPathFile();
    if (path.isEmpty() || path == "Error"_L1)
        return;
    // The hourglass stays until the download-done event.
    holdDownloadBusy();
    m_state.DownloadKind = kFirmware;
    m_window.setStatusText(u"Downloading firmware..."_s);
    m_control.downloadFirmware(path);
}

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
    // The window keeps taking events while a program is translated; a second Download
    // started from inside the first would interleave two programs on the control.
    if (m_downloading)
        return;
    m_downloading = true;
    const auto done = qScopeGuard([this] { m_downloading = false; });
    BusyScope busy(m_window);
    m_window.setStatusText(u"Checking program..."_s);
    LetWindowPaint();
    LanguageHooks checkHooks;
    checkHooks.status = [this](const QString &text) { m_window.setStatusText(text); };
    checkHooks.upperCaseEditor = [this] { m_window.upperCaseEditor(); };
    const QString errors = CheckProgram(m_state.program, m_state.wiring, checkHooks);
    m_window.setStatusText(portText(u"Done checking! "_s));
    if (errors != kCorrect) {
        m_window.ShowErrorList(errors);
        return;
    }

    m_state.PortTestFailed = false;
    m_window.setStatusText(u"Checking port..."_s);
    LetWindowPaint();
    test();
    // The translation runs under the default pointer.
    busy.release();
    if (m_state.PortTestFailed)
        return;

    m_window.setStatusText(u"Compiling program..."_s);
    LetWindowPaint();
    CompileHooks compileHooks;
    compileHooks.status = checkHooks.status;
    compileHooks.upperCaseEditor = checkHooks.upperCaseEditor;
    compileHooks.processEvents = LetWindowPaint;
    compileHooks.beforeEndTask = [this] { m_state.DownloadKind = kProgram; };
    CompileProgram(m_state.program, m_state.wiring, m_control, checkedSlot(), compileHooks);
}

void PortCommands::downloadAndRun()
{
    if (m_downloading)
        return;
    m_state.RunAfterDownload = true;
    download();
}

void PortCommands::selectSlot(int index)
{
    for (int i = 0; i <= 4; ++i)
        if (QAction *entry = item(u"mnuProgramSlotNums_%1"_s.arg(i)))
            entry->setChecked(i == index);
}

void PortCommands::startProgram()
{
    BusyScope busy(m_window);
    m_control.startTask(0);
}

void PortCommands::stopProgram()
{
    BusyScope busy(m_window);
    m_control.stopAllTasks();
    m_control.motorsOff(u"012"_s);
}

void PortCommands::downloadDone()
{
    if (m_state.DownloadKind == kFirmware) {
        if (m_control.unlockFirmware(kUnlockPhrase) == "Unlock failed"_L1)
            m_window.setStatusText(portText(u"Error: Firmware download failed (Unlock) "_s));
        else
            m_window.setStatusText(
                portText(u"Port initialized "_s, u": downloaded firmware successfully"_s));
    } else if (m_state.DownloadKind == kProgram) {
        if (QTimer *timer = m_window.downloadTimer())
            timer->stop();
        m_window.setStatusText(portText(u"Port initialized "_s, u": program downloaded"_s));
        m_control.playSound(5);
        if (m_state.RunAfterDownload) {
            m_control.startTask(0);
            m_state.RunAfterDownload = false;
        }
    }
    m_state.DownloadKind.clear();
    releaseDownloadBusy();
}

void PortCommands::controlError(int number, const QString &text)
{
    m_window.setStatusText("Error #"_L1 + QString::number(number) + ": "_L1 + text);
}

void PortCommands::showCountdown()
{
    m_window.setStatusText("Downloading program..."_L1 + QString::number(m_state.DownloadSeconds) +
                           " seconds remaining"_L1);
}

void PortCommands::downloadTime(qint32 milliseconds)
{
    if (m_state.DownloadKind != kProgram)
        return;
    // Whole seconds, a half to the even neighbour (the default rounding mode).
    m_state.DownloadSeconds = static_cast<int>(std::nearbyint(milliseconds / 1000.0));
    showCountdown();
    if (QTimer *timer = m_window.downloadTimer())
        timer->start();
}

void PortCommands::countdownTick()
{
    --m_state.DownloadSeconds;
    showCountdown();
}
