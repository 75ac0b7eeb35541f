// Our stand-in for the desktop registry: roots of keys holding named, typed values (REG_SZ,
// REG_DWORD and raw bytes), each root kept in one file. A root the user cannot write refuses
// write access, as the machine-wide root does for a normal user. A file that is missing,
// truncated or garbage reads as an empty root.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

// Predefined roots with the handle values callers pass around as 32-bit numbers.
enum class RegistryRoot : quint32 {
    ClassesRoot = 0x80000000u, // per user: component classes and type libraries
    CurrentUser = 0x80000001u,
    LocalMachine = 0x80000002u, // machine-wide: writable only where the user may write
};

// Access mask bits of an open.
namespace RegistryAccess
{
constexpr quint32 QueryValue = 0x0001;
constexpr quint32 SetValue = 0x0002;
constexpr quint32 CreateSubKey = 0x0004;
constexpr quint32 EnumerateSubKeys = 0x0008;
constexpr quint32 Notify = 0x0010;
constexpr quint32 CreateLink = 0x0020;
constexpr quint32 Delete = 0x10000;
constexpr quint32 ReadControl = 0x20000;
constexpr quint32 Read = ReadControl | QueryValue | EnumerateSubKeys | Notify;
constexpr quint32 Write = ReadControl | SetValue | CreateSubKey;
// Any of these asks for write access.
constexpr quint32 Modifying = SetValue | CreateSubKey | CreateLink | Delete;
} // namespace RegistryAccess

constexpr quint32 REG_SZ = 1;
constexpr quint32 REG_BINARY = 3;
constexpr quint32 REG_DWORD = 4;

struct RegistryValue {
    quint32 type = 0;
    QByteArray data; // REG_SZ: UTF-8 text with its terminating NUL; REG_DWORD: 4 bytes, LSB first
};

enum class RegistryStatus { Ok, NotFound, AccessDenied, MoreData, WriteFailed };

class Registry;

// An open key: its root, path and the access granted at the open.
class RegistryKey
{
  public:
    // The value named `name` ("" for the key's default value). MoreData when it holds more
    // than `capacity` bytes; `value` is then left alone.
    RegistryStatus queryValue(const QString &name, RegistryValue &value,
                              qsizetype capacity = 1 << 20) const;
    RegistryStatus setValue(const QString &name, const RegistryValue &value) const;
    RegistryStatus setString(const QString &name, const QString &text) const;
    RegistryStatus setDword(const QString &name, quint32 number) const;
    // The text of a REG_SZ value, or empty when it is missing or of another type.
    QString stringValue(const QString &name) const;

    RegistryRoot root() const { return m_root; }
    QString path() const { return m_path; }

  private:
    friend class Registry;
    RegistryKey(const Registry &registry, RegistryRoot root, QString path, quint32 access);

    const Registry *m_registry;
    RegistryRoot m_root;
    QString m_path;
    quint32 m_access;
};

class Registry
{
  public:
    // The user's roots under the user's config folder, the machine root in the system's
    // state folder.
    Registry();
    // Roots kept in the given folders (tests, scratch runs).
    Registry(QString userFolder, QString machineFolder);

    // Opens an existing key. Empty when it does not exist, or write access is asked for
    // where the user cannot write; `status` (when given) says which.
    std::optional<RegistryKey> openKey(RegistryRoot root, const QString &path, quint32 access,
                                       RegistryStatus *status = nullptr) const;
    // Opens a key for writing, creating it and its parents as needed.
    std::optional<RegistryKey> createKey(RegistryRoot root, const QString &path,
                                         RegistryStatus *status = nullptr) const;
    // Removes a key with all its subkeys and values; a missing key is no error.
    RegistryStatus deleteTree(RegistryRoot root, const QString &path) const;

    bool canWrite(RegistryRoot root) const;
    // Refuses write access to a root whatever the file system allows (tests run as root).
    void setReadOnly(RegistryRoot root, bool readOnly);
    QString fileOf(RegistryRoot root) const;

  private:
    friend class RegistryKey;
    QString m_userFolder;
    QString m_machineFolder;
    bool m_machineReadOnly = false;
    bool m_userReadOnly = false;
};
