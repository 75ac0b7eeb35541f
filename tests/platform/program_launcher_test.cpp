/*
 * Tests ProgramLauncher. start runs a program with its arguments handed over directly, with no
 * shell in between. startWatched calls back when a run fails, whether the program cannot start,
 * exits non-zero or is killed. findProgram resolves only files that can be executed, and findFirst
 * takes the first candidate that resolves. SplitCommandLine breaks a command line into program and
 * arguments, honouring double quotes and keeping a whole program path that contains spaces.
 */
#include "platform/program_launcher.h"

#include "qt_printers.h"
#include <QDir>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace
{

// No shell sees the argument: spaces, quotes, ; and $() reach the program as they are.
TEST(ProgramLauncher, PassesEachArgumentAsItStands)
{
    QTemporaryDir dir;
    // The folder name holds quotes, a semicolon, $() and backticks. A shell reading it would run
    // touch on x or y, or split the path into pieces.
    const QString folder = dir.filePath(QStringLiteral("it's a \"folder\"; $(touch x) `y`"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = folder + QStringLiteral("/read me.txt");
    ProgramLauncher launcher;
    const QString touch = launcher.findProgram(QStringLiteral("touch"));
    ASSERT_FALSE(touch.isEmpty());
    // start returns before the child has run, so the test polls for the file for up to ten
    // seconds, 20 ms at a time.
    ASSERT_TRUE(launcher.start(touch, {target}));
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(target) && waited.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_TRUE(QFileInfo::exists(target));
    // The target lies inside the odd folder, so any file at the top of the scratch folder would
    // mean part of the name was run or split.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
    // start reports false when the path names no program.
    EXPECT_FALSE(launcher.start(dir.filePath(QStringLiteral("no such program")), {}));
}

// A watched start tells a failure, also one that comes only with the exit status.
TEST(ProgramLauncher, WatchedStartTellsFailureByTheExitStatus)
{
    ProgramLauncher launcher;
    const struct {
        QString program;
        QStringList arguments;
        bool fails;
    } cases[] = {
        {launcher.findProgram(QStringLiteral("true")), {}, false},
        {launcher.findProgram(QStringLiteral("false")), {}, true},
        {launcher.findProgram(QStringLiteral("sh")), {"-c", "kill -9 $$"}, true},
        {QStringLiteral("/no/such/opener"), {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        ASSERT_FALSE(c.program.isEmpty());
        int failures = 0;
        // The callback counts failures; a case passes with exactly one call for a failing run and
        // none for a run that succeeds.
        launcher.startWatched(c.program, c.arguments, [&failures] { ++failures; });
        // Done once the watch has let its process go.
        EXPECT_TRUE(QTest::qWaitFor(
            [] { return QCoreApplication::instance()->findChildren<QProcess *>().isEmpty(); },
            10000));
        EXPECT_EQ(failures, c.fails ? 1 : 0);
    }
}

TEST(ProgramLauncher, FindsOnlyExecutableFiles)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain"));
    const QString tool = dir.filePath(QStringLiteral("my tool"));
    for (const QString &path : {plain, tool}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Only "my tool" gets the owner's execute bit; "plain" stays a file that cannot be run.
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ProgramLauncher launcher;
    EXPECT_EQ(launcher.findProgram(tool), tool);
    EXPECT_EQ(launcher.findProgram(plain), QString());
    // A folder path and an empty name resolve to nothing.
    EXPECT_EQ(launcher.findProgram(dir.path() + "/"), QString());
    EXPECT_EQ(launcher.findProgram(QString()), QString());
    EXPECT_EQ(launcher.findFirst({"no-such-program-here", tool}), tool);

    const struct {
        QString line;
        // A line that is a whole program path stays one part despite its space. Outer spaces are
        // trimmed, double quotes group words, and an empty line gives no parts.
        QStringList parts;
    } lines[] = {
        {tool, {tool}}, // a path with a space that names a program whole
        {"  " + tool + " ", {tool}},
        {"info --all \"a b\"", {"info", "--all", "a b"}},
        {"\"" + tool + "\" -x", {tool, "-x"}},
        {"", {}},
    };
    for (const auto &line : lines)
        EXPECT_EQ(SplitCommandLine(line.line, launcher), line.parts) << line.line.toStdString();
}

} // namespace
