/*
 * Reads and writes text values in an INI file, opening a fresh QSettings on the path for every
 * call, so each read sees what was last written to the file. The default constructor borrows
 * QSettings only to learn the user-scope file name for application "Ximora". ReadSetting and
 * WriteSetting are ReadValue and WriteValue for the "Settings" section.
 */
#include "platform/settings_store.h"

#include <QSettings>

namespace
{
const char *const kApplication = "Ximora";
const char *const kSection = "Settings";
} // namespace

SettingsStore::SettingsStore()
    : m_path(QSettings(QSettings::IniFormat, QSettings::UserScope, kApplication, kApplication)
                 .fileName())
{
}

SettingsStore::SettingsStore(const QString &iniPath) : m_path(iniPath) {}

QString SettingsStore::ReadSetting(const QString &key, const QString &defaultValue) const
{
    return ReadValue(QLatin1String(kSection), key, defaultValue);
}

void SettingsStore::WriteSetting(const QString &key, const QString &value)
{
    WriteValue(QLatin1String(kSection), key, value);
}

QString SettingsStore::ReadValue(const QString &section, const QString &key,
                                 const QString &defaultValue) const
{
    QSettings settings(m_path, QSettings::IniFormat);
    settings.beginGroup(section);
    // Checking contains means a stored empty value comes back empty instead of being replaced by
    // the default.
    return settings.contains(key) ? settings.value(key).toString() : defaultValue;
}

void SettingsStore::WriteValue(const QString &section, const QString &key, const QString &value)
{
    QSettings settings(m_path, QSettings::IniFormat);
    settings.beginGroup(section);
    settings.setValue(key, value);
    // Writes the file before returning, so a store created right after reads the new value.
    settings.sync();
}
