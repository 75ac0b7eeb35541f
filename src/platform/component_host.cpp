/*
 * Finds, loads and calls component libraries through the registry's class entries. A class id
 * leads to its library path under its InprocServer32 key, and a prog id to its class id; Resolve
 * checks and loads the library and looks up an entry point by name. createObject asks
 * DllGetClassObject for a class factory and has it make the object, keeping the reason for any
 * failure in m_why. RegisterOwnLibrary decides whether a library shipped with the program needs
 * registering.
 */
#include "platform/component_host.h"

#include "platform/trusted_files.h"

#include <QFileInfo>
#include <QLibrary>

#include <algorithm>

namespace
{
QString ClassKey(const QUuid &classId)
{
    return QStringLiteral("CLSID\\") + classId.toString(QUuid::WithBraces);
}

// Resolves an entry point of a library, loading it when it is not yet. Libraries are
// never unloaded. A library another user could have put in place or changed is not loaded;
// it is loaded by the path that was checked, its links resolved.
void *Resolve(const QString &path, const char *name, QString &why)
{
    // A non-empty text from LibraryProblem is the reason, and the file is left unloaded.
    if (const QString problem = LibraryProblem(path); !problem.isEmpty()) {
        why = QStringLiteral("%1 is not loaded: %2").arg(path, problem);
        return nullptr;
    }
    // The canonical path resolves any link in `path`, so QLibrary loads the file the link points
    // to.
    QLibrary library(QFileInfo(path).canonicalFilePath());
    // QLibrary keeps a library loaded when the object goes away, so the resolved function stays
    // usable after return.
    if (!library.load()) {
        why = library.errorString();
        return nullptr;
    }
    void *function = reinterpret_cast<void *>(library.resolve(name));
    if (!function)
        why = QStringLiteral("%1 has no entry point %2.").arg(path, QLatin1String(name));
    return function;
}
} // namespace

QString ComponentHost::libraryOf(const QUuid &classId) const
{
    const std::optional<RegistryKey> key = m_registry.openKey(
        RegistryRoot::ClassesRoot, ClassKey(classId) + QStringLiteral("\\InprocServer32"),
        RegistryAccess::Read);
    // The library path is the default value of the InprocServer32 key; a missing key gives an
    // empty path.
    return key ? key->stringValue(QString()) : QString();
}

QUuid ComponentHost::classOf(const QString &progId) const
{
    const std::optional<RegistryKey> key = m_registry.openKey(
        RegistryRoot::ClassesRoot, progId + QStringLiteral("\\CLSID"), RegistryAccess::Read);
    // A missing key or a value that is no id gives the null id.
    return key ? QUuid::fromString(key->stringValue(QString())) : QUuid();
}

void *ComponentHost::entryPoint(const QUuid &classId, const char *name)
{
    const QString path = libraryOf(classId);
    if (path.isEmpty()) {
        m_why = QStringLiteral("No library is registered for the class %1.")
                    .arg(classId.toString(QUuid::WithBraces));
        return nullptr;
    }
    return Resolve(path, name, m_why);
}

void *ComponentHost::createObject(const QUuid &classId, const QUuid &iid)
{
    const auto getClassObject =
        reinterpret_cast<DllGetClassObjectFunction>(entryPoint(classId, "DllGetClassObject"));
    if (!getClassObject)
        return nullptr;
    void *found = nullptr;
    const QUuid factoryId = ClassFactory::Id;
    const auto result = ComponentResult(getClassObject(&classId, &factoryId, &found));
    // Adopting at once releases the factory's reference on every return below, failures included.
    const auto factory = ComponentPtr<ClassFactory>::adopt(static_cast<ClassFactory *>(found));
    if (result != ComponentResult::Ok || !factory) {
        m_why = QStringLiteral("%1 does not hand out the class %2 (result %3).")
                    .arg(libraryOf(classId), classId.toString(QUuid::WithBraces))
                    .arg(qint32(result));
        return nullptr;
    }
    void *object = nullptr;
    const ComponentResult made = factory->createInstance(nullptr, iid, &object);
    if (made != ComponentResult::Ok || !object) {
        m_why = QStringLiteral("%1 could not make an object of the class %2 (result %3).")
                    .arg(libraryOf(classId), classId.toString(QUuid::WithBraces))
                    .arg(qint32(made));
        return nullptr;
    }
    // Cleared only here, so after a failure m_why holds that failure's reason.
    m_why.clear();
    return object;
}

bool ComponentHost::canUnloadNow(const QUuid &classId)
{
    const QString path = libraryOf(classId);
    QLibrary library(QFileInfo(path).canonicalFilePath());
    // No registered library, or one not loaded in this process, holds nothing that could block
    // unloading.
    if (path.isEmpty() || !library.isLoaded())
        return true;
    const auto canUnload =
        reinterpret_cast<DllCanUnloadNowFunction>(Resolve(path, "DllCanUnloadNow", m_why));
    // Only Ok from the library means it may go; a missing entry point or any other result counts
    // as not.
    return canUnload && ComponentResult(canUnload()) == ComponentResult::Ok;
}

QString RegisterComponentLibrary(const QString &path)
{
    QString why;
    const auto registerServer =
        reinterpret_cast<DllRegisterServerFunction>(Resolve(path, "DllRegisterServer", why));
    if (!registerServer)
        return why;
    if (const auto result = ComponentResult(registerServer()); result != ComponentResult::Ok)
        return QStringLiteral("%1 could not register itself (result %2).")
            .arg(path)
            .arg(qint32(result));
    return {};
}

QString RegisterOwnLibrary(const Registry &registry, const QUuid &classId, const QString &progId,
                           const QStringList &ownLibraries)
{
    const ComponentHost host(registry);
    const QString registered =
        host.classOf(progId) == classId ? host.libraryOf(classId) : QString();
    // The program's own library is the first candidate path that exists as a file.
    const auto own = std::find_if(ownLibraries.begin(), ownLibraries.end(),
                                  [](const QString &path) { return QFileInfo(path).isFile(); });
    if (own == ownLibraries.end()) {
        if (registered.isEmpty())
            return QStringLiteral("No library is registered for the class %1.")
                .arg(classId.toString(QUuid::WithBraces));
        return LibraryProblem(registered);
    }
    if (const QString problem = LibraryProblem(*own); !problem.isEmpty())
        return problem;
    const QString ownFile = QFileInfo(*own).canonicalFilePath();
    // Already registered under the same canonical path: nothing to do, and an empty text means
    // success.
    if (!registered.isEmpty() && QFileInfo(registered).canonicalFilePath() == ownFile)
        return {};
    return RegisterComponentLibrary(ownFile);
}
