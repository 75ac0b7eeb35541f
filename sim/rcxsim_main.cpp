// rcxsim: the virtual RCX on a pseudo-terminal, for ximora2, obri and any other RCX host.
#include "virtual_rcx_host.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const char kUsage[] =
    "usage: rcxsim [--link PATH] [--usb] [--rom] [--clock=real|fast] [--trace FILE]\n"
    "              [--repeats=answer|silent] [--drop RATE] [--corrupt RATE]\n"
    "              [--mute-after N] [--seed N] [--battery MV]\n"
    "       rcxsim --help | --version\n"
    "SIGUSR1 presses the On-Off button of a brick that was switched off.\n";

// Exit status 2 sets a bad command line apart from a start or link failure, which exits 1.
int usageError(const QString &message)
{
    std::fprintf(stderr, "rcxsim: %s\n%s", qPrintable(message), kUsage);
    return 2;
}

bool parseRate(const QString &text, double *rate)
{
    bool ok = false;
    *rate = text.toDouble(&ok);
    // The value must parse as a number and lie in 0..1; "1.5" or "x" is refused.
    return ok && *rate >= 0 && *rate <= 1;
}

} // namespace

int main(int argc, char **argv)
{
    SimOptions options;
    QString linkPath;
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    for (int i = 0; i < args.size(); ++i) {
        QString arg = args[i];
        QString value;
        // These options take the next argument as their value, so "--seed 7" consumes two entries
        // of args.
        const bool takesValue = arg == "--link" || arg == "--trace" || arg == "--drop" ||
                                arg == "--corrupt" || arg == "--mute-after" || arg == "--seed" ||
                                arg == "--battery";
        if (takesValue) {
            if (i + 1 >= args.size())
                return usageError(QStringLiteral("%1 needs a value").arg(arg));
            value = args[++i];
        }
        bool ok = true;
        // Later options override earlier ones: "--clock=fast --clock=real" ends with the real
        // clock.
        if (arg == "--usb")
            options.usb = true;
        else if (arg == "--rom")
            options.romOnly = true;
        else if (arg == "--clock=real")
            options.fastClock = false;
        else if (arg == "--clock=fast")
            options.fastClock = true;
        else if (arg == "--repeats=answer")
            options.silentOnRepeats = false;
        else if (arg == "--repeats=silent")
            options.silentOnRepeats = true;
        else if (arg == "--link")
            linkPath = value;
        else if (arg == "--trace")
            options.tracePath = value;
        else if (arg == "--drop")
            ok = parseRate(value, &options.dropRate);
        else if (arg == "--corrupt")
            ok = parseRate(value, &options.corruptRate);
        else if (arg == "--mute-after")
            options.muteAfter = value.toInt(&ok);
        else if (arg == "--seed")
            options.seed = value.toUInt(&ok);
        else if (arg == "--battery") {
            options.batteryMillivolts = value.toInt(&ok);
            // The value must fit in 0..0xffff, the range of two bytes.
            ok = ok && options.batteryMillivolts >= 0 && options.batteryMillivolts <= 0xffff;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--version") {
            // Adjacent string literals join at compile time, so the macro must expand to a string
            // literal.
            std::fputs("rcxsim " XIMORA_VERSION "\n", stdout);
            return 0;
        } else
            return usageError(QStringLiteral("unknown option %1").arg(arg));
        if (!ok)
            return usageError(QStringLiteral("bad value %1 for %2").arg(value, arg));
    }

    // Wait for a termination signal in this thread; the host serves from its own.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    sigaddset(&stopSignals, SIGUSR1);
    // The signals are blocked before the host starts, so threads it creates inherit the mask and
    // the signals wait here for sigwait instead of killing the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    VirtualRcxHost host(options);
    QString error;
    // A host that cannot start ends the program with its error text and status 1 before any link
    // is made.
    if (!host.start(&error)) {
        std::fprintf(stderr, "rcxsim: %s\n", qPrintable(error));
        return 1;
    }
    const QByteArray device = host.devicePath().toLocal8Bit();
    const QByteArray link = linkPath.toLocal8Bit();
    if (!link.isEmpty()) {
        // A link left by an rcxsim that was killed points at a pseudo-terminal that may now
        // be someone's shell: replace it. Anything else at that path is not ours to remove.
        const QString stale = QFile::symLinkTarget(linkPath);
        struct stat st {
        };
        // lstat looks at the link itself rather than its target; when nothing exists at the path,
        // nothing is removed and the link is simply created.
        if (lstat(link.constData(), &st) == 0) {
            // A regular file, a directory or a link to anything outside /dev/pts/ is refused and
            // left in place.
            if (!S_ISLNK(st.st_mode) || !stale.startsWith(QLatin1String("/dev/pts/"))) {
                std::fprintf(stderr, "rcxsim: %s exists and is not a link to a pseudo-terminal\n",
                             link.constData());
                return 1;
            }
            if (unlink(link.constData()) != 0) {
                std::fprintf(stderr, "rcxsim: cannot replace the old link %s: %s\n",
                             link.constData(), std::strerror(errno));
                return 1;
            }
        }
        // The link points at the pseudo-terminal's device path.
        if (symlink(device.constData(), link.constData()) != 0) {
            std::perror("rcxsim: cannot create the link");
            return 1;
        }
    }
    // Prints the path a host should open, the link when one was asked for, else the device; the
    // flush makes it visible now to a parent that reads stdout through a pipe, where output is
    // otherwise fully buffered.
    std::printf("%s\n", link.isEmpty() ? device.constData() : link.constData());
    std::fflush(stdout);

    int signal = 0;
    // SIGUSR1 presses the button and goes on waiting; any other signal, or a failing sigwait, ends
    // the loop and shuts the host down.
    while (sigwait(&stopSignals, &signal) == 0 && signal == SIGUSR1)
        host.pressOnButton();
    host.stop();
    // Another rcxsim may have taken the path over since.
    if (!link.isEmpty() && QFile::symLinkTarget(linkPath) == host.devicePath())
        unlink(link.constData());
    return 0;
}
