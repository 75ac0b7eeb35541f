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

} // namespace rcx
