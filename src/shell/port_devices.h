// What the port choices of the Port menu lead to on this machine, as their tooltips say:
// COM1-COM4 follow the control's port map (a tower's device, or the built-in virtual RCX).
#pragma once

#include <QString>

// "COM4: the virtual RCX built into this program" and the like; index 0 is Automatic.
QString PortChoiceDescription(int index);
