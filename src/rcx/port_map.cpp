/*
 * Reads and writes the COM1-COM4 port map in the user's INI settings, falling back to built-in
 * defaults when an entry is missing or blank. It also decides whether the automatic search may
 * open a port. The port may be opened when it names a registered backend, holds an entry the user
 * set, or is a device stored by rememberTowerAt. It may also be a character device that the
 * kernel's sysfs tree identifies by the tower's vendor and product ids.
 */
#include "rcx/port_map.h"

#include "rcx/port_backend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace rcx
{

namespace
{

const char *const kApplication = "Ximora";
const char *const kGroup = "PortMap";

const char *const kTowersSeen = "TowersSeen";
const char kTowerVendor[] = "0694";
const char kTowerProduct[] = "0001";

// Settings key for a port, e.g. 2 gives COM2; numbers outside 1-4 are not rejected here.
QString key(int port)
{
    return QStringLiteral("COM%1").arg(port);
}

QByteArray firstLine(const QString &path)
{
    QFile file(path);
    // A single line read with a 64-byte limit, trimmed; an unreadable or missing file gives an
    // empty array.
    return file.open(QIODevice::ReadOnly) ? file.readLine(64).trimmed() : QByteArray();
}

} // namespace

QString defaultPortMapEntry(int port)
{
    static const char *const defaults[] = {"/dev/usb/legousbtower0", "/dev/ttyUSB0", "/dev/ttyS0",
                                           kVirtualPort};
    // Ports outside 1-4 have no default and give an empty string.
    return port >= 1 && port <= 4 ? QString::fromLatin1(defaults[port - 1]) : QString();
}

QString portMapEntry(int port)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kApplication, kApplication);
    settings.beginGroup(kGroup);
    const QString value = settings.value(key(port)).toString().trimmed();
    // A blank or whitespace-only stored value counts as unset, so clearing an entry brings back
    // the default.
    return value.isEmpty() ? defaultPortMapEntry(port) : value;
}

void setPortMapEntry(int port, const QString &target)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kApplication, kApplication);
    settings.beginGroup(kGroup);
    settings.setValue(key(port), target);
}

bool isUsbTower(const QString &device, const QString &sysRoot)
{
    struct stat info {
    };
    // Only a character device can be the tower; a missing path or a regular file is rejected
    // before sysfs is read.
    if (::stat(QFile::encodeName(device).constData(), &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    // The device's node links into the tree; the USB device that holds it has the ids.
    const QString node = QStringLiteral("%1/dev/char/%2:%3")
                             .arg(sysRoot)
                             .arg(major(info.st_rdev))
                             .arg(minor(info.st_rdev));
    const QString root = QFileInfo(sysRoot).canonicalFilePath();
    QString dir = QFileInfo(node).canonicalFilePath();
    // Climbs from the resolved node through parent directories while staying below sysRoot. The
    // first directory with an idVendor file decides, without looking further up. Canonical paths
    // make the symlinked node land in the real device tree; a missing node resolves to empty and
    // gives false.
    for (; !dir.isEmpty() && dir != root && dir.startsWith(root); dir = QFileInfo(dir).path()) {
        const QByteArray vendor = firstLine(dir + QStringLiteral("/idVendor"));
        if (!vendor.isEmpty())
            return vendor == kTowerVendor &&
                   firstLine(dir + QStringLiteral("/idProduct")) == kTowerProduct;
    }
    return false;
}

bool automaticMayTry(int port, const QString &sysRoot)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kApplication, kApplication);
    settings.beginGroup(kGroup);
    const QString entry = portMapEntry(port);
    // Evaluated left to right, so the sysfs probe runs only when every settings check fails. The
    // user-named check reads the stored key itself, so an entry equal to a default still counts.
    return hasPortBackend(entry) || !settings.value(key(port)).toString().trimmed().isEmpty() ||
           settings.value(kTowersSeen).toStringList().contains(entry) || isUsbTower(entry, sysRoot);
}

void rememberTowerAt(const QString &device)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kApplication, kApplication);
    settings.beginGroup(kGroup);
    QStringList seen = settings.value(kTowersSeen).toStringList();
    // Each device is stored once, so the list grows only with distinct devices.
    if (seen.contains(device))
        return;
    seen.append(device);
    settings.setValue(kTowersSeen, seen);
}
} // namespace rcx
