/*
 * Keeps each registry root as one JSON file: a format tag plus a map from key paths to named
 * values. The file is read whole for every operation and written whole on every change. Lookups of
 * keys and values go through case-folded names with backslash separators, while each entry keeps
 * the spelling it was first stored with. Writers take a lock file beside the root, then reload,
 * change and save it. Each value is stored as text, a 32-bit number or hex, whichever gives back
 * its bytes exactly, and values that cannot be read are dropped on load.
 */
#include "platform/registry.h"

#include "platform/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMap>
#include <QStandardPaths>
#include <QStringList>
#include <QtEndian>

namespace
{
const QString kFormat = QStringLiteral("ximora2-registry 1");

// Key paths and value names compare without regard to case; the stored spelling is the
// first one written.
QString Folded(const QString &text)
{
    return text.toCaseFolded();
}

// Turns forward slashes into backslashes and drops empty parts, so "/Software//Ximora/" and
// "Software\Ximora" both become "Software\Ximora".
QString NormalPath(const QString &path)
{
    return QString(path)
        .replace(QLatin1Char('/'), QLatin1Char('\\'))
        .split(QLatin1Char('\\'), Qt::SkipEmptyParts)
        .join(QLatin1Char('\\'));
}

struct NamedValue {
    QString name;
    RegistryValue value;
};

struct KeyEntry {
    // The path as first spelled; it becomes the JSON key when the file is saved.
    QString path;
    QMap<QString, NamedValue> values; // by folded name
};

QJsonObject ValueToJson(const RegistryValue &value)
{
    QJsonObject json{{QStringLiteral("type"), qint64(value.type)}};
    const QByteArray &data = value.data;
    // Text is kept readable only when it has exactly one NUL, at the end, and its bytes survive a
    // UTF-8 round trip. Any other REG_SZ data falls through to hex, so it loads back byte for
    // byte.
    if (value.type == REG_SZ && data.endsWith('\0') && data.count('\0') == 1 &&
        QString::fromUtf8(data.chopped(1)).toUtf8() == data.chopped(1)) {
        json.insert(QStringLiteral("text"), QString::fromUtf8(data.chopped(1)));
    } else if (value.type == REG_DWORD && data.size() == 4) {
        json.insert(QStringLiteral("dword"), qint64(qFromLittleEndian<quint32>(data.constData())));
    } else {
        json.insert(QStringLiteral("hex"), QString::fromLatin1(data.toHex()));
    }
    return json;
}

std::optional<RegistryValue> ValueFromJson(const QJsonValue &json)
{
    const QJsonObject object = json.toObject();
    const double type = object.value(QStringLiteral("type")).toDouble(-1);
    // The type must be a whole number in the unsigned 32-bit range. A missing type reads as -1 and
    // is refused.
    if (type < 0 || type > 0xFFFFFFFFu || type != quint32(type))
        return std::nullopt;
    RegistryValue value{quint32(type), {}};
    if (const QJsonValue text = object.value(QStringLiteral("text")); text.isString()) {
        // Restores the terminating NUL that ValueToJson left out of the text.
        value.data = text.toString().toUtf8() + '\0';
    } else if (const QJsonValue dword = object.value(QStringLiteral("dword")); dword.isDouble()) {
        const double number = dword.toDouble();
        if (number < 0 || number > 0xFFFFFFFFu || number != quint32(number))
            return std::nullopt;
        value.data.resize(4);
        qToLittleEndian<quint32>(quint32(number), value.data.data());
    } else if (const QJsonValue hex = object.value(QStringLiteral("hex")); hex.isString()) {
        const QByteArray digits = hex.toString().toLatin1();
        value.data = QByteArray::fromHex(digits);
        // Re-encoding must give the same lowercase digits, so digits that fromHex would read only
        // partly, such as an odd count or stray characters, are refused. Uppercase digits are
        // accepted.
        if (value.data.toHex() != digits.toLower())
            return std::nullopt;
    } else {
        // A value in none of the three forms is refused, which drops it from its key on load.
        return std::nullopt;
    }
    return value;
}

// One root's file, read whole and written whole.
class RootFile
{
  public:
    // Loading in the constructor makes each RootFile a snapshot of the file at that moment;
    // changes reach the disk only through save().
    explicit RootFile(QString file) : m_file(std::move(file)) { load(); }

    KeyEntry *find(const QString &path)
    {
        // For example, "software/ximora" finds an entry stored as "Software\Ximora".
        const auto it = m_keys.find(Folded(NormalPath(path)));
        return it == m_keys.end() ? nullptr : &it.value();
    }

    KeyEntry &make(const QString &path)
    {
        const QStringList parts = NormalPath(path).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
        KeyEntry *entry = nullptr;
        // Makes each missing ancestor too: making "A\B\C" leaves entries for "A", "A\B" and
        // "A\B\C". Ancestors that already exist keep their spelling.
        for (qsizetype i = 1; i <= parts.size(); ++i) {
            const QString partial = parts.first(i).join(QLatin1Char('\\'));
            entry = find(partial);
            if (!entry)
                entry = &(m_keys[Folded(partial)] = KeyEntry{partial, {}});
        }
        // A path that is empty or only slashes has no parts and maps to the entry under the empty
        // key.
        if (!entry)
            entry = &(m_keys[QString()] = KeyEntry{});
        return *entry;
    }

    void removeTree(const QString &path)
    {
        const QString folded = Folded(NormalPath(path));
        // The trailing separator keeps a sibling such as "A\BC" when "A\B" is removed.
        const QString below = folded + QLatin1Char('\\');
        m_keys.removeIf(
            [&](const auto &item) { return item.key() == folded || item.key().startsWith(below); });
    }

    bool save()
    {
        QDir().mkpath(QFileInfo(m_file).absolutePath());
        // Only a file that could not be read or parsed is copied aside before it is overwritten.
        // After a successful save the flag is cleared, so this happens once.
        if (m_damaged)
            QFile::copy(m_file, m_file + QStringLiteral(".damaged"));
        QJsonObject keys;
        for (const KeyEntry &entry : std::as_const(m_keys)) {
            QJsonObject values;
            for (const NamedValue &named : entry.values)
                values.insert(named.name, ValueToJson(named.value));
            keys.insert(entry.path, values);
        }
        const QJsonObject root{{QStringLiteral("format"), kFormat}, {QStringLiteral("keys"), keys}};
        QString reason;
        // The reason is not passed on; callers see only false, which they report as WriteFailed.
        if (!WriteWholeFile(m_file, QJsonDocument(root).toJson(), &reason))
            return false;
        m_damaged = false;
        return true;
    }

  private:
    void load()
    {
        QFile in(m_file);
        // A missing file is an empty root and is not marked damaged, so nothing is copied aside
        // when it is first written.
        if (!in.exists())
            return;
        if (!in.open(QIODevice::ReadOnly)) {
            m_damaged = true;
            return;
        }
        const QJsonDocument document = QJsonDocument::fromJson(in.readAll());
        const QJsonObject root = document.object();
        // A wrong format tag, or keys that are not an object, leaves the root empty and marks the
        // file damaged.
        if (!document.isObject() || root.value(QStringLiteral("format")).toString() != kFormat ||
            !root.value(QStringLiteral("keys")).isObject()) {
            m_damaged = true;
            return;
        }
        const QJsonObject keys = root.value(QStringLiteral("keys")).toObject();
        for (auto key = keys.begin(); key != keys.end(); ++key) {
            // Each stored path goes through make, so its parents get entries too. Paths that
            // differ only in case or slashes merge into one entry.
            KeyEntry &entry = make(key.key());
            // A key whose JSON value is not an object reads as a key without values.
            const QJsonObject values = key.value().toObject();
            for (auto value = values.begin(); value != values.end(); ++value) {
                // Values that do not parse are skipped, and so are gone after the next save.
                if (const std::optional<RegistryValue> parsed = ValueFromJson(value.value()))
                    entry.values.insert(Folded(value.key()), NamedValue{value.key(), *parsed});
            }
        }
    }

    QString m_file;
    QMap<QString, KeyEntry> m_keys; // by folded path
    bool m_damaged = false;         // kept aside as .damaged before it is overwritten
};

// Serialises read-modify-write of one root between processes.
class RootLock
{
  public:
    explicit RootLock(const QString &file) : m_lock(file + QStringLiteral(".lock"))
    {
        // The folder is made first so the lock file can be created before the root file exists.
        QDir().mkpath(QFileInfo(file).absolutePath());
        // Waits up to two seconds for another process to release the lock. The lock is released
        // when this object is destroyed.
        m_lock.tryLock(2000);
    }

  private:
    QLockFile m_lock;
};

// Where the user may create or replace the file: the file itself, or the nearest folder
// that exists on its way.
bool MayWrite(const QString &file)
{
    QFileInfo info(file);
    // Climbs to the nearest existing ancestor and judges writability there. For example, when
    // neither "registry" nor "machine.json" exists, the folder above "registry" is checked.
    while (!info.exists()) {
        const QString parent = info.absolutePath();
        // Only the top of the file system is its own parent; reaching it without finding anything
        // means not writable.
        if (parent == info.absoluteFilePath())
            return false;
        info = QFileInfo(parent);
    }
    return info.isWritable();
}
} // namespace

Registry::Registry()
    : Registry(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                   QStringLiteral("/Ximora/registry"),
               QStringLiteral("/var/lib/ximora2/registry"))
{
}

Registry::Registry(QString userFolder, QString machineFolder)
    : m_userFolder(std::move(userFolder)), m_machineFolder(std::move(machineFolder))
{
}

QString Registry::fileOf(RegistryRoot root) const
{
    // ClassesRoot and CurrentUser are separate files in the user folder; only LocalMachine uses
    // the machine folder.
    switch (root) {
    case RegistryRoot::ClassesRoot:
        return m_userFolder + QStringLiteral("/classes.json");
    case RegistryRoot::CurrentUser:
        return m_userFolder + QStringLiteral("/user.json");
    case RegistryRoot::LocalMachine:
        return m_machineFolder + QStringLiteral("/machine.json");
    }
    // Reached only for a number outside the three listed roots, which gets an empty file name.
    return {};
}

bool Registry::canWrite(RegistryRoot root) const
{
    // The user switch covers both user roots at once.
    const bool readOnly = root == RegistryRoot::LocalMachine ? m_machineReadOnly : m_userReadOnly;
    return !readOnly && MayWrite(fileOf(root));
}

void Registry::setReadOnly(RegistryRoot root, bool readOnly)
{
    (root == RegistryRoot::LocalMachine ? m_machineReadOnly : m_userReadOnly) = readOnly;
}

std::optional<RegistryKey> Registry::openKey(RegistryRoot root, const QString &path, quint32 access,
                                             RegistryStatus *status) const
{
    RegistryStatus result = RegistryStatus::Ok;
    // Only write access is checked against the file system. A read-only open needs just the key to
    // exist.
    if ((access & RegistryAccess::Modifying) && !canWrite(root))
        result = RegistryStatus::AccessDenied;
    else if (!RootFile(fileOf(root)).find(path))
        result = RegistryStatus::NotFound;
    if (status)
        *status = result;
    if (result != RegistryStatus::Ok)
        return std::nullopt;
    // The key holds only the normalised path and the granted access, no file contents, so every
    // later query reads the file again.
    return RegistryKey(*this, root, NormalPath(path), access);
}

std::optional<RegistryKey> Registry::createKey(RegistryRoot root, const QString &path,
                                               RegistryStatus *status) const
{
    RegistryStatus result = RegistryStatus::Ok;
    if (!canWrite(root)) {
        result = RegistryStatus::AccessDenied;
    } else {
        // Loading under the lock keeps changes other processes made since any earlier read.
        const RootLock lock(fileOf(root));
        RootFile file(fileOf(root));
        // An existing key causes no save, so the file stays as it was.
        if (!file.find(path)) {
            file.make(path);
            if (!file.save())
                result = RegistryStatus::WriteFailed;
        }
    }
    if (status)
        *status = result;
    if (result != RegistryStatus::Ok)
        return std::nullopt;
    // Read and Write are always granted here, so the returned key can both query and set values.
    return RegistryKey(*this, root, NormalPath(path), RegistryAccess::Read | RegistryAccess::Write);
}

RegistryStatus Registry::deleteTree(RegistryRoot root, const QString &path) const
{
    if (!canWrite(root))
        return RegistryStatus::AccessDenied;
    const RootLock lock(fileOf(root));
    RootFile file(fileOf(root));
    // A missing key returns Ok without rewriting the file.
    if (!file.find(path))
        return RegistryStatus::Ok;
    file.removeTree(path);
    return file.save() ? RegistryStatus::Ok : RegistryStatus::WriteFailed;
}

RegistryKey::RegistryKey(const Registry &registry, RegistryRoot root, QString path, quint32 access)
    : m_registry(&registry), m_root(root), m_path(std::move(path)), m_access(access)
{
}

RegistryStatus RegistryKey::queryValue(const QString &name, RegistryValue &value,
                                       qsizetype capacity) const
{
    // Access comes from the open: a key opened with Write alone lacks QueryValue and is refused
    // here.
    if (!(m_access & RegistryAccess::QueryValue))
        return RegistryStatus::AccessDenied;
    RootFile file(m_registry->fileOf(m_root));
    const KeyEntry *entry = file.find(m_path);
    // The key may have been deleted since the open; that shows as NotFound.
    if (!entry)
        return RegistryStatus::NotFound;
    const auto it = entry->values.find(Folded(name));
    if (it == entry->values.end())
        return RegistryStatus::NotFound;
    // For example, with a capacity of 4, the REG_SZ "abcd" (5 bytes with its NUL) gives MoreData.
    if (it->value.data.size() > capacity)
        return RegistryStatus::MoreData;
    value = it->value;
    return RegistryStatus::Ok;
}

RegistryStatus RegistryKey::setValue(const QString &name, const RegistryValue &value) const
{
    // Writability is checked again because setReadOnly may have been called after the open.
    if (!(m_access & RegistryAccess::SetValue) || !m_registry->canWrite(m_root))
        return RegistryStatus::AccessDenied;
    const QString fileName = m_registry->fileOf(m_root);
    const RootLock lock(fileName);
    RootFile file(fileName);
    // make puts the key and its parents back if they were deleted since the open.
    KeyEntry &entry = file.make(m_path);
    const QString folded = Folded(name);
    // The first spelling is kept: setting "Path" where "path" exists updates the value, but the
    // name stays "path".
    const QString spelling = entry.values.contains(folded) ? entry.values[folded].name : name;
    entry.values.insert(folded, NamedValue{spelling, value});
    return file.save() ? RegistryStatus::Ok : RegistryStatus::WriteFailed;
}

RegistryStatus RegistryKey::setString(const QString &name, const QString &text) const
{
    return setValue(name, RegistryValue{REG_SZ, text.toUtf8() + '\0'});
}

RegistryStatus RegistryKey::setDword(const QString &name, quint32 number) const
{
    RegistryValue value{REG_DWORD, QByteArray(4, '\0')};
    // For example, 0x12345678 is stored as the bytes 78 56 34 12.
    qToLittleEndian<quint32>(number, value.data.data());
    return setValue(name, value);
}

QString RegistryKey::stringValue(const QString &name) const
{
    RegistryValue value;
    if (queryValue(name, value) != RegistryStatus::Ok || value.type != REG_SZ)
        return {};
    QByteArray data = value.data;
    // Strips one terminating NUL; data without one is taken whole.
    if (data.endsWith('\0'))
        data.chop(1);
    return QString::fromUtf8(data);
}
