/*
 * Reads and writes the Virtual Arm sound switch in the settings store's INI file, opening a fresh
 * QSettings on each call; a missing or unparsable value counts as on.
 */
#include "arm/arm_settings.h"

#include "platform/app_settings.h"

#include <QSettings>

namespace arm
{

namespace
{
const char *const kSoundKey = "VirtualArm/Sound";
} // namespace

bool ArmSoundOn(const SettingsStore &store)
{
    const QSettings settings(store.path(), QSettings::IniFormat);
    return ParseBoolean(settings.value(QLatin1String(kSoundKey)).toString()).value_or(true);
}

void SetArmSoundOn(const SettingsStore &store, bool on)
{
    QSettings settings(store.path(), QSettings::IniFormat);
    settings.setValue(QLatin1String(kSoundKey),
                      on ? QStringLiteral("True") : QStringLiteral("False"));
    settings.sync();
}

} // namespace arm
