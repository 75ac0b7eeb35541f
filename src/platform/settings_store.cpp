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
    QSettings settings(m_path, QSettings::IniFormat);
    settings.beginGroup(kSection);
    return settings.contains(key) ? settings.value(key).toString() : defaultValue;
}

void SettingsStore::WriteSetting(const QString &key, const QString &value)
{
    QSettings settings(m_path, QSettings::IniFormat);
    settings.beginGroup(kSection);
    settings.setValue(key, value);
    settings.sync();
}
