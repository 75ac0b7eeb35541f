// Ports of the port map that are not device paths, such as `virtual` (the built-in virtual
// RCX). The program that offers one registers a maker under its name; each control makes a
// backend of its own and asks it for the device to open. The link knows none of them.
#pragma once

#include "rcx/byte_pipe.h"

#include <QString>

#include <functional>
#include <memory>

namespace rcx
{

class PortBackend
{
  public:
    virtual ~PortBackend() = default;
    // Starts what serves the port when needed; the device to open, or empty with *error set.
    virtual QString devicePath(QString *error) = 0;
    virtual TowerKind towerKind() const { return TowerKind::Serial; }
    // Presses the served brick's On-Off button; false when there is none or it has not started.
    virtual bool pressOnButton() { return false; }
};

using PortBackendMaker = std::function<std::unique_ptr<PortBackend>()>;

// Makes `name` a port; a later registration under the same name replaces the earlier one.
void registerPortBackend(const QString &name, PortBackendMaker maker);
// Whether a maker is registered under `name`.
bool hasPortBackend(const QString &name);
// A new backend for `name`; null when nothing is registered under it.
std::unique_ptr<PortBackend> makePortBackend(const QString &name);

} // namespace rcx
