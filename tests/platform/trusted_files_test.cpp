#include "platform/program_launcher.h"
#include "platform/trusted_files.h"

#include "qt_printers.h"
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace
{

constexpr uint kRoot = 0;
constexpr uint kUser = 1000;  // the user the checks run for
constexpr uint kOther = 1001; // another user of the machine

// A file system told as a table, so the cases come out alike as root and as a normal user.
class TableFacts : public FileFacts
{
  public:
    QHash<QString, PathStatus> paths;
    QHash<QString, QString> links; // link -> the path it resolves to

    std::optional<PathStatus> status(const QString &path) const override
    {
        const auto found = paths.find(path);
        return found == paths.end() ? std::nullopt : std::optional(*found);
    }
    QString resolved(const QString &path) const override
    {
        const QString target = links.value(path, path);
        return paths.contains(target) ? target : QString();
    }
    uint user() const override { return kUser; }
};

PathStatus Folder(uint owner, uint permissions)
{
    return {owner, S_IFDIR | permissions};
}

PathStatus File(uint owner, uint permissions)
{
    return {owner, S_IFREG | permissions};
}

// The recorded system-information tool and the hyperlink library: who owns the file and the
// folders above it, and who else may write them.
TEST(TrustedFiles, ProgramsMustBeRootsAloneLibrariesRootsOrTheUsers)
{
    const struct {
        const char *name;
        const char *path;
        bool program;               // may be started for every user
        bool library;               // may be loaded by the user
        const char *changed;        // a path of the tree below told otherwise, or none
        PathStatus status = {};     // what it is then
        const char *link = nullptr; // a link to `changed`, or none
    } cases[] = {
        {"root's, in root's folders", "/usr/bin/tool", true, true, nullptr},
        {"the user's own", "/usr/bin/tool", false, true, "/usr/bin/tool", File(kUser, 0755)},
        {"another user's", "/usr/bin/tool", false, false, "/usr/bin/tool", File(kOther, 0755)},
        {"group may write it", "/usr/bin/tool", false, false, "/usr/bin/tool", File(kRoot, 0775)},
        {"others may write it", "/usr/bin/tool", false, false, "/usr/bin/tool", File(kRoot, 0757)},
        {"its folder is the user's", "/usr/bin/tool", false, true, "/usr/bin", Folder(kUser, 0755)},
        {"its folder is another user's", "/usr/bin/tool", false, false, "/usr/bin",
         Folder(kOther, 0755)},
        {"group may write its folder", "/usr/bin/tool", false, false, "/usr/bin",
         Folder(kRoot, 0775)},
        {"others may write a folder further up", "/usr/bin/tool", false, false, "/usr",
         Folder(kRoot, 0777)},
        {"others may write the top folder", "/usr/bin/tool", false, false, "/",
         Folder(kRoot, 0757)},
        {"root's, in a sticky folder", "/tmp/root-tool", false, true, nullptr},
        {"the user's, in a folder of theirs in a sticky folder", "/tmp/stage/libHalvex.so", false,
         true, nullptr},
        {"in a folder another user made in a sticky folder", "/tmp/stage/libHalvex.so", false,
         false, "/tmp/stage", Folder(kOther, 0755)},
        {"others may write a folder that is not sticky", "/tmp/root-tool", false, false, "/tmp",
         Folder(kRoot, 0777)},
        {"a link to root's file", "/home/admin/bin/tool", true, true, "/usr/bin/tool",
         File(kRoot, 0755), "/home/admin/bin/tool"},
        {"a link in root's folder to the admin's file", "/usr/bin/x-tool", false, false,
         "/home/admin/bin/tool", File(kOther, 0755), "/usr/bin/x-tool"},
        {"a folder", "/usr/bin", false, false, nullptr},
        {"missing", "/usr/bin/gone", false, false, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TableFacts facts;
        facts.paths = {
            {"/", Folder(kRoot, 0755)},
            {"/usr", Folder(kRoot, 0755)},
            {"/usr/bin", Folder(kRoot, 0755)},
            {"/usr/bin/tool", File(kRoot, 0755)},
            {"/tmp", Folder(kRoot, 01777)},
            {"/tmp/root-tool", File(kRoot, 0755)},
            {"/tmp/stage", Folder(kUser, 0755)},
            {"/tmp/stage/libHalvex.so", File(kUser, 0644)},
            {"/home", Folder(kRoot, 0755)},
            {"/home/admin", Folder(kOther, 0755)},
            {"/home/admin/bin", Folder(kOther, 0755)},
        };
        if (c.changed)
            facts.paths.insert(QString::fromLatin1(c.changed), c.status);
        if (c.link)
            facts.links.insert(QString::fromLatin1(c.link), QString::fromLatin1(c.changed));
        const QString path = QString::fromLatin1(c.path);
        EXPECT_EQ(SystemProgramProblem(path, facts).isEmpty(), c.program)
            << SystemProgramProblem(path, facts).toStdString();
        EXPECT_EQ(LibraryProblem(path, facts).isEmpty(), c.library)
            << LibraryProblem(path, facts).toStdString();
    }
}

// The real file system: the system's shell is root's; a program in a scratch folder is not
// (the user's own, or root's in a folder under /tmp, which others may write).
TEST(TrustedFiles, LauncherStartsForEveryUserOnlyRootsOwnPrograms)
{
    const ProgramLauncher launcher;
    const QString shell = launcher.systemProgram(QStringLiteral("sh"));
    EXPECT_FALSE(shell.isEmpty());
    EXPECT_EQ(shell, QFileInfo(launcher.findProgram(QStringLiteral("sh"))).canonicalFilePath());

    QTemporaryDir scratch;
    const QString tool = scratch.filePath(QStringLiteral("tool"));
    QFile file(tool);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    file.close();
    EXPECT_EQ(launcher.findProgram(tool), tool);
    EXPECT_EQ(launcher.systemProgram(tool), QString());
    EXPECT_EQ(launcher.firstSystemProgram({tool, QStringLiteral("sh")}), shell);
}

} // namespace
