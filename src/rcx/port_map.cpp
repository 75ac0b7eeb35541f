#include "rcx/port_map.h"

#include <QSettings>

namespace rcx
{

namespace
{

const char *const kApplication = "Ximora";
const char *const kGroup = "PortMap";

QString key(int port)
{
    return QStringLiteral("COM%1").arg(port);
}

} // namespace

QString defaultPortMapEntry(int port)
{
    static const char *const defaults[] = {"/dev/usb/legousbtower0", "/dev/ttyUSB0", "/dev/ttyS0",
                                           kVirtualPort};
    return port >= 1 && port <= 4 ? QString::fromLatin1(defaults[port - 1]) : QString();
}

QString portMapEntry(int port)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kApplication, kApplication);
    settings.beginGroup(kGroup);
    const QString value = settings.value(key(port)).toString().trimmed();
    return value.isEmpty() ? defaultPortMapEntry(port) : value;
}

void setPortMapEntry(int port, const QString &target)
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kApplication, kApplication);
    settings.beginGroup(kGroup);
    settings.setValue(key(port), target);
}
} // namespace rcx
