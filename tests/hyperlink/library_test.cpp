/*
 * Registers the library through the fixture and calls its exported entry points directly, checking
 * what registration writes under the classes root and what unregistration removes, how the unload
 * answer follows live objects and server locks, which requests the class factories refuse, and
 * which dynamic symbols and version note the file carries. The fixture's SetUp registers the
 * library before each HalvexTest test; the two HalvexLibrary tests only read the file on disk.
 */
#include "halvex_fixture.h"

#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <elf.h>

namespace
{

// A missing key gives the text <no key>, which no expected value equals, so a missing key fails
// the comparison instead of matching an empty value.
QString ClassesValue(const Registry &registry, const QString &path, const QString &name = {})
{
    const std::optional<RegistryKey> key =
        registry.openKey(RegistryRoot::ClassesRoot, path, RegistryAccess::Read);
    return key ? key->stringValue(name) : QStringLiteral("<no key>");
}

// Registration records the ProgID, the library path for both classes, a Control key and the type
// library entries; DllUnregisterServer then removes the ProgID, the control class's library entry
// and the whole type library key.
TEST_F(HalvexTest, RegistersBothClassesAndTheTypeLibraryAndRemovesThem)
{
    const QString halvex = kHalvexClassId.toString(QUuid::WithBraces);
    // Built as TypeLib\{id}\1.0, the key holding the library's name, classes and interface
    // descriptions.
    const QString typeLibrary = QStringLiteral("TypeLib\\") +
                                kHalvexTypeLibraryId.toString(QUuid::WithBraces) +
                                QStringLiteral("\\1.0");
    EXPECT_EQ(host.classOf(QStringLiteral("prjHalvex.Halvex")), kHalvexClassId);
    EXPECT_EQ(host.libraryOf(kHalvexClassId), QFileInfo(HALVEX_LIBRARY).absoluteFilePath());
    EXPECT_EQ(host.libraryOf(kMainPageClassId), QFileInfo(HALVEX_LIBRARY).absoluteFilePath());
    EXPECT_EQ(ClassesValue(registry, "CLSID\\" + halvex + "\\ProgID"), "prjHalvex.Halvex");
    // Expects the key present with an empty value, which ClassesValue tells apart from a missing
    // key.
    EXPECT_EQ(ClassesValue(registry, "CLSID\\" + halvex + "\\Control"), QString());
    EXPECT_EQ(ClassesValue(registry, typeLibrary), "Halvex 1.0");
    EXPECT_EQ(ClassesValue(registry, typeLibrary, "Name"), "prjHalvex");

    RegistryValue control;
    ASSERT_EQ(registry
                  .openKey(RegistryRoot::ClassesRoot, typeLibrary + "\\Classes\\Halvex",
                           RegistryAccess::Read)
                  ->queryValue("Control", control),
              RegistryStatus::Ok);
    EXPECT_EQ(control.type, REG_DWORD);
    EXPECT_EQ(control.data, QByteArray("\x01\x00\x00\x00", 4));

    // The property descriptions in interface order; BackColor has none.
    QStringList properties;
    // Interface entries are numbered 1 to 8 under _Halvex; each key's value is the property name
    // and its Description value the help text, joined here as "Name: Description".
    for (int i = 1; i <= 8; ++i) {
        const QString key = typeLibrary + "\\Interfaces\\_Halvex\\" + QString::number(i);
        properties << ClassesValue(registry, key) + ": " +
                          ClassesValue(registry, key, "Description");
    }
    EXPECT_EQ(
        properties,
        (QStringList{
            "ActiveColor: Returns/sets the text color shown when the hyperlink is being clicked.",
            "AutoSize: Determines whether a control is automatically resized to display its "
            "entire contents.",
            "BackColor: ",
            "InactiveColor: Returns/set the text color shown when the hyperlink is disabled.",
            "Enabled: Returns/sets a value that determines whether an object can respond to "
            "user-generated events.",
            "LinkPath: Returns/set the Internet page/email address shown when clicked.",
            "LinkText: Returns/sets the text displayed on the hyperlink.",
            "NormalColor: Returns/sets the text color shown by default."}));

    // No explicit load: QLibrary::resolve loads the file when needed.
    QLibrary library(HALVEX_LIBRARY);
    const auto unregisterServer =
        reinterpret_cast<DllUnregisterServerFunction>(library.resolve("DllUnregisterServer"));
    ASSERT_TRUE(unregisterServer);
    // Zero means success.
    EXPECT_EQ(unregisterServer(), 0);
    EXPECT_TRUE(host.classOf(QStringLiteral("prjHalvex.Halvex")).isNull());
    EXPECT_EQ(host.libraryOf(kHalvexClassId), QString());
    EXPECT_FALSE(registry.openKey(RegistryRoot::ClassesRoot, typeLibrary, RegistryAccess::Read));
}

// DllCanUnloadNow answers 0 only while no factory, control or server lock is alive, and 1
// otherwise.
TEST_F(HalvexTest, CanUnloadOnceNoObjectIsAlive)
{
    QLibrary library(HALVEX_LIBRARY);
    ASSERT_TRUE(library.load());
    const auto canUnloadNow =
        reinterpret_cast<DllCanUnloadNowFunction>(library.resolve("DllCanUnloadNow"));
    const auto getClassObject =
        reinterpret_cast<DllGetClassObjectFunction>(library.resolve("DllGetClassObject"));
    ASSERT_TRUE(canUnloadNow && getClassObject);
    EXPECT_EQ(canUnloadNow(), 0);

    void *found = nullptr;
    const QUuid factoryId = ClassFactory::Id;
    ASSERT_EQ(getClassObject(&kHalvexClassId, &factoryId, &found), 0);
    auto factory = ComponentPtr<ClassFactory>::adopt(static_cast<ClassFactory *>(found));
    EXPECT_EQ(canUnloadNow(), 1);

    void *made = nullptr;
    ASSERT_EQ(factory->createInstance(nullptr, HalvexControl::Id, &made), ComponentResult::Ok);
    auto control = ComponentPtr<HalvexControl>::adopt(static_cast<HalvexControl *>(made));
    factory.reset();
    EXPECT_EQ(canUnloadNow(), 1);
    // A copy holds a second reference, so the answer stays 1 until the last one goes.
    auto second = control;
    control.reset();
    EXPECT_EQ(canUnloadNow(), 1);
    second.reset();
    EXPECT_EQ(canUnloadNow(), 0);

    // A lock keeps it loaded with no object alive.
    ASSERT_EQ(getClassObject(&kMainPageClassId, &factoryId, &found), 0);
    factory = ComponentPtr<ClassFactory>::adopt(static_cast<ClassFactory *>(found));
    factory->lockServer(true);
    factory.reset();
    EXPECT_EQ(canUnloadNow(), 1);
    // A different factory object of the same class releases the lock, so the lock belongs to the
    // module rather than to the object that took it.
    ASSERT_EQ(getClassObject(&kMainPageClassId, &factoryId, &found), 0);
    factory = ComponentPtr<ClassFactory>::adopt(static_cast<ClassFactory *>(found));
    factory->lockServer(false);
    factory.reset();
    EXPECT_EQ(canUnloadNow(), 0);
}

// DllGetClassObject returns ClassNotAvailable for an unknown class, NoInterface for an interface
// other than ClassFactory::Id and InvalidArgument with no out pointer; the factory returns
// NoAggregation when given an outer object and NoInterface for an interface it lacks.
TEST_F(HalvexTest, FactoriesRefuseWhatTheyDoNotHave)
{
    QLibrary library(HALVEX_LIBRARY);
    const auto getClassObject =
        reinterpret_cast<DllGetClassObjectFunction>(library.resolve("DllGetClassObject"));
    ASSERT_TRUE(getClassObject);
    // Preset to a non-null value, so the later check shows a refusal wrote nullptr into it.
    void *found = reinterpret_cast<void *>(1);
    const QUuid other = QUuid::createUuid();
    const QUuid factoryId = ClassFactory::Id;
    EXPECT_EQ(ComponentResult(getClassObject(&other, &factoryId, &found)),
              ComponentResult::ClassNotAvailable);
    EXPECT_EQ(ComponentResult(getClassObject(&kHalvexClassId, &other, &found)),
              ComponentResult::NoInterface);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(ComponentResult(getClassObject(&kHalvexClassId, &factoryId, nullptr)),
              ComponentResult::InvalidArgument);

    ASSERT_EQ(getClassObject(&kHalvexClassId, &factoryId, &found), 0);
    auto factory = ComponentPtr<ClassFactory>::adopt(static_cast<ClassFactory *>(found));
    void *made = nullptr;
    // Passing the factory itself as the outer object asks for aggregation.
    EXPECT_EQ(factory->createInstance(factory.get(), HalvexControl::Id, &made),
              ComponentResult::NoAggregation);
    EXPECT_EQ(factory->createInstance(nullptr, PropertyPage::Id, &made),
              ComponentResult::NoInterface);
    // Checked after the second refusal only.
    EXPECT_EQ(made, nullptr);
}

// The library exports the four entry points and nothing else.
TEST(HalvexLibrary, ExportsExactlyTheFourEntryPoints)
{
    QProcess nm;
    // Only defined dynamic symbols are listed; in POSIX format the first space-separated field of
    // each line is the name.
    nm.start(QStringLiteral("nm"), {"-D", "--defined-only", "--format=posix", HALVEX_LIBRARY});
    ASSERT_TRUE(nm.waitForFinished(30000));
    QStringList symbols;
    for (const QString &line :
         QString::fromUtf8(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        symbols << line.section(' ', 0, 0);
    // Sorted so the comparison does not depend on nm's output order.
    symbols.sort();
    EXPECT_EQ(symbols, (QStringList{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                    "DllUnregisterServer"}));
}

// Version 1.00 and "Halvex 1.0" ride in an ELF note of the library file.
TEST(HalvexLibrary, CarriesItsVersionInAnElfNote)
{
    QFile file(HALVEX_LIBRARY);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray image = file.readAll();
    // Read as a 64-bit ELF file: section headers sit at e_shoff and their names in the string
    // section at index e_shstrndx.
    const auto *header = reinterpret_cast<const Elf64_Ehdr *>(image.constData());
    ASSERT_EQ(QByteArray(image.constData(), 4), QByteArray(ELFMAG));
    const auto *sections =
        reinterpret_cast<const Elf64_Shdr *>(image.constData() + header->e_shoff);
    const char *names = image.constData() + sections[header->e_shstrndx].sh_offset;
    QByteArray description;
    for (int i = 0; i < header->e_shnum; ++i) {
        if (QByteArray(names + sections[i].sh_name) != ".note.halvex.version")
            continue;
        ASSERT_EQ(sections[i].sh_type, quint32(SHT_NOTE));
        const auto *note =
            reinterpret_cast<const Elf64_Nhdr *>(image.constData() + sections[i].sh_offset);
        const char *name = reinterpret_cast<const char *>(note + 1);
        EXPECT_EQ(QByteArray(name), "Halvex");
        // The descriptor follows the name padded to a multiple of 4: "Halvex" plus its terminator
        // is 7 bytes, and (7 + 3) & ~3 gives 8.
        description = QByteArray(name + ((note->n_namesz + 3) & ~3u), int(note->n_descsz));
    }
    // The descriptor holds NUL-separated key=value fields; if no section matched, description
    // stays empty and every check below fails.
    const QList<QByteArray> fields = description.split('\0');
    EXPECT_TRUE(fields.contains("FileVersion=1.00"));
    EXPECT_TRUE(fields.contains("ProductVersion=1.00"));
    EXPECT_TRUE(fields.contains("FileDescription=Halvex 1.0"));
    EXPECT_TRUE(fields.contains("OriginalFilename=Halvex"));
}

} // namespace
