/*
 * Builds the tooltip text for each Port menu choice. Index 0 describes the automatic search.
 * Indexes 1 to 4 describe the device that the port map gives for that COM number, which is the
 * virtual RCX, a USB tower, an adapter or a plain serial tower, and add a note when that device
 * path is missing.
 */
#include "shell/port_devices.h"

#include "rcx/port_map.h"

#include <QFileInfo>

QString PortChoiceDescription(int index)
{
    if (index == 0)
        return QStringLiteral("Automatic: Initialize tries COM1 to COM4 in turn, leaving out a "
                              "default serial device where no RCX has answered yet");
    const QString target = rcx::portMapEntry(index);
    const QString port = QStringLiteral("COM%1: ").arg(index);
    if (target == QLatin1String(rcx::kVirtualPort))
        return port + QStringLiteral("the virtual RCX built into this program (no tower needed)");
    QString device;
    if (rcx::isUsbTower(target) || target.contains(QLatin1String("legousbtower")))
        device = QStringLiteral("USB infrared tower at %1").arg(target);
    else if (target.startsWith(QLatin1String("/dev/ttyUSB")))
        device = QStringLiteral("serial infrared tower on a USB serial adapter at %1").arg(target);
    else
        device = QStringLiteral("serial infrared tower at %1").arg(target);
    // This is tested on every call, so the note follows the device as it appears or vanishes.
    if (!QFileInfo::exists(target))
        device += QStringLiteral(" (not present now)");
    return port + device;
}
