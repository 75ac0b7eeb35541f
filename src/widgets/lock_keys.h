// Caps Lock, Num Lock and Scroll Lock as the display server reports them. Only X11 tells;
// elsewhere (Wayland, offscreen) the states are unknown.
#pragma once

#include <optional>

enum class LockKey { Caps, Num, Scroll };

// On or off, or empty when the display server does not tell.
std::optional<bool> LockKeyState(LockKey key);
