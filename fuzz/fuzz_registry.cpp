// The registry's files on any bytes: a damaged file reads as empty or as what it holds, and a
// write after it succeeds and reads back.
#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

// Writes the input bytes as the current user's registry file, reads a key and values through a
// Registry on that file, then requires that creating a key and setting a string succeed and that a
// fresh Registry reads the string back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The scratch folder lives for the whole fuzzing process; the user folder inside it is wiped
    // and made again on each input, so no earlier input's file remains.
    static QTemporaryDir scratch;
    const QString user = scratch.filePath(QStringLiteral("user"));
    QDir(user).removeRecursively();
    QDir().mkpath(user);
    // Used only to learn which file the current-user root reads, so the input bytes land exactly
    // there.
    Registry probe(user, scratch.filePath(QStringLiteral("machine")));
    const QString file = probe.fileOf(RegistryRoot::CurrentUser);
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            std::abort();
        out.write(reinterpret_cast<const char *>(data), qsizetype(size));
    }
    // Made after the file is written, so it reads the damaged bytes.
    const Registry registry(user, scratch.filePath(QStringLiteral("machine")));
    const QString path = QStringLiteral("Software\\Fuzz");
    if (const std::optional<RegistryKey> key =
            registry.openKey(RegistryRoot::CurrentUser, path, RegistryAccess::Read)) {
        RegistryValue value;
        // Results are ignored: this read only has to return, whatever the file holds.
        key->queryValue(QString(), value);
        key->stringValue(QStringLiteral("Name"));
    }
    // Whatever the file held, creating the key and setting a string must succeed, or the run
    // aborts.
    const std::optional<RegistryKey> key = registry.createKey(RegistryRoot::CurrentUser, path);
    if (!key ||
        key->setString(QStringLiteral("Name"), QStringLiteral("value")) != RegistryStatus::Ok)
        std::abort();
    // A third Registry on the same folders must find the string set above.
    const Registry again(user, scratch.filePath(QStringLiteral("machine")));
    const std::optional<RegistryKey> read =
        again.openKey(RegistryRoot::CurrentUser, path, RegistryAccess::Read);
    if (!read || read->stringValue(QStringLiteral("Name")) != QStringLiteral("value"))
        std::abort();
    return 0;
}
