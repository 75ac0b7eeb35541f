// The built-in virtual RCX as the port map's `virtual` port: a virtual brick at real 2400-baud
// speed with the standard firmware, tracing to the cache folder, started on first use and
// kept as long as the control that uses it. ximora2 and obri register it at start.
#pragma once

#include <QString>

#include <functional>

struct SimOptions;
class VirtualRcxHost;

struct VirtualPortHooks {
    // Adjusts the options before a brick starts (a battery level from the settings, say).
    std::function<void(SimOptions &)> configure;
    // Sees each brick once it serves (to watch its outputs, say); runs on the control's thread.
    std::function<void(VirtualRcxHost &)> started;
};

// Registers the port under rcx::kVirtualPort; a later call replaces the hooks.
void registerVirtualPort(VirtualPortHooks hooks = {});

// Where the built-in virtual RCX writes its trace: a file of this program's own, also when
// another program runs a built-in brick beside it.
QString virtualTracePath();
