// The library's four entry points: class factories for Halvex and Main, registration of
// both classes and the type library in the registry, and whether the library may unload.
#include "hyperlink/halvex_interfaces.h"
#include "hyperlink/module.h"
#include "hyperlink/objects.h"
#include "platform/registry.h"

#include <QApplication>
#include <QFileInfo>
#include <dlfcn.h>

// Gives C linkage and default visibility, so each marked function is exported under its plain
// name.
#define HALVEX_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
// Counts the module's live objects, with g_locks counting lockServer calls. Both are atomic
// because objects may come and go on any thread.
std::atomic<int> g_objects{0};
std::atomic<int> g_locks{0};

// The version resource as an ELF note (`readelf -n libHalvex.so` lists it under "Halvex").
constexpr char kVersionText[] = "FileVersion=1.00\0ProductVersion=1.00\0"
                                "FileDescription=Halvex 1.0\0OriginalFilename=Halvex\0";
// Laid out as an ELF note: name size, description size, type, then name and description, each
// padded to 4 bytes.
struct VersionNote {
    // "Halvex" has six characters, plus the terminating NUL.
    quint32 nameSize = 7;
    // Rounds the text up to a multiple of 4. The 89-byte text, with its final NUL, becomes 92.
    quint32 descriptionSize = (sizeof(kVersionText) + 3) / 4 * 4;
    quint32 type = 1;
    // Seven bytes of name padded to eight, the next multiple of 4.
    char name[8] = "Halvex";
    char description[(sizeof(kVersionText) + 3) / 4 * 4] = {};
    constexpr VersionNote()
    {
        // Copies the text, embedded NULs included. The bytes past it stay zero as padding.
        for (std::size_t i = 0; i < sizeof(kVersionText); ++i)
            description[i] = kVersionText[i];
    }
};
// used keeps the note in the library although nothing refers to it. The section name starting with
// .note lets the linker place it among the notes.
[[gnu::used, gnu::section(".note.halvex.version"),
  gnu::aligned(4)]] constexpr VersionNote kVersionNote;

using Creator = ComponentResult (*)(const QUuid &, void **);

// One factory type serves both classes, and the Creator chosen in DllGetClassObject decides what
// it makes.
class Factory final : public ClassFactory, public ModuleObject<Factory>
{
  public:
    explicit Factory(Creator create) : m_create(create) {}

    // Answers only for the interfaces AnswerQuery accepts for a ClassFactory.
    ComponentResult queryInterface(const QUuid &iid, void **object) override
    {
        return AnswerQuery<ClassFactory>(this, iid, object);
    }
    quint32 addRef() override { return addReference(); }
    quint32 release() override { return releaseReference(); }

    ComponentResult createInstance(ComponentObject *outer, const QUuid &iid, void **object) override
    {
        // A null out pointer is refused before anything is written.
        if (!object)
            return ComponentResult::InvalidArgument;
        *object = nullptr;
        // Refuses any outer object, so neither class can be aggregated.
        if (outer)
            return ComponentResult::NoAggregation;
        // Both classes are windows: without a widget application there is nothing to make.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return ComponentResult::Failed;
        // Hands the requested interface id to the chosen creator.
        return m_create(iid, object);
    }
    ComponentResult lockServer(bool lock) override
    {
        // Each true adds one lock and each false removes one. CanUnload holds the module while the
        // count is above zero.
        HalvexModule::Lock(lock);
        return ComponentResult::Ok;
    }

  private:
    Creator m_create;
};

// dladdr on a function of this library gives the file it was loaded from. An empty string means
// the lookup failed.
QString LibraryPath()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&LibraryPath), &info) || !info.dli_fname)
        return {};
    return QFileInfo(QFile::decodeName(info.dli_fname)).absoluteFilePath();
}

// The id in braces under "CLSID\".
QString ClassKey(const QUuid &id)
{
    return QStringLiteral("CLSID\\") + id.toString(QUuid::WithBraces);
}

// The type library id in braces under "TypeLib\", followed by its version key "\1.0".
QString TypeLibraryKey()
{
    return QStringLiteral("TypeLib\\") + kHalvexTypeLibraryId.toString(QUuid::WithBraces) +
           QStringLiteral("\\1.0");
}

// Writes the registration; false at the first write the registry refuses.
bool WriteRegistration(const Registry &registry, const QString &library)
{
    // The three ids as braced strings, the form the entries store as values.
    const QString halvex = kHalvexClassId.toString(QUuid::WithBraces);
    const QString main = kMainPageClassId.toString(QUuid::WithBraces);
    const QString typeLibrary = kHalvexTypeLibraryId.toString(QUuid::WithBraces);
    // One registry write: the key under the classes root, an optional value name (empty for the
    // default value) and the value.
    struct Entry {
        QString key;
        QString name;
        QVariant value; // QString: REG_SZ; uint: REG_DWORD; null: the key alone
    };
    // Written in list order, so each key is created before the entries beneath it.
    QList<Entry> entries = {
        {kHalvexProgId, {}, QStringLiteral("Halvex")},
        {kHalvexProgId + QStringLiteral("\\CLSID"), {}, halvex},
        {ClassKey(kHalvexClassId), {}, QStringLiteral("Halvex")},
        {ClassKey(kHalvexClassId) + QStringLiteral("\\InprocServer32"), {}, library},
        {ClassKey(kHalvexClassId) + QStringLiteral("\\ProgID"), {}, kHalvexProgId},
        {ClassKey(kHalvexClassId) + QStringLiteral("\\TypeLib"), {}, typeLibrary},
        {ClassKey(kHalvexClassId) + QStringLiteral("\\Version"), {}, QStringLiteral("1.0")},
        {ClassKey(kHalvexClassId) + QStringLiteral("\\Control"), {}, {}},
        {ClassKey(kHalvexClassId) + QStringLiteral("\\PropertyPages"), {}, main},
        {ClassKey(kMainPageClassId), {}, QStringLiteral("Main")},
        {ClassKey(kMainPageClassId) + QStringLiteral("\\InprocServer32"), {}, library},
        {TypeLibraryKey(), {}, QStringLiteral("Halvex 1.0")},
        {TypeLibraryKey(), QStringLiteral("Name"), QStringLiteral("prjHalvex")},
        {TypeLibraryKey(), QStringLiteral("Library"), library},
        {TypeLibraryKey() + QStringLiteral("\\Classes\\Halvex"), QStringLiteral("CLSID"), halvex},
        {TypeLibraryKey() + QStringLiteral("\\Classes\\Halvex"), QStringLiteral("Control"), 1u},
        {TypeLibraryKey() + QStringLiteral("\\Classes\\Halvex"), QStringLiteral("Interface"),
         QStringLiteral("_Halvex")},
        {TypeLibraryKey() + QStringLiteral("\\Classes\\Halvex"), QStringLiteral("Events"),
         QStringLiteral("__Halvex")},
        {TypeLibraryKey() + QStringLiteral("\\Classes\\Main"), QStringLiteral("CLSID"), main},
        {TypeLibraryKey() + QStringLiteral("\\Classes\\Main"), QStringLiteral("Control"), 0u},
    };
    // Properties are numbered from 1 in kHalvexProperties order: the first one is stored under
    // Interfaces\_Halvex\1.
    int number = 0;
    for (const HalvexPropertyInfo &property : kHalvexProperties) {
        const QString key = TypeLibraryKey() + QStringLiteral("\\Interfaces\\_Halvex\\") +
                            QString::number(++number);
        entries.append({key, {}, QString::fromLatin1(property.name)});
        // A property without a description gets its name entry only.
        if (property.description)
            entries.append(
                {key, QStringLiteral("Description"), QString::fromLatin1(property.description)});
    }
    // The count restarts, so the events are numbered from 1 under __Halvex on their own.
    number = 0;
    for (const char *event : kHalvexEvents) {
        entries.append({TypeLibraryKey() + QStringLiteral("\\Interfaces\\__Halvex\\") +
                            QString::number(++number),
                        {},
                        QString::fromLatin1(event)});
    }
    // Entries are written in order. The first failure returns false and leaves the entries already
    // written in place.
    for (const Entry &entry : std::as_const(entries)) {
        const std::optional<RegistryKey> key =
            registry.createKey(RegistryRoot::ClassesRoot, entry.key);
        if (!key)
            return false;
        RegistryStatus status = RegistryStatus::Ok;
        // A null value writes nothing: status stays Ok and the entry only makes sure the key
        // exists.
        if (entry.value.typeId() == QMetaType::QString)
            status = key->setString(entry.name, entry.value.toString());
        else if (entry.value.typeId() == QMetaType::UInt)
            status = key->setDword(entry.name, entry.value.toUInt());
        if (status != RegistryStatus::Ok)
            return false;
    }
    return true;
}

// Deletes the whole tree of each of the four top keys that WriteRegistration fills.
bool RemoveRegistration(const Registry &registry)
{
    bool removed = true;
    for (const QString &key :
         {kHalvexProgId, ClassKey(kHalvexClassId), ClassKey(kMainPageClassId),
          QStringLiteral("TypeLib\\") + kHalvexTypeLibraryId.toString(QUuid::WithBraces)}) {
        // The deletion sits left of &&, so every tree is attempted even after an earlier failure.
        // The result is false if any failed.
        removed =
            registry.deleteTree(RegistryRoot::ClassesRoot, key) == RegistryStatus::Ok && removed;
    }
    return removed;
}
} // namespace

void HalvexModule::ObjectCreated()
{
    // ObjectCreated and ObjectDestroyed adjust the live-object count that CanUnload checks.
    ++g_objects;
}

void HalvexModule::ObjectDestroyed()
{
    --g_objects;
}

void HalvexModule::Lock(bool lock)
{
    g_locks += lock ? 1 : -1;
}

bool HalvexModule::CanUnload()
{
    // Unloading is allowed only with no live objects and no lock outstanding.
    return g_objects == 0 && g_locks <= 0;
}

HALVEX_EXPORT qint32 DllCanUnloadNow()
{
    // Reports Ok when the library may unload and False while anything holds it.
    return qint32(HalvexModule::CanUnload() ? ComponentResult::Ok : ComponentResult::False);
}

HALVEX_EXPORT qint32 DllGetClassObject(const QUuid *classId, const QUuid *iid, void **object)
{
    // Null arguments are refused. Past this check, the out pointer is cleared before any lookup.
    if (!classId || !iid || !object)
        return qint32(ComponentResult::InvalidArgument);
    *object = nullptr;
    Creator create = nullptr;
    // Only the two class ids are served: Halvex and its Main property page. Any other id gets
    // ClassNotAvailable.
    if (*classId == kHalvexClassId)
        create = &CreateHalvexObject;
    else if (*classId == kMainPageClassId)
        create = &CreateMainPageObject;
    else
        return qint32(ComponentResult::ClassNotAvailable);
    // Makes a factory bound to the chosen creator and asks it for the requested interface.
    return qint32(CreateObject<Factory>(*iid, object, create));
}

HALVEX_EXPORT qint32 DllRegisterServer()
{
    // Without its own path the library cannot name itself in the InprocServer32 values, so
    // registration fails.
    const QString library = LibraryPath();
    if (library.isEmpty())
        return qint32(ComponentResult::Failed);
    return qint32(WriteRegistration(Registry(), library) ? ComponentResult::Ok
                                                         : ComponentResult::Failed);
}

HALVEX_EXPORT qint32 DllUnregisterServer()
{
    // Unregistering needs no path and removes the same keys whatever file is registered.
    return qint32(RemoveRegistration(Registry()) ? ComponentResult::Ok : ComponentResult::Failed);
}
