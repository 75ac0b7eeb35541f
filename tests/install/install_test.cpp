// The installed tree: `cmake --install` with DESTDIR into a scratch folder, then the installed
// programs run from there, and the desktop finds the icon, the file type and the readme
// where the install put them.
#include "peer_tool.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLibraryInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace
{

struct ProgramRun {
    int exitCode = -1;
    QString out;
};

ProgramRun RunProgram(const QString &program, const QStringList &args,
                      const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(1000);
        return {-1, u"timed out: "_s + QString::fromLocal8Bit(p.readAll())};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAll())};
}

class InstalledTree : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        s_dest = std::make_unique<QTemporaryDir>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"DESTDIR"_s, s_dest->path());
        s_install = RunProgram(
            QStandardPaths::findExecutable(u"cmake"_s),
            {u"--install"_s, QStringLiteral(XIMORA_BINARY_DIR), u"--prefix"_s, u"/usr"_s}, env);
    }
    static void TearDownTestSuite() { s_dest.reset(); }
    void SetUp() override { ASSERT_EQ(s_install.exitCode, 0) << s_install.out.toStdString(); }

    static QString installed(const QString &path) { return s_dest->path() + u"/usr/"_s + path; }
    static QString fileText(const QString &path)
    {
        QFile file(installed(path));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    static inline std::unique_ptr<QTemporaryDir> s_dest;
    static inline ProgramRun s_install;
};

TEST_F(InstalledTree, ProgramsAnswerHelpAndVersion)
{
    for (const QString &program : {u"obri"_s, u"rcxsim"_s, u"ximora2"_s}) {
        const QString path = installed(u"bin/"_s + program);
        ProgramRun run = RunProgram(path, {u"--version"_s});
        EXPECT_EQ(run.exitCode, 0) << program.toStdString();
        EXPECT_EQ(run.out, program + u" 2.0\n"_s);
        run = RunProgram(path, {u"--help"_s});
        EXPECT_EQ(run.exitCode, 0) << program.toStdString();
        EXPECT_TRUE(run.out.startsWith(u"usage: "_s + program)) << run.out.toStdString();
    }
}

// Watches one file for being opened and read to its end (closed without a write).
class ReadWatch
{
  public:
    explicit ReadWatch(const QString &path)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          m_watch(inotify_add_watch(m_fd, QFile::encodeName(path).constData(),
                                    IN_OPEN | IN_CLOSE_NOWRITE))
    {
    }
    ~ReadWatch() { close(m_fd); }
    ReadWatch(const ReadWatch &) = delete;
    ReadWatch &operator=(const ReadWatch &) = delete;

    bool valid() const { return m_fd >= 0 && m_watch >= 0; }
    // Waits up to `timeoutMs` for the file to be opened and closed again.
    bool waitForRead(int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        bool opened = false;
        while (!deadline.hasExpired()) {
            pollfd fd{m_fd, POLLIN, 0};
            if (poll(&fd, 1, int(deadline.remainingTime())) <= 0)
                continue;
            alignas(inotify_event) char buffer[4096];
            const ssize_t n = read(m_fd, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                opened = opened || (event->mask & IN_OPEN);
                if (opened && (event->mask & IN_CLOSE_NOWRITE))
                    return true;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return false;
    }

  private:
    int m_fd;
    int m_watch;
};

// The installed window starts offscreen with a program file, opens and reads it, and keeps
// running: Qt's plugins and everything it loads at start are found from the installed place.
TEST_F(InstalledTree, TheWindowStartsWithAFile)
{
    // A scratch home for the window, so the run neither reads nor changes the user's own settings
    // and cache.
    QTemporaryDir home;
    QDir(home.path()).mkpath(u"config/Ximora"_s);
    QFile ini(home.filePath(u"config/Ximora/Ximora.ini"_s));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The settings file goes where XDG_CONFIG_HOME, set below, points the program.
    ini.write("[Settings]\nComPort=4\nAutoInitialize=False\n");
    ini.close();
    const QString program = home.filePath(u"arm-dance.obx"_s);
    ASSERT_TRUE(QFile::copy(QStringLiteral(XIMORA_SOURCE_DIR "/examples/arm-dance.obx"), program));
    // The watch is set before the window starts, so an early open of the file cannot be missed.
    ReadWatch watch(program);
    ASSERT_TRUE(watch.valid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform needs no display, so the test also runs on machines without one.
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"HOME"_s, home.path());
    env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
    env.insert(u"XDG_CACHE_HOME"_s, home.filePath(u"cache"_s));
    QProcess window;
    window.setProcessEnvironment(env);
    window.setProcessChannelMode(QProcess::MergedChannels);
    window.start(installed(u"bin/ximora2"_s), {program});
    ASSERT_TRUE(window.waitForStarted(10000));
    // Reading the file proves that the installed program got far enough to open its command-line
    // argument.
    EXPECT_TRUE(watch.waitForRead(60000)) << "the window never read " << program.toStdString();
    // The window must still be running two seconds after the read; waitForFinished returning true
    // would mean it had exited, and its output is then shown.
    EXPECT_FALSE(window.waitForFinished(2000)) << window.readAll().toStdString();
    // The window never ends by itself, so it is killed and reaped before the temporary folders go
    // away.
    window.kill();
    window.waitForFinished(5000);
}

TEST_F(InstalledTree, TheDesktopFindsTheIconAndTheFileType)
{
    const QString entry = fileText(u"share/applications/org.ximora.Ximora2.desktop"_s);
    // Each desktop-entry key is matched with a newline on both sides, so it must be a line of its
    // own with exactly this value.
    ASSERT_TRUE(entry.contains(u"\nIcon=ximora2\n"_s)) << entry.toStdString();
    ASSERT_TRUE(entry.contains(u"\nMimeType=application/x-ximora2-program;\n"_s));
    ASSERT_TRUE(entry.contains(u"\nExec=ximora2 %f\n"_s));

    // The theme's index comes with the desktop (hicolor-icon-theme); the icon from the tree.
    if (!QFile::exists(u"/usr/share/icons/hicolor/index.theme"_s))
        SKIP_WITHOUT_PEER("the hicolor theme (package hicolor-icon-theme)");
    // The installed tree is searched first for the icon, and the system folder supplies hicolor's
    // index.theme, which the tree does not install.
    QIcon::setThemeSearchPaths({installed(u"share/icons"_s), u"/usr/share/icons"_s});
    QIcon::setThemeName(u"hicolor"_s);
    const QIcon icon = QIcon::fromTheme(u"ximora2"_s);
    ASSERT_FALSE(icon.isNull());
    EXPECT_FALSE(icon.pixmap(48).isNull());
    // At least eight sizes must be found, not just one pixmap.
    EXPECT_GE(icon.availableSizes().size(), 8);

    // The file type: by the .obx name, and by the first line of a file without one.
    const QString mime = installed(u"share/mime"_s);
    const QString update = QStandardPaths::findExecutable(u"update-mime-database"_s);
    if (update.isEmpty())
        SKIP_WITHOUT_PEER("update-mime-database (package shared-mime-info)");
    // Builds the MIME cache inside the installed share/mime, which QMimeDatabase reads instead of
    // the source XML.
    ASSERT_EQ(RunProgram(update, {mime}).exitCode, 0);
    // The installed share folder is searched before /usr/share. The variable stays set in this
    // process for the rest of the run.
    qputenv("XDG_DATA_DIRS", installed(u"share"_s).toUtf8() + ":/usr/share");
    QMimeDatabase types;
    const QString program = QStringLiteral(XIMORA_SOURCE_DIR "/examples/arm-dance.obx");
    EXPECT_EQ(types.mimeTypeForFile(program).name(), u"application/x-ximora2-program"_s);
    QFile source(program);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // The same result must come from the content alone, with no file name to go by.
    EXPECT_EQ(types.mimeTypeForData(source.readAll()).name(), u"application/x-ximora2-program"_s);
    // By the first line alone, whichever line ends the file was saved with.
    const struct {
        QByteArray start;
        bool program;
    } firstLines[] = {
        {"[Task1]\r\n[TaskName:Main]\r\n", true},
        {"[Task1]\n[TaskName:Main]\n", true},
        {"[Task10]\n", false},
        {"[Task1] notes\n", false},
    };
    for (const auto &line : firstLines) {
        EXPECT_EQ(types.mimeTypeForData(line.start).name() == u"application/x-ximora2-program"_s,
                  line.program)
            << line.start.toStdString();
    }
    // Inheriting text/plain lets plain text tools be offered for these files.
    EXPECT_TRUE(
        types.mimeTypeForName(u"application/x-ximora2-program"_s).inherits(u"text/plain"_s));
}

TEST_F(InstalledTree, DesktopEntryAndMetadataPassTheValidators)
{
    // Each validator is run on its installed file; a missing tool is passed to SKIP_WITHOUT_PEER
    // along with the package that provides it.
    const struct {
        const char *tool, *package;
        QStringList args;
    } checks[] = {
        {"desktop-file-validate",
         "desktop-file-utils",
         {installed(u"share/applications/org.ximora.Ximora2.desktop"_s)}},
        {"appstreamcli",
         "appstream",
         {u"validate"_s, u"--no-net"_s,
          installed(u"share/metainfo/org.ximora.Ximora2.metainfo.xml"_s)}},
    };
    for (const auto &check : checks) {
        const QString tool = QStandardPaths::findExecutable(QString::fromLatin1(check.tool));
        if (tool.isEmpty())
            SKIP_WITHOUT_PEER(check.tool << " (package " << check.package << ")");
        const ProgramRun run = RunProgram(tool, check.args);
        EXPECT_EQ(run.exitCode, 0) << check.tool << ": " << run.out.toStdString();
    }
}

// The About box looks for the readme in the program's folder, then in ../share/ximora2.
TEST_F(InstalledTree, TheReadmeIsWhereTheAboutBoxLooks)
{
    // A source tree without a readme installs none, so there is nothing to check.
    if (!QFile::exists(QStringLiteral(XIMORA_SOURCE_DIR "/data/readme.txt")))
        GTEST_SKIP() << "no readme in this tree";
    // Written as bin/../share so the path is the second place the About box tries, taken from the
    // installed program's folder.
    const QString beside = installed(u"bin/../share/ximora2/readme.txt"_s);
    QFile readme(beside);
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly)) << beside.toStdString();
    EXPECT_GT(readme.size(), 0);
}

// Qt Designer finds the plugin in its own plugin folder (the one Qt reports, the installed
// tree standing in for /usr), lists Halvex and places a real one, made by the installed
// library for a user who never started ximora2; a control left alive past the application's
// end does no harm at exit, also under valgrind's eyes.
TEST_F(InstalledTree, QtDesignerListsAndPlacesHalvex)
{
    // Qt's own plugin folder must lie under /usr; only then can it be mirrored into the install
    // tree below.
    const QString qtPlugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
    ASSERT_TRUE(qtPlugins.startsWith(u"/usr/"_s)) << qtPlugins.toStdString();
    // mid(5) drops the leading "/usr/", so a path like "/usr/lib/qt6/plugins" maps to
    // "<dest>/usr/lib/qt6/plugins".
    const QString plugins = installed(qtPlugins.mid(5));
    const QString plugin = plugins + u"/designer/libhalvexdesigner.so"_s;
    ASSERT_TRUE(QFile::exists(plugin)) << plugin.toStdString();

    const QString valgrind = QStandardPaths::findExecutable(u"valgrind"_s);
    // The probe runs plain and under valgrind. --error-exitcode=99 turns any reported error into a
    // non-zero exit, which the exit-code check catches; -q keeps valgrind's own output to the
    // errors.
    const struct {
        const char *name;
        QString program;
        QStringList args;
    } runs[] = {
        {"plain", QStringLiteral(DESIGNER_PROBE), {u"--outlive"_s}},
        {"under valgrind",
         valgrind,
         {u"-q"_s, u"--error-exitcode=99"_s, u"--undef-value-errors=no"_s,
          QStringLiteral(DESIGNER_PROBE), u"--outlive"_s}},
    };
    for (const auto &run : runs) {
        SCOPED_TRACE(run.name);
        // The valgrind run comes second in the table, so the plain run's checks are already made
        // when a missing valgrind reaches this skip.
        if (run.program.isEmpty())
            SKIP_WITHOUT_PEER("valgrind (package valgrind)");
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        // Points Qt's plugin search at the installed plugins, so the designer plugin is loaded
        // from the tree.
        env.insert(u"QT_PLUGIN_PATH"_s, plugins);
        env.insert(u"HOME"_s, home.path());
        env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        const ProgramRun probe = RunProgram(run.program, run.args, env);
        EXPECT_EQ(probe.exitCode, 0) << probe.out.toStdString();
        // The probe's output must name the plugin file from the tree, not one found elsewhere.
        EXPECT_TRUE(probe.out.contains(u"Halvex from "_s + plugin)) << probe.out.toStdString();
        EXPECT_TRUE(probe.out.contains(u"placed Halvex"_s)) << probe.out.toStdString();
    }
}

TEST_F(InstalledTree, ManualPagesPassTheLint)
{
    // Uses mandoc -Tlint with -Wwarning, which prints any finding, so the output must be empty as
    // well as the exit code zero.
    const QString mandoc = QStandardPaths::findExecutable(u"mandoc"_s);
    if (mandoc.isEmpty())
        SKIP_WITHOUT_PEER("mandoc (package mandoc)");
    for (const QString &page : {u"ximora2"_s, u"obri"_s, u"rcxsim"_s}) {
        const QString path = installed(u"share/man/man1/"_s + page + u".1.gz"_s);
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
        const ProgramRun run = RunProgram(mandoc, {u"-Tlint"_s, u"-Wwarning"_s, path});
        EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
        EXPECT_EQ(run.out, QString()) << page.toStdString();
    }
}

// Every command obri's usage names is offered by the completion and described in the manual.
TEST_F(InstalledTree, ObriCommandsAreCompletedAndDocumented)
{
    const ProgramRun usage = RunProgram(installed(u"bin/obri"_s), {u"--help"_s});
    ASSERT_EQ(usage.exitCode, 0);
    QStringList commands;
    // Takes the word after "obri" on the usage line and on indented lines, then splits "|"
    // alternatives; for example "  obri a|b" gives a and b.
    static const QRegularExpression line(u"^(?:usage:)? +obri ([a-z|]+)"_s,
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(usage.out); it.hasNext();)
        commands += it.next().captured(1).split(u'|');
    // At least eight commands shows the pattern really matched the usage text.
    ASSERT_GE(commands.size(), 8) << usage.out.toStdString();

    const QString completion = fileText(u"share/bash-completion/completions/obri"_s);
    // The completion script's command list is the quoted value of `local commands`, split on
    // single spaces.
    static const QRegularExpression offered(u"local commands=\"([^\"]*)\""_s);
    const QStringList completed = offered.match(completion).captured(1).split(u' ');
    // The manual is read from the source tree's uncompressed page rather than the installed .gz.
    QFile page(QStringLiteral(XIMORA_SOURCE_DIR "/packaging/man/obri.1"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString manual = QString::fromUtf8(page.readAll());
    for (const QString &command : std::as_const(commands)) {
        EXPECT_TRUE(completed.contains(command)) << command.toStdString();
        // The command must appear as a whole word on the .B or .BR line that follows a .TP, either
        // first or after other words.
        const QRegularExpression described(u"\\.TP\n\\.BR? (?:[^\n]* )?"_s + command + u"\\b"_s);
        EXPECT_TRUE(manual.contains(described)) << command.toStdString();
    }
}

} // namespace
