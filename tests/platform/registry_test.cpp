/*
 * Tests Registry, which keeps registry-style keys and typed values per root and gives the file of
 * each root through fileOf. Key paths and value names match without regard to letter case, while a
 * value keeps the spelling it was first written with. A missing or damaged file reads as empty and
 * is copied aside to a ".damaged" file. A root turns read-only through setReadOnly or through
 * folder permissions, and then refuses writes while reads go on. The fixture gives each test fresh
 * user and machine folders.
 */
#include "platform/registry.h"

#include "qt_printers.h"
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace
{

class RegistryTest : public ::testing::Test
{
  protected:
    QString userFolder() const { return scratch.filePath(QStringLiteral("user")); }
    QString machineFolder() const { return scratch.filePath(QStringLiteral("machine")); }

    // scratch is declared before registry, so it exists when registry's initializer calls
    // userFolder() and machineFolder().
    QTemporaryDir scratch;
    Registry registry{userFolder(), machineFolder()};
};

TEST_F(RegistryTest, KeepsStringsNumbersAndBytesInFilesWhateverTheCase)
{
    // Creating a deep key also makes its parents, which is why SOFTWARE opens further down.
    const std::optional<RegistryKey> key =
        registry.createKey(RegistryRoot::LocalMachine, QStringLiteral("SOFTWARE\\Tools\\Info"));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->setString(QStringLiteral("PATH"), QStringLiteral("/usr/bin/a b")),
              RegistryStatus::Ok);
    // 261 is 0x105 and is stored little-endian as 05 01 00 00.
    EXPECT_EQ(key->setDword(QStringLiteral("Count"), 261), RegistryStatus::Ok);
    EXPECT_EQ(key->setValue(QStringLiteral("Raw"), {REG_BINARY, QByteArray("\x01\x00\xff", 3)}),
              RegistryStatus::Ok);

    // A second Registry over the same folders sees the values, so they reached the files.
    const Registry again(userFolder(), machineFolder());
    const std::optional<RegistryKey> read = again.openKey(
        RegistryRoot::LocalMachine, QStringLiteral("software\\TOOLS\\info"), RegistryAccess::Read);
    ASSERT_TRUE(read);
    RegistryValue value;
    ASSERT_EQ(read->queryValue(QStringLiteral("path"), value), RegistryStatus::Ok);
    EXPECT_EQ(value.type, REG_SZ);
    // Twelve characters and a terminating NUL make the 13 bytes.
    EXPECT_EQ(value.data, QByteArray("/usr/bin/a b", 13)); // with its NUL
    ASSERT_EQ(read->queryValue(QStringLiteral("COUNT"), value), RegistryStatus::Ok);
    EXPECT_EQ(value.type, REG_DWORD);
    EXPECT_EQ(value.data, QByteArray("\x05\x01\x00\x00", 4));
    ASSERT_EQ(read->queryValue(QStringLiteral("Raw"), value), RegistryStatus::Ok);
    EXPECT_EQ(value.data, QByteArray("\x01\x00\xff", 3));
    // A size limit of 2, below the 3 stored bytes, gives MoreData.
    EXPECT_EQ(read->queryValue(QStringLiteral("Raw"), value, 2), RegistryStatus::MoreData);
    EXPECT_EQ(read->queryValue(QStringLiteral("Missing"), value), RegistryStatus::NotFound);

    // Parent keys exist; other roots do not see these keys.
    EXPECT_TRUE(again.openKey(RegistryRoot::LocalMachine, QStringLiteral("SOFTWARE"),
                              RegistryAccess::Read));
    // CurrentUser has its own store, so the LocalMachine keys are not visible under it.
    EXPECT_FALSE(
        again.openKey(RegistryRoot::CurrentUser, QStringLiteral("SOFTWARE"), RegistryAccess::Read));
}

TEST_F(RegistryTest, MissingTruncatedOrGarbageFileReadsAsEmptyAndIsKeptAside)
{
    // Each of these reads as empty: an empty file, non-JSON bytes, JSON cut off mid-value, a
    // different format tag and a top-level array.
    const QByteArray files[] = {
        "",
        "garbage \x01\x02\xff",
        R"({"format":"ximora2-registry 1","keys":{"A":{"v":{"type":1,"te)",
        R"({"format":"something else","keys":{"A":{}}})",
        R"([1, 2, 3])",
    };
    for (const QByteArray &content : files) {
        SCOPED_TRACE(content.toStdString());
        QTemporaryDir dir;
        const Registry damaged(dir.filePath("user"), dir.filePath("machine"));
        // The damaged content is written by hand where fileOf says the LocalMachine file lies.
        QDir().mkpath(dir.filePath("machine"));
        QFile file(damaged.fileOf(RegistryRoot::LocalMachine));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();

        RegistryStatus status = RegistryStatus::Ok;
        EXPECT_FALSE(
            damaged.openKey(RegistryRoot::LocalMachine, "A", RegistryAccess::Read, &status));
        EXPECT_EQ(status, RegistryStatus::NotFound);
        // After a damaged read, writing a new key works and reads back.
        const std::optional<RegistryKey> key = damaged.createKey(RegistryRoot::LocalMachine, "B");
        ASSERT_TRUE(key);
        EXPECT_EQ(key->setString("v", "w"), RegistryStatus::Ok);
        EXPECT_EQ(damaged.openKey(RegistryRoot::LocalMachine, "B", RegistryAccess::Read)
                      ->stringValue("v"),
                  "w");
        // An empty file has nothing worth keeping, so only the other contents are checked for
        // their ".damaged" copy.
        if (!content.isEmpty()) {
            QFile kept(file.fileName() + ".damaged");
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), content);
        }
    }
    // A value of a bad shape is skipped; the rest of the file stands.
    QTemporaryDir dir;
    const Registry mixed(dir.filePath("user"), dir.filePath("machine"));
    QDir().mkpath(dir.filePath("machine"));
    QFile file(mixed.fileOf(RegistryRoot::LocalMachine));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A negative DWORD and a hex string of odd length are dropped one by one; the valid value in
    // the same key still reads.
    file.write(R"({"format":"ximora2-registry 1","keys":{"K":{"bad":{"type":4,"dword":-3},
               "odd":{"type":1,"hex":"4"},"good":{"type":1,"text":"ok"}}}})");
    file.close();
    const std::optional<RegistryKey> key =
        mixed.openKey(RegistryRoot::LocalMachine, "K", RegistryAccess::Read);
    ASSERT_TRUE(key);
    RegistryValue value;
    EXPECT_EQ(key->queryValue("bad", value), RegistryStatus::NotFound);
    EXPECT_EQ(key->queryValue("odd", value), RegistryStatus::NotFound);
    EXPECT_EQ(key->stringValue("good"), "ok");
}

// A root the user may not write refuses every open that asks for write access, reads stay.
TEST_F(RegistryTest, WriteAccessIsRefusedWhereTheUserCannotWrite)
{
    // The value is written before the root turns read-only, so there is something left to read.
    registry.createKey(RegistryRoot::LocalMachine, "SOFTWARE\\K")->setString("v", "x");
    registry.setReadOnly(RegistryRoot::LocalMachine, true);
    // Each mask asks for some kind of write access, and each open fails with AccessDenied.
    const quint32 masks[] = {0x2003F, RegistryAccess::Write, RegistryAccess::SetValue,
                             RegistryAccess::CreateSubKey, RegistryAccess::CreateLink};
    for (const quint32 mask : masks) {
        RegistryStatus status = RegistryStatus::Ok;
        EXPECT_FALSE(registry.openKey(RegistryRoot::LocalMachine, "SOFTWARE\\K", mask, &status))
            << mask;
        EXPECT_EQ(status, RegistryStatus::AccessDenied);
    }
    // createKey and deleteTree are refused too. A read-only open still works, and CurrentUser
    // stays writable.
    EXPECT_FALSE(registry.createKey(RegistryRoot::LocalMachine, "SOFTWARE\\New"));
    EXPECT_EQ(registry.deleteTree(RegistryRoot::LocalMachine, "SOFTWARE"),
              RegistryStatus::AccessDenied);
    EXPECT_EQ(registry.openKey(RegistryRoot::LocalMachine, "SOFTWARE\\K", RegistryAccess::Read)
                  ->stringValue("v"),
              "x");
    EXPECT_TRUE(registry.createKey(RegistryRoot::CurrentUser, "SOFTWARE\\K"));
}

TEST_F(RegistryTest, FilePermissionsDecideWhetherARootIsWritable)
{
    // The superuser may write despite the permission bits, so the test would prove nothing.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write anywhere";
    QDir().mkpath(machineFolder());
    // The machine folder loses its write bit. LocalMachine becomes unwritable, while ClassesRoot
    // stays writable.
    QFile::setPermissions(machineFolder(), QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_FALSE(registry.canWrite(RegistryRoot::LocalMachine));
    // Even an open of the root key itself, with an empty path and the write-including mask, is
    // refused.
    EXPECT_FALSE(registry.openKey(RegistryRoot::LocalMachine, "", 0x2003F));
    EXPECT_TRUE(registry.canWrite(RegistryRoot::ClassesRoot));
    // The write bit is restored so the temporary folder can be removed.
    QFile::setPermissions(machineFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(RegistryTest, DeleteTreeRemovesTheKeyAndWhatIsBelowOnly)
{
    // A\BC shares the text "A\B" as a prefix but is a sibling. Deleting A\B must match whole path
    // parts and leave it alone.
    for (const char *path : {"A\\B\\C", "A\\B", "A\\BC", "A\\D"})
        registry.createKey(RegistryRoot::ClassesRoot, QLatin1String(path));
    EXPECT_EQ(registry.deleteTree(RegistryRoot::ClassesRoot, "a\\b"), RegistryStatus::Ok);
    // Deleting a key that does not exist reports Ok.
    EXPECT_EQ(registry.deleteTree(RegistryRoot::ClassesRoot, "Nothing"), RegistryStatus::Ok);
    for (const auto &[path, present] : {std::pair{"A\\B\\C", false},
                                        {"A\\B", false},
                                        {"A\\BC", true},
                                        {"A\\D", true},
                                        {"A", true}}) {
        EXPECT_EQ(
            registry.openKey(RegistryRoot::ClassesRoot, QLatin1String(path), RegistryAccess::Read)
                .has_value(),
            present)
            << path;
    }
}

// A value rewritten under another letter case is the same value: it takes the new data and
// keeps the spelling it was first written with, in the file too.
TEST_F(RegistryTest, ARewriteInAnotherCaseKeepsTheFirstSpelling)
{
    // Each case first writes InstallDir as a string, then rewrites it under another spelling, and
    // in two cases with another type.
    const struct {
        const char *name;
        std::function<RegistryStatus(const RegistryKey &)> rewrite;
        QJsonObject stored;
    } cases[] = {
        {"string",
         [](const RegistryKey &k) { return k.setString("INSTALLDIR", "/opt/b"); },
         {{"type", 1}, {"text", "/opt/b"}}},
        {"number",
         [](const RegistryKey &k) { return k.setDword("installdir", 7); },
         {{"type", 4}, {"dword", 7}}},
        {"bytes",
         [](const RegistryKey &k) {
             return k.setValue("installDIR", {REG_BINARY, "\x01"});
         },
         {{"type", 3}, {"hex", "01"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty Software tree. This works on the first pass as well,
        // since deleting a missing tree returns Ok.
        ASSERT_EQ(registry.deleteTree(RegistryRoot::CurrentUser, "Software"), RegistryStatus::Ok);
        const std::optional<RegistryKey> key =
            registry.createKey(RegistryRoot::CurrentUser, "Software\\Tools");
        ASSERT_TRUE(key);
        ASSERT_EQ(key->setString("InstallDir", "/opt/a"), RegistryStatus::Ok);
        ASSERT_EQ(c.rewrite(*key), RegistryStatus::Ok);

        QFile file(registry.fileOf(RegistryRoot::CurrentUser));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The file is a JSON object whose "keys" maps each key path to its values. Each value is
        // an object with a type (1, 4 or 3 in these cases) and a text, dword or hex field.
        const QJsonObject values = QJsonDocument::fromJson(file.readAll())
                                       .object()["keys"]
                                       .toObject()["Software\\Tools"]
                                       .toObject();
        // Only the first spelling remains, holding the type and data of the rewrite.
        EXPECT_EQ(values.keys(), QStringList{"InstallDir"});
        EXPECT_EQ(values["InstallDir"].toObject(), c.stored);
    }
}

} // namespace
