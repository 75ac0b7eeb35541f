// The Virtual Arm window's own setting, kept beside the program's settings in the same file
// but in a group of its own, [VirtualArm], so the program's eight keys stay as they are.
#pragma once

#include "platform/settings_store.h"

namespace arm
{

// Sound=True|False; sound is on unless switched off.
bool ArmSoundOn(const SettingsStore &store);
void SetArmSoundOn(const SettingsStore &store, bool on);

} // namespace arm
