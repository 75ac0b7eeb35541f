// The per-user settings store: application "Ximora", section "Settings", text values.
// Backed by an INI file in the user's config folder; tests point it at a scratch file.
#pragma once

#include <QString>

class SettingsStore
{
  public:
    // The user's store (QSettings, INI format, user scope).
    SettingsStore();
    // A store kept in the given INI file (tests, scratch runs).
    explicit SettingsStore(const QString &iniPath);

    // The stored text, or `defaultValue` when the key is absent.
    QString ReadSetting(const QString &key, const QString &defaultValue = QString()) const;
    void WriteSetting(const QString &key, const QString &value);
    // The same for a key of another section of the file.
    QString ReadValue(const QString &section, const QString &key,
                      const QString &defaultValue = QString()) const;
    void WriteValue(const QString &section, const QString &key, const QString &value);

    QString path() const { return m_path; }

  private:
    QString m_path;
};
