/*
 * Tests the About box FrmAbout against an environment whose launcher only records what it would
 * start and whose registry is the fixture's scratch registry. The tests cover the two links made
 * through the Halvex library and their release, the box opening without them when the library is
 * unusable, and finding and opening the readme. They also cover registry reads through
 * GetKeyValue, choosing, recording and starting a system information tool, registering the library
 * beside the program, and keyboard handling. No real process is started: each outcome is read from
 * the launcher's records and from modal boxes answered by ModalAnswer.
 */
#include "halvex_fixture.h"

#include "shell/frm_about.h"
#include "shell/start_registration.h"
#include "widgets/window_metrics.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace
{

// Records what would have been started; finds only the programs it was told about.
class RecordingLauncher : public ProgramLauncher
{
  public:
    // A key missing from the map means the program is not found, and findProgram then returns an
    // empty string.
    QHash<QString, QString> programs; // name or path -> full path
    // Returned by start, so a test can make the editor fail to start.
    bool startSucceeds = true;
    // Each attempt from start and startWatched, in order, as the program followed by its
    // arguments.
    QList<QStringList> started;

    // When set, startWatched calls its failure callback before returning, so the caller's failure
    // handling runs inside the same click.
    bool watchedFails = false;

    bool start(const QString &program, const QStringList &arguments) override
    {
        // Recorded even when the start is reported as failing, so tests can count attempts.
        started << (QStringList{program} + arguments);
        return startSucceeds;
    }
    void startWatched(const QString &program, const QStringList &arguments,
                      std::function<void()> failed) override
    {
        started << (QStringList{program} + arguments);
        if (watchedFails)
            failed();
    }
    QString findProgram(const QString &name) const override { return programs.value(name); }
    // Root's alone, unless another user could have put it in place.
    QSet<QString> foreign;
    // Empty both for an unknown name and for a path listed in foreign; a caller cannot tell the
    // two apart.
    QString systemProgram(const QString &name) const override
    {
        const QString path = findProgram(name);
        return foreign.contains(path) ? QString() : path;
    }
};

// Each test gets its own environment whose launcher is a fresh RecordingLauncher.
class AboutTest : public HalvexTest
{
  protected:
    AboutTest()
    {
        // The environment owns the launcher; the raw pointer stays valid for as long as the
        // fixture holds the environment.
        auto recording = std::make_unique<RecordingLauncher>();
        launcher = recording.get();
        environment.launcher = std::move(recording);
        // The bin folder under scratch does not exist until a test creates it.
        environment.programFolder = scratch.filePath(QStringLiteral("bin"));
    }

    // The environment's registry is the fixture's scratch registry.
    AboutEnvironment environment{registry};
    // Set in the constructor body, which runs after this default has been applied.
    RecordingLauncher *launcher = nullptr;

    // Lists which of the two link widgets the box has, in a fixed order, so one comparison checks
    // both presence and absence.
    QStringList linkNames(const FrmAbout &about) const
    {
        QStringList names;
        for (const char *name : {"Halvex1", "halvexEmail"})
            if (about.findChild<QWidget *>(QLatin1String(name)))
                names << QLatin1String(name);
        return names;
    }
    // An ASSERT failure here returns only from this helper, and the test itself carries on.
    void writeMachineValue(const QString &key, const QString &name, const RegistryValue &value)
    {
        ASSERT_EQ(registry.createKey(RegistryRoot::LocalMachine, key)->setValue(name, value),
                  RegistryStatus::Ok);
    }
    // Creates an empty file that only its owner may read, write and execute, and makes it findable
    // under its own full path, as the system information cases look it up.
    QString makeProgram(const QString &relative)
    {
        const QString path = scratch.filePath(relative);
        // Creates the parent folders first: for "legacy/MSINFO32.EXE" that is the "legacy" folder.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        launcher->programs.insert(path, path);
        return path;
    }
};

// A string value in UTF-8 with a trailing NUL; the "Unterminated" value below is written without
// one.
RegistryValue Text(const QString &text)
{
    return {REG_SZ, text.toUtf8() + '\0'};
}

TEST_F(AboutTest, ShowsBothLinksMadeThroughTheLibraryAndReleasesThemOnClose)
{
    QLibrary library(HALVEX_LIBRARY);
    // Resolved from the same library the links come from, so the test can watch whether the
    // library still has live objects.
    const auto canUnloadNow =
        reinterpret_cast<DllCanUnloadNowFunction>(library.resolve("DllCanUnloadNow"));
    ASSERT_TRUE(canUnloadNow);
    {
        FrmAbout about(environment);
        EXPECT_EQ(about.windowTitle(), "About XIMORA2");
        // The size and link places are given in the units Twips converts and are compared after
        // conversion.
        EXPECT_EQ(about.size(), QSize(Twips(5736), Twips(2964)));
        EXPECT_EQ(linkNames(about), (QStringList{"Halvex1", "halvexEmail"}));
        EXPECT_EQ(about.linksMissingReason(), QString());
        const struct {
            const char *name;
            const char *path;
            const char *text;
            QPoint place;
        } links[] = {
            {"Halvex1", "http://ximora2.example.org/", "ximora2.example.org", {1080, 1320}},
            {"halvexEmail", "mailto:author@ximora2.example.org", "Email the Author", {3000, 1320}},
        };
        for (const auto &link : links) {
            QWidget *widget = about.findChild<QWidget *>(QLatin1String(link.name));
            EXPECT_EQ(widget->property("LinkPath").toString(), link.path);
            EXPECT_EQ(widget->property("LinkText").toString(), link.text);
            EXPECT_EQ(widget->pos(), QPoint(Twips(link.place.x()), Twips(link.place.y())));
            EXPECT_TRUE(widget->property("Enabled").toBool());
            EXPECT_TRUE(widget->property("AutoSize").toBool());
        }
        // The test expects 1 while the box holds the links and 0 once its destructor has run.
        EXPECT_EQ(canUnloadNow(), 1);
    }
    EXPECT_EQ(canUnloadNow(), 0);
}

// Each case breaks the registration in its own way, and the box is opened twice for each case.
TEST_F(AboutTest, WithoutAUsableLibraryTheBoxOpensWithoutLinksAndSaysWhyOnce)
{
    const struct {
        const char *name;
        std::function<void(Registry &)> breakIt;
        const char *reason;
    } cases[] = {
        {"not registered",
         [](Registry &r) { r.deleteTree(RegistryRoot::ClassesRoot, kHalvexProgId); },
         "prjHalvex.Halvex is not registered."},
        {"library file missing",
         [](Registry &r) {
             // Points the class's server entry at a file that does not exist.
             r.createKey(RegistryRoot::ClassesRoot,
                         "CLSID\\" + kHalvexClassId.toString() + "\\InprocServer32")
                 ->setString({}, "/nonexistent/libHalvex.so");
         },
         "/nonexistent/libHalvex.so"},
        {"no entry point",
         [](Registry &r) {
             // NO_ENTRY_LIBRARY is a library that lacks the export named in the expected reason.
             r.createKey(RegistryRoot::ClassesRoot,
                         "CLSID\\" + kHalvexClassId.toString() + "\\InprocServer32")
                 ->setString({}, NO_ENTRY_LIBRARY);
         },
         "has no entry point DllGetClassObject"},
        // Loaded by every About box and form designer of the user: another user's changes
        // would run as this user.
        {"library others may change",
         [this](Registry &r) {
             // A real copy of the library, made writable by other users, so only its permissions
             // make it unusable.
             const QString copy = scratch.filePath("shared/libHalvex.so");
             QDir().mkpath(QFileInfo(copy).absolutePath());
             QFile::copy(HALVEX_LIBRARY, copy);
             QFile::setPermissions(copy, QFile::permissions(copy) | QFile::WriteOther);
             r.createKey(RegistryRoot::ClassesRoot,
                         "CLSID\\" + kHalvexClassId.toString() + "\\InprocServer32")
                 ->setString({}, copy);
         },
         "Other users can change"},
        {"garbage registry",
         [](Registry &r) {
             // Overwrites the root's registry file with bytes that are not a registry; this is
             // expected to read as an unregistered class.
             QFile file(r.fileOf(RegistryRoot::ClassesRoot));
             file.open(QIODevice::WriteOnly);
             file.write("\x7f"
                        "ELF not a registry");
         },
         "prjHalvex.Halvex is not registered."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Registers again before each case, so each break starts from a good registration and
        // cases do not add up.
        RegisterComponentLibrary(HALVEX_LIBRARY);
        c.breakIt(registry);
        // Both openings of a case share this environment and only the first is told, so the memory
        // of having told lives with the environment; a fresh one per case starts that over.
        AboutEnvironment fresh(registry);
        fresh.launcher = std::make_unique<RecordingLauncher>();
        for (int opening = 0; opening < 2; ++opening) {
            FrmAbout about(fresh);
            EXPECT_EQ(linkNames(about), QStringList());
            EXPECT_TRUE(about.linksMissingReason().contains(QLatin1String(c.reason)))
                << about.linksMissingReason().toStdString();
            // Told on the first opening only; OK still closes the box.
            const auto closeByOk = [](QWidget *box) {
                EXPECT_EQ(box->objectName(), "frmAbout");
                box->findChild<QPushButton *>("cmdOK")->click();
            };
            // The handlers answer the modal windows in the order given: the reason's message box
            // first, then the About box itself.
            QList<ModalHandler> answers = {closeByOk};
            if (opening == 0)
                answers.prepend(ClickButton(QMessageBox::Ok));
            ModalAnswer answer(answers);
            EXPECT_EQ(about.exec(), QDialog::Accepted);
            EXPECT_TRUE(answer.answered());
            if (opening == 0) {
                // The message shown must include the whole reason the box reports.
                EXPECT_TRUE(answer.text(0).contains(about.linksMissingReason()));
            }
        }
    }
}

// The readme path is passed to the editor as one argument, with no shell quoting.
TEST_F(AboutTest, ViewReadmeStartsTheEditorWithThePathAsOneArgument)
{
    launcher->programs.insert("gedit", "/usr/bin/gedit");
    const struct {
        QString folder;
        QString expected;
        bool sharedCopy;
    } cases[] = {
        {"/opt/It's \"here\" now", "/opt/It's \"here\" now/readme.txt", false},
        {"/", "/readme.txt", false},
        {scratch.filePath("app/bin"), scratch.filePath("app/share/ximora2/readme.txt"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        // The third case expects the readme in share/ximora2 beside bin's parent, so that file is
        // created first.
        if (c.sharedCopy) {
            QDir().mkpath(scratch.filePath("app/share/ximora2"));
            QFile(c.expected).open(QIODevice::WriteOnly);
        }
        environment.programFolder = c.folder;
        // Cleared so that the expectation sees only this click's start.
        launcher->started.clear();
        FrmAbout about(environment);
        EXPECT_EQ(about.readmePath(), c.expected);
        about.findChild<QToolButton *>("cmdReadme")->click();
        // The editor is started by the full path findProgram gives, not by its bare name.
        EXPECT_EQ(launcher->started, (QList<QStringList>{{"/usr/bin/gedit", c.expected}}));
    }
    // The copy beside the program comes first.
    QDir().mkpath(scratch.filePath("app/bin"));
    QFile(scratch.filePath("app/bin/readme.txt")).open(QIODevice::WriteOnly);
    // With a readme in the program folder and another under share, the one in the program folder
    // is chosen.
    EXPECT_EQ(FrmAbout(environment).readmePath(), scratch.filePath("app/bin/readme.txt"));
}

// The editor first; then the desktop's opener, whose failure comes with its exit status.
TEST_F(AboutTest, ViewReadmeWithoutAnEditorSaysSo)
{
    // The editor and opener fields say whether gedit and xdg-open can be found, editorStarts is
    // what start returns, and openerFails makes the watched start report failure. The started
    // field is the expected number of attempts, and told says whether a message box is expected.
    const struct {
        const char *name;
        bool editor, editorStarts, opener, openerFails;
        int started;
        bool told;
        bool readmeThere; // the message names the cause: the file, or a program to show it
        const char *message;
    } cases[] = {
        {"editor starts", true, true, true, false, 1, false, false, ""},
        {"nothing to start", false, false, false, false, 0, true, false,
         "Unable to find readme.txt!"},
        {"editor fails, no opener", true, false, false, false, 1, true, false,
         "Unable to find readme.txt!"},
        {"opener fails", false, false, true, true, 1, true, false, "Unable to find readme.txt!"},
        {"opener opens it", false, false, true, false, 1, false, false, ""},
        {"editor fails, opener opens it", true, false, true, false, 2, false, false, ""},
        {"readme there, nothing to start", false, false, false, false, 0, true, true,
         "No text editor could be started to show %1. Install a text editor, such as gedit."},
        {"readme there, opener fails", false, false, true, true, 1, true, true,
         "The desktop has no program that opens %1. Install a text editor, such as gedit."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A throwaway box gives the path where this case's readme is removed or created.
        const QString readme = FrmAbout(environment).readmePath();
        // Removed so that one case's file does not carry into the next.
        QFile::remove(readme);
        if (c.readmeThere) {
            QDir().mkpath(QFileInfo(readme).path());
            QFile(readme).open(QIODevice::WriteOnly);
        }
        launcher->programs.clear();
        launcher->started.clear();
        if (c.editor)
            launcher->programs.insert("gedit", "/usr/bin/gedit");
        if (c.opener)
            launcher->programs.insert("xdg-open", "/usr/bin/xdg-open");
        // The editor is started with start, and the opener with startWatched: "editor fails,
        // opener opens it" makes two attempts while start returns false.
        launcher->startSucceeds = c.editorStarts;
        launcher->watchedFails = c.openerFails;
        FrmAbout about(environment);
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        std::unique_ptr<ModalAnswer> answer;
        // The box is answered only in cases that expect one.
        if (c.told) {
            answer = std::make_unique<ModalAnswer>([&](QWidget *modal) {
                auto *box = qobject_cast<QMessageBox *>(modal);
                icon = box->icon();
                title = box->windowTitle();
                box->button(QMessageBox::Ok)->click();
            });
        }
        about.findChild<QToolButton *>("cmdReadme")->click();
        EXPECT_EQ(launcher->started.size(), c.started);
        if (!launcher->started.isEmpty()) {
            // Every attempt passes the readme path as its last argument.
            EXPECT_EQ(launcher->started.last().last(), about.readmePath());
        }
        if (answer) {
            // Messages without %1 are left unchanged by arg, and the others name the readme path.
            EXPECT_EQ(answer->text(), QString::fromLatin1(c.message).arg(readme));
            EXPECT_EQ(title, "Readme Error");
            EXPECT_EQ(icon, QMessageBox::Critical);
        }
    }
}

TEST_F(AboutTest, GetKeyValueReadsTextAndSignedNumbers)
{
    const QString key = QStringLiteral("SOFTWARE\\Values");
    writeMachineValue(key, "Text", Text("C:\\tools"));
    // Read low byte first: 5 + 1 × 256 = 261.
    writeMachineValue(key, "Number", {REG_DWORD, QByteArray("\x05\x01\x00\x00", 4)});
    // All four bytes set reads as -1, so the number is treated as signed.
    writeMachineValue(key, "Negative", {REG_DWORD, QByteArray("\xff\xff\xff\xff", 4)});
    // A binary value counts as found but leaves the passed text as it was.
    writeMachineValue(key, "Binary", {REG_BINARY, QByteArray("\x01\x02", 2)});
    writeMachineValue(key, "Unterminated", {REG_SZ, QByteArray("abc")});
    // With its NUL, 1023 characters still fit, but 1024 do not; the longer one is expected to be
    // not found.
    writeMachineValue(key, "Full", Text(QString(1023, 'x')));
    writeMachineValue(key, "TooLong", Text(QString(1024, 'x')));
    // Read access is all it asks for: the machine-wide root stays readable to a normal user.
    registry.setReadOnly(RegistryRoot::LocalMachine, true);
    const struct {
        const char *root;
        quint32 KeyRoot;
        const char *name;
        bool found;
        QString value;
    } cases[] = {
        {"machine", 0x80000002, "Text", true, "C:\\tools"},
        {"machine", 0x80000002, "Number", true, "261"},
        {"machine", 0x80000002, "Negative", true, "-1"},
        {"machine", 0x80000002, "Binary", true, "as passed"},
        {"machine", 0x80000002, "Unterminated", true, "abc"},
        {"machine", 0x80000002, "Full", true, QString(1023, 'x')},
        {"machine", 0x80000002, "TooLong", false, ""},
        {"machine", 0x80000002, "Missing", false, ""},
        {"user", 0x80000001, "Text", false, ""},
        {"no root", 0x12345678, "Text", false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.root) + " " + c.name);
        // Seeded so each case shows whether the call overwrote it: a missing or too-long value
        // clears it, and a binary one leaves it.
        QString KeyVal = QStringLiteral("as passed");
        // Only the value paired with "machine" holds the key; the "user" root lacks it and the
        // third number names no root, so both are expected to be not found.
        EXPECT_EQ(GetKeyValue(registry, c.KeyRoot, key, QLatin1String(c.name), KeyVal), c.found);
        EXPECT_EQ(KeyVal, c.value);
    }
}

TEST_F(AboutTest, SystemInfoStartsTheRecordedToolOrSaysItIsUnavailable)
{
    // The space in the name checks how a path is split when the first value quotes it and adds an
    // argument.
    const QString tool = makeProgram("tools/info tool");
    const QString folderWithExe = QFileInfo(makeProgram("legacy/MSINFO32.EXE")).absolutePath();
    // Neither executable nor findable, so it names no program.
    const QString plainFile = scratch.filePath("plain");
    QFile(plainFile).open(QIODevice::WriteOnly);
    // Never created on disk; it is found only by the name hardinfo.
    const QString known = "/usr/bin/hardinfo"; // a tool the desktop has, found by name
    const QString foreignTool = makeProgram("home/admin/bin/info");
    const QString foreignFolder = QFileInfo(makeProgram("staged/MSINFO32.EXE")).absolutePath();
    // Listed by full path, as systemProgram compares the path findProgram returns.
    launcher->foreign << foreignTool << foreignFolder + "/MSINFO32.EXE";
    // The rows fix the order: a usable first value wins, and otherwise the folder's MSINFO32.EXE
    // from a second value is tried. A known tool found by name comes last. A first value that
    // names nothing usable is not followed by the second value, only by a known tool.
    const struct {
        const char *name;
        QString path;     // first value, or none
        QString location; // second value, or none
        bool knownTool;   // whether the desktop has a known tool
        QStringList started;
        bool knownForeign = false; // the known tool is another user's
    } cases[] = {
        {"first value names the tool", tool, folderWithExe, false, {tool}},
        {"first value with an argument",
         "\"" + tool + "\" --summary",
         {},
         false,
         {tool, "--summary"}},
        {"first value names no program", plainFile, folderWithExe, false, {}},
        {"second value names a folder with the tool",
         {},
         folderWithExe,
         false,
         {folderWithExe + "/MSINFO32.EXE"}},
        {"second value names a folder without it", {}, scratch.filePath("tools"), false, {}},
        {"nothing recorded", {}, {}, false, {}},
        // A build run without the package, or a tool installed after it: found by name.
        {"nothing recorded, a known tool installed", {}, {}, true, {known}},
        {"first value names no program, a known tool installed", plainFile, {}, true, {known}},
        {"the recorded tool before a known one", tool, {}, true, {tool}},
        // Every user starts it: a program another user could have put there is not.
        {"first value names another user's program", foreignTool, folderWithExe, false, {}},
        {"first value names another user's program, a known tool installed",
         foreignTool,
         {},
         true,
         {known}},
        {"second value names a folder with another user's tool", {}, foreignFolder, false, {}},
        {"a known tool of another user's", {}, {}, true, {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Reset on every case so that one case's foreign known tool does not carry into the next.
        launcher->foreign.remove(known);
        if (c.knownForeign)
            launcher->foreign.insert(known);
        // Deletes every recorded value so that each case writes only its own.
        registry.deleteTree(RegistryRoot::LocalMachine, "SOFTWARE");
        launcher->programs.remove("hardinfo");
        if (c.knownTool)
            launcher->programs.insert("hardinfo", known);
        // A default-constructed path is null, so the {} entries write no value at all.
        if (!c.path.isNull())
            writeMachineValue(kSysInfoPathKey, "PATH", Text(c.path));
        if (!c.location.isNull())
            writeMachineValue(kSysInfoLocationKey, "MSINFO", Text(c.location));
        launcher->started.clear();
        FrmAbout about(environment);
        const bool unavailable = c.started.isEmpty();
        // Starts as Warning, so the NoIcon expectation shows the box's icon was really read.
        QMessageBox::Icon icon = QMessageBox::Warning;
        QString title;
        QList<QAbstractButton *> buttons;
        std::unique_ptr<ModalAnswer> answer;
        if (unavailable) {
            answer = std::make_unique<ModalAnswer>([&](QWidget *modal) {
                auto *box = qobject_cast<QMessageBox *>(modal);
                icon = box->icon();
                title = box->windowTitle();
                buttons = box->buttons();
                box->button(QMessageBox::Ok)->click();
            });
        }
        about.findChild<QPushButton *>("cmdSysInfo")->click();
        // An available tool is started once, with exactly the expected program and arguments.
        EXPECT_EQ(launcher->started,
                  unavailable ? QList<QStringList>{} : QList<QStringList>{c.started});
        if (answer) {
            EXPECT_EQ(answer->text(), "System Information Is Unavailable At This Time");
            EXPECT_EQ(icon, QMessageBox::NoIcon);
            EXPECT_EQ(title, "Ximora2");
            // A single button, Ok.
            EXPECT_EQ(buttons.size(), 1);
        }
    }
}

TEST_F(AboutTest, InstallRecordsTheDesktopsSystemInformationTool)
{
    // None installed: nothing recorded, System Info is unavailable.
    EXPECT_FALSE(RecordSystemInformationTool(registry, *launcher));
    QString value;
    EXPECT_FALSE(GetKeyValue(registry, 0x80000002, kSysInfoPathKey, "PATH", value));

    // Found first in the admin's own PATH: not what every user should run.
    launcher->programs.insert("hardinfo2", "/home/admin/bin/hardinfo2");
    launcher->foreign.insert("/home/admin/bin/hardinfo2");
    EXPECT_FALSE(RecordSystemInformationTool(registry, *launcher));
    EXPECT_FALSE(GetKeyValue(registry, 0x80000002, kSysInfoPathKey, "PATH", value));

    launcher->programs.insert("hardinfo", "/usr/bin/hardinfo");
    // Findable both by name and by the full path that gets recorded and later started.
    launcher->programs.insert("/usr/bin/hardinfo", "/usr/bin/hardinfo");
    // A read-only machine root makes recording fail even though a tool was found.
    registry.setReadOnly(RegistryRoot::LocalMachine, true);
    EXPECT_FALSE(RecordSystemInformationTool(registry, *launcher));
    registry.setReadOnly(RegistryRoot::LocalMachine, false);
    EXPECT_TRUE(RecordSystemInformationTool(registry, *launcher));
    ASSERT_TRUE(GetKeyValue(registry, 0x80000002, kSysInfoPathKey, "PATH", value));
    EXPECT_EQ(value, "/usr/bin/hardinfo");
    ASSERT_TRUE(GetKeyValue(registry, 0x80000002, kSysInfoLocationKey, "MSINFO", value));
    // The second value holds the tool's folder.
    EXPECT_EQ(value, "/usr/bin");

    FrmAbout about(environment);
    // Starts from the values just recorded.
    about.StartSysInfo();
    EXPECT_EQ(launcher->started, QList<QStringList>{{"/usr/bin/hardinfo"}});

    // A recorded program that is no longer root's alone is recorded anew.
    launcher->foreign.insert("/usr/bin/hardinfo");
    launcher->programs.insert("lshw-gtk", "/usr/sbin/lshw-gtk");
    launcher->programs.insert("/usr/sbin/lshw-gtk", "/usr/sbin/lshw-gtk");
    EXPECT_TRUE(RecordSystemInformationTool(registry, *launcher));
    ASSERT_TRUE(GetKeyValue(registry, 0x80000002, kSysInfoPathKey, "PATH", value));
    EXPECT_EQ(value, "/usr/sbin/lshw-gtk");
}

TEST_F(AboutTest, StartRegistersTheLibraryBesideTheProgramWhenNotRegistered)
{
    // Removes every trace of the registration before the first try.
    registry.deleteTree(RegistryRoot::ClassesRoot, "CLSID");
    registry.deleteTree(RegistryRoot::ClassesRoot, kHalvexProgId);
    const QString bin = scratch.filePath("install/bin");
    // No library in bin yet, so registering fails with a non-empty message.
    EXPECT_FALSE(RegisterHalvexLibrary(registry, bin).isEmpty());
    QDir().mkpath(bin);
    // A copy, not a link: the test process has the built library loaded already.
    ASSERT_TRUE(QFile::copy(HALVEX_LIBRARY, bin + "/libHalvex.so"));
    // An empty string means the registration succeeded.
    EXPECT_EQ(RegisterHalvexLibrary(registry, bin), QString());
    EXPECT_EQ(host.libraryOf(kHalvexClassId), bin + "/libHalvex.so");

    // A registration whose file is gone is made again; a good one stays.
    registry
        .createKey(RegistryRoot::ClassesRoot,
                   "CLSID\\" + kHalvexClassId.toString() + "\\InprocServer32")
        ->setString({}, "/gone/libHalvex.so");
    EXPECT_EQ(RegisterHalvexLibrary(registry, bin), QString());
    EXPECT_EQ(host.libraryOf(kHalvexClassId), bin + "/libHalvex.so");
    // A folder without a library leaves a registration that still works.
    EXPECT_EQ(RegisterHalvexLibrary(registry, scratch.filePath("elsewhere")), QString());
    EXPECT_EQ(host.libraryOf(kHalvexClassId), bin + "/libHalvex.so");
}

TEST_F(AboutTest, EnterAndEscCloseTheBox)
{
    // Return and Escape both hide the box.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        FrmAbout about(environment);
        about.show();
        QTest::keyClick(&about, key);
        EXPECT_FALSE(about.isVisible()) << key;
    }
}

// Enter presses the button that has the focus; OK only when none of the others has it.
TEST_F(AboutTest, EnterPressesTheFocusedButton)
{
    launcher->programs.insert("gedit", "/usr/bin/gedit");
    // The readme and sysInfo fields say which button's action is expected, and closes says whether
    // the box should be hidden afterwards.
    const struct {
        const char *focused;
        Qt::Key key;
        bool readme, sysInfo, closes;
    } cases[] = {
        {"cmdReadme", Qt::Key_Return, true, false, false},
        {"cmdReadme", Qt::Key_Enter, true, false, false},
        {"cmdSysInfo", Qt::Key_Return, false, true, false},
        {"cmdOK", Qt::Key_Return, false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.focused) + " " + std::to_string(c.key));
        launcher->started.clear();
        FrmAbout about(environment);
        about.show();
        QWidget *button = about.findChild<QWidget *>(QLatin1String(c.focused));
        // Set after show, so the key goes to this button.
        button->setFocus();
        // Nothing recorded: System Info says it is unavailable.
        std::unique_ptr<ModalAnswer> told;
        // Created before the key press, so its handler is ready when the unavailable message
        // opens.
        if (c.sysInfo)
            told = AnswerMessageBox(QMessageBox::Ok);
        QTest::keyClick(button, c.key);
        // Only the readme button starts anything; gedit is findable.
        EXPECT_EQ(launcher->started.size(), c.readme ? 1 : 0);
        if (told) {
            EXPECT_EQ(told->text(), "System Information Is Unavailable At This Time");
        }
        // Only OK closes the box; Return on another button runs that button alone.
        EXPECT_EQ(about.isVisible(), !c.closes);
    }
}

// The program's own library wins over whatever was registered before (a staging tree's, say,
// that anyone may make again once it is gone); none that others may change is registered.
TEST_F(AboutTest, StartRegistersTheProgramsOwnLibraryAndNoneOthersMayChange)
{
    const QString bin = scratch.filePath("install/bin");
    const QString own = bin + "/libHalvex.so";
    QDir().mkpath(bin);
    ASSERT_TRUE(QFile::copy(HALVEX_LIBRARY, own));
    // The build's library stands in for a library registered earlier from somewhere else.
    const QString other = HALVEX_LIBRARY;
    const QString elsewhere = scratch.filePath("elsewhere");
    // Only the owner may write; the folder mode adds the execute bits that let anyone enter the
    // folder.
    const auto fileMode =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    const auto folderMode = fileMode | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    // The registers field expects RegisterHalvexLibrary to return an empty string. The last row
    // shows that a registered library others may change is kept in place but reported as a failure
    // when there is no library of the program's own.
    const struct {
        const char *name;
        QString registered; // before the start
        QString programFolder;
        QFileDevice::Permissions fileAdds;   // to the program's own library
        QFileDevice::Permissions folderAdds; // to its folder
        bool registers;
        QString registeredAfter;
    } cases[] = {
        {"another library registered", other, bin, {}, {}, true, own},
        {"its own registered", own, bin, {}, {}, true, own},
        {"group may write its own", other, bin, QFile::WriteGroup, {}, false, other},
        {"others may write its own", other, bin, QFile::WriteOther, {}, false, other},
        {"others may write its folder", other, bin, {}, QFile::WriteOther, false, other},
        {"none of its own, a safe one registered", other, elsewhere, {}, {}, true, other},
        {"none of its own, others may write the registered one",
         own,
         elsewhere,
         QFile::WriteOther,
         {},
         false,
         own},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Permissions are reset on every case so that bits added by one case do not carry into the
        // next.
        ASSERT_TRUE(QFile::setPermissions(own, fileMode | c.fileAdds));
        ASSERT_TRUE(QFile::setPermissions(bin, folderMode | c.folderAdds));
        // Writes the earlier registration straight into the registry before the start.
        registry
            .createKey(RegistryRoot::ClassesRoot,
                       "CLSID\\" + kHalvexClassId.toString() + "\\InprocServer32")
            ->setString({}, c.registered);
        EXPECT_EQ(RegisterHalvexLibrary(registry, c.programFolder).isEmpty(), c.registers);
        EXPECT_EQ(host.libraryOf(kHalvexClassId), c.registeredAfter);
    }
}

} // namespace
