#include "link_commands.h"

#include "obri_args.h"
#include "progress_line.h"

#include "language/checker.h"
#include "language/compiler.h"
#include "language/program_text.h"
#include "platform/app_settings.h"
#include "platform/settings_store.h"
#include "rcx/bytecode_recorder.h"
#include "rcx/firmware_image.h"
#include "rcx/infrared_control.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>
#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace
{

constexpr int kExitLink = 1;
// Beyond the control's own estimate, how long a download may take before obri gives up.
constexpr int kDownloadSlackMs = 60000;
const QString kUnlockPhrase = u"Do you byte, when I knock?"_s;

// Where to talk: a port of the port map (or all of them, as Automatic does) or a device.
struct Target {
    int port = 0; // 0: search ports 1-4
    QString device;
    bool run = false;
};

// Takes --port N, --device PATH and (for download) --run out of `args`.
bool TakeTargetOptions(QStringList &args, bool allowRun, Target &target, QString *error)
{
    for (qsizetype i = 0; i < args.size();) {
        const QString arg = args[i];
        const auto value = [&](const QString &name, QString *out) {
            if (arg.startsWith(name + u'=')) {
                *out = arg.mid(name.size() + 1);
                args.removeAt(i);
                return true;
            }
            if (i + 1 >= args.size()) {
                *error = name + " needs a value"_L1;
                return false;
            }
            *out = args[i + 1];
            args.remove(i, 2);
            return true;
        };
        QString text;
        if (arg == "--port"_L1 || arg.startsWith("--port="_L1)) {
            if (!value(u"--port"_s, &text))
                return false;
            bool ok = false;
            target.port = text.toInt(&ok);
            if (!ok || target.port < 1 || target.port > 4) {
                *error = u"--port takes a port number 1 to 4, not \"%1\""_s.arg(text);
                return false;
            }
        } else if (arg == "--device"_L1 || arg.startsWith("--device="_L1)) {
            if (!value(u"--device"_s, &target.device))
                return false;
            // An empty path would quietly become the search, which writes to every port.
            if (target.device.isEmpty()) {
                *error = u"--device needs a device path"_s;
                return false;
            }
        } else if (allowRun && arg == "--run"_L1) {
            target.run = true;
            args.removeAt(i);
        } else {
            ++i;
        }
    }
    return true;
}

QString PortText(const InfraredControl &control)
{
    return u'(' + control.portLabel() + u')';
}

void Status(const QString &text)
{
    PrintOut(text + u'\n');
}

// The window's Initialize: a fixed port, or each port in turn until an RCX answers. Returns
// the version text, empty when no RCX was found (the status line says why).
QString Initialize(InfraredControl &control, const Target &target)
{
    const QList<int> ports = target.port || !target.device.isEmpty()
                                 ? QList<int>{target.port ? target.port : 1}
                                 : QList<int>{1, 2, 3, 4};
    for (int port : ports) {
        // The search opens no default serial device the user has not chosen.
        if (ports.size() > 1 && !control.automaticMayTry(port))
            continue;
        control.setSerialPortNumber(port);
        if (!control.openCommunication()) {
            Status(control.portHeldElsewhere()
                       ? "Port in use by another program "_L1 + PortText(control)
                       : "Error: Can't open port "_L1 + PortText(control) + ": "_L1 +
                             control.openError());
            continue;
        }
        const QString version = control.versionText();
        if (version.isEmpty()) {
            Status("Port not open (RCX not found) "_L1 + PortText(control));
            continue;
        }
        Status(version.endsWith("00.00"_L1)
                   ? "Port initialized "_L1 + PortText(control) + " but no firmware"_L1
                   : "Port initialized "_L1 + PortText(control) + " with firmware"_L1);
        return version;
    }
    if (ports.size() > 1)
        Status("Error: Can't find port and/or RCX "_L1 + PortText(control));
    return QString();
}

// The window's Test, on a port Initialize just opened and read `version` from (so it is
// not asked again): true when the RCX is ready with firmware.
bool Test(InfraredControl &control, const QString &version)
{
    const char *fault = !control.towerConnected() ? "Error: Tower not connected correctly "
                        : !control.towerWorking() ? "Error: Tower not functioning correctly "
                        : !control.rcxFound()     ? "Error: No RCX found "
                                                  : nullptr;
    if (fault) {
        Status(QLatin1String(fault) + PortText(control));
        control.closeCommunication();
        return false;
    }
    if (version.endsWith("00.00"_L1)) {
        Status("Port initialized "_L1 + PortText(control) + " and ready but no firmware"_L1);
        return false;
    }
    Status("Port initialized "_L1 + PortText(control) + " and ready with firmware"_L1);
    return true;
}

// A download's handshake on a fixed port or device: Alive, then the selection of the slot
// the program goes to, which only firmware answers (the download then does not select
// again). False when the window's Initialize and Test must tell what is missing.
bool QuickStart(InfraredControl &control, const Target &target, int slot)
{
    if (!target.port && target.device.isEmpty())
        return false; // the search over every port
    control.setSerialPortNumber(target.port ? target.port : 1);
    if (!control.openCommunication() || !control.rcxFound() || !control.probeSlot(slot))
        return false;
    Status("Port initialized "_L1 + PortText(control) + " with firmware"_L1);
    Status("Port initialized "_L1 + PortText(control) + " and ready with firmware"_L1);
    return true;
}

// Whether the program assembles, without touching the brick.
bool Assembles(TaskTable &table, const MotorWiring &wiring, int slot)
{
    ByteCodeRecorder recorder;
    CompileProgram(table, wiring, recorder, slot);
    return recorder.errors().isEmpty();
}

// Follows one download to its download-done or first error, showing its progress.
class DownloadWatch
{
  public:
    explicit DownloadWatch(InfraredControl &control)
        : m_control(control), m_line(isatty(STDOUT_FILENO))
    {
        QObject::connect(&control, &RcxControl::downloadDone, [this] { m_done = true; });
        QObject::connect(&control, &RcxControl::errorOccurred,
                         [this](int number, const QString &text) {
                             if (m_error.isEmpty())
                                 m_error = u"Error #%1: %2"_s.arg(number).arg(text);
                         });
        // Each task assembled raises the estimate; only the whole one is shown.
        QObject::connect(&control, &RcxControl::downloadTime,
                         [this](qint32 ms) { m_estimateMs = ms; });
        control.setProgressHandler([this](qint64 done, qint64 total) {
            PrintOut(m_line.update(done, total, secondsLeft(done, total)));
        });
        m_clock.start();
    }
    // Once the download is queued: `text` ("Downloading program...") and the time it takes.
    void announce(const QString &text)
    {
        QCoreApplication::processEvents(); // the estimates are queued notices
        m_clock.restart();
        if (!m_error.isEmpty())
            return; // nothing goes out
        Status(text + SecondsRemaining(qint64(std::nearbyint(m_estimateMs / 1000.0))));
    }
    // True on download-done; false on an error (printed) or when it takes far too long.
    bool wait()
    {
        while (!m_done && m_error.isEmpty() &&
               m_clock.elapsed() < m_estimateMs * 2 + kDownloadSlackMs)
            m_control.waitUntilIdle(200);
        PrintOut(m_line.end());
        if (!m_error.isEmpty())
            Status(m_error);
        else if (!m_done)
            Status(u"Error: the download did not finish "_s + PortText(m_control));
        return m_done && m_error.isEmpty();
    }

  private:
    // From the pace so far once bytes went out, the control's estimate before.
    qint64 secondsLeft(qint64 done, qint64 total) const
    {
        const qint64 elapsed = m_clock.elapsed();
        const qint64 ms = done > 0 ? elapsed * (total - done) / done : m_estimateMs - elapsed;
        return (qMax<qint64>(0, ms) + 999) / 1000;
    }

    InfraredControl &m_control;
    ProgressLine m_line;
    QElapsedTimer m_clock;
    bool m_done = false;
    QString m_error;
    qint64 m_estimateMs = 0;
};

// Parses the target and the remaining options; exit code on failure, -1 to go on.
int ParseCommand(QStringList args, bool download, Target &target, ObriArgs &rest)
{
    QString error;
    if (!TakeTargetOptions(args, download, target, &error)) {
        PrintError(error);
        return kExitUsage;
    }
    std::optional<ObriArgs> parsed = ParseObriArgs(args, {download, false}, &error);
    if (!parsed) {
        PrintError(error);
        return kExitUsage;
    }
    rest = *parsed;
    return -1;
}

// Prepares a control for `target`; without --port and --device the ComPort setting decides
// (Automatic searches all four).
void Prepare(InfraredControl &control, Target &target)
{
    control.setDeviceOverride(target.device);
    if (!target.port && target.device.isEmpty()) {
        SettingsStore store;
        const int stored = AppSettings(store).comPort().value_or(0);
        target.port = stored >= 1 && stored <= 4 ? stored : 0;
    }
}

// Leaves the control's queued commands time to go out, then reports their errors.
int FinishCommands(InfraredControl &control, const QString &what)
{
    QString error;
    QObject::connect(&control, &RcxControl::errorOccurred,
                     [&error](int number, const QString &text) {
                         if (error.isEmpty())
                             error = u"Error #%1: %2"_s.arg(number).arg(text);
                     });
    control.waitUntilIdle(30000);
    if (!error.isEmpty()) {
        Status(error);
        return kExitLink;
    }
    if (!what.isEmpty())
        Status(what);
    return 0;
}

int Download(const QStringList &args)
{
    Target target;
    ObriArgs options;
    if (const int code = ParseCommand(args, true, target, options); code >= 0)
        return code;
    if (options.files.size() != 1) {
        PrintError(u"download takes one program file"_s);
        return kExitUsage;
    }
    TaskTable table;
    if (!LoadProgramOrReport(options.files.first(), table))
        return kExitUsage;
    const QString errors = CheckProgram(table, options.wiring);
    if (errors != kCorrect) {
        PrintOut(errors + u'\n');
        return 1;
    }
    InfraredControl control;
    Prepare(control, target);
    // A program that cannot be assembled leaves the brick as it was, selection included.
    if (!Assembles(table, options.wiring, options.slot) ||
        !QuickStart(control, target, options.slot)) {
        const QString version = Initialize(control, target);
        if (version.isEmpty() || !Test(control, version))
            return kExitLink;
    }
    DownloadWatch watch(control);
    CompileProgram(table, options.wiring, control, options.slot);
    watch.announce(u"Downloading program..."_s);
    if (!watch.wait())
        return kExitLink;
    Status("Port initialized "_L1 + PortText(control) + ": program downloaded"_L1);
    control.playSound(5);
    if (target.run)
        control.startTask(0);
    return FinishCommands(control, target.run ? u"Program started"_s : QString());
}

int Firmware(const QStringList &args)
{
    Target target;
    ObriArgs options;
    if (const int code = ParseCommand(args, false, target, options); code >= 0)
        return code;
    if (options.files.size() != 1) {
        PrintError(u"firmware takes one firmware file"_s);
        return kExitUsage;
    }
    rcx::FirmwareImage image;
    QString error;
    if (!rcx::readFirmwareFile(options.files.first(), &image, &error)) {
        PrintError(error);
        return kExitUsage;
    }
    InfraredControl control;
    Prepare(control, target);
    if (Initialize(control, target).isEmpty())
        return kExitLink;
    DownloadWatch watch(control);
    // The image checked above is the one sent: the file is read once.
    control.downloadFirmwareImage(image);
    watch.announce(u"Downloading firmware..."_s);
    if (!watch.wait())
        return kExitLink;
    if (control.unlockFirmware(kUnlockPhrase) == "Unlock failed"_L1) {
        Status("Error: Firmware download failed (Unlock) "_L1 + PortText(control));
        return kExitLink;
    }
    Status("Port initialized "_L1 + PortText(control) + ": downloaded firmware successfully"_L1);
    return 0;
}

// run, stop and status: a port, then direct commands or queries.
int Direct(const QString &command, const QStringList &args)
{
    Target target;
    ObriArgs options;
    if (const int code = ParseCommand(args, false, target, options); code >= 0)
        return code;
    if (!options.files.isEmpty()) {
        PrintError(command + " takes no file"_L1);
        return kExitUsage;
    }
    InfraredControl control;
    Prepare(control, target);
    if (command == "status"_L1) {
        // Status reports even a port without an RCX, so it opens without the search texts.
        const QString version = Initialize(control, target);
        const bool connected = control.towerConnected();
        const bool working = connected && control.towerWorking();
        const bool found = working && control.rcxFound();
        Status(u"Tower: %1, %2"_s.arg(connected ? "connected"_L1 : "not connected"_L1,
                                      working ? "working"_L1 : "not working"_L1));
        Status(u"RCX: %1"_s.arg(found ? "found"_L1 : "not found"_L1));
        if (!found)
            return kExitLink;
        Status(u"Version: "_s + version);
        const int millivolts = control.batteryLevel();
        Status(millivolts > 0 ? u"Battery: %1 mV"_s.arg(millivolts) : u"Battery: no answer"_s);
        return 0;
    }
    if (Initialize(control, target).isEmpty())
        return kExitLink;
    if (command == "run"_L1) {
        control.startTask(0);
        return FinishCommands(control, u"Program started"_s);
    }
    control.stopAllTasks();
    control.motorsOff(u"012"_s);
    return FinishCommands(control, u"Program stopped"_s);
}

} // namespace

int RunLinkCommand(const QString &command, const QStringList &args)
{
    if (command == "download"_L1)
        return Download(args);
    if (command == "firmware"_L1)
        return Firmware(args);
    return Direct(command, args);
}
