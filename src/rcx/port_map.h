// Where the control's serial port numbers lead: COM1-COM4 each name a device path or
// `virtual` (the built-in virtual RCX, when the program registered it, see port_backend.h). Kept in
// the control's own settings group.
#pragma once

#include <QString>

namespace rcx
{

constexpr char kVirtualPort[] = "virtual";

// The device path or "virtual" for port 1-4 (group "PortMap", keys COM1..COM4), with the
// defaults: USB tower, USB serial adapter, first serial port, virtual RCX.
QString portMapEntry(int port);
void setPortMapEntry(int port, const QString &target);
QString defaultPortMapEntry(int port);

// Whether `device` is an infrared USB tower by its USB vendor and product id, as the kernel's
// device tree under `sysRoot` tells it.
bool isUsbTower(const QString &device, const QString &sysRoot = QStringLiteral("/sys"));
// Whether the automatic search may open port 1-4: a USB tower by its id, a port the user named
// in the port map, or a device where an RCX answered before. A default serial device may lead
// to anything (a modem, a board that resets when its port opens), so it is opened only when
// the user chooses its port. Ports that are no device (the built-in virtual RCX) always.
bool automaticMayTry(int port, const QString &sysRoot = QStringLiteral("/sys"));
// An RCX answered through `device`: the automatic search tries it from now on.
void rememberTowerAt(const QString &device);

} // namespace rcx
