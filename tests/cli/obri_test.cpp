/*
 * Runs the built obri command-line tool as a child process and checks its stdout, stderr and exit
 * code. The tests cover check and compile on the example and on generated programs, the gnu error
 * format, wiring from options over the settings file, a byte code listing and run-time prediction.
 * They also cover plotting a trace as SVG, and refusals of bad files, bad arguments and short
 * writes. Each test's temporary directory also serves as obri's config home, so a setting written
 * in one test never reaches another. The tests expect exit 0 on success, 1 for program errors and
 * failed writes, and 2 for bad files and usage.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace
{

// exitCode stays -1 unless the process exits normally, so a crash or a hang can never look like
// exit 0.
struct ObriRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class Obri : public testing::Test
{
  protected:
    // Runs the built obri with a settings store of this test's own.
    ObriRun obri(const QStringList &args)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Pointing XDG_CONFIG_HOME into the test directory makes obri use the same ini file that
        // setSetting writes.
        env.insert(u"XDG_CONFIG_HOME"_s, m_dir.filePath(u"config"_s));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(XIMORA_BINARY_DIR "/obri"), args);
        EXPECT_TRUE(process.waitForFinished(20000)) << args.join(u' ').toStdString();
        // On a timeout the failure is recorded but the output read so far is still returned.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput(), process.readAllStandardError()};
    }

    void setSetting(const QString &key, const QString &value)
    {
        // Writes under the Settings group of the ini file in obri's config home, read by obri on
        // its next run.
        QSettings settings(m_dir.filePath(u"config/Ximora/Ximora.ini"_s), QSettings::IniFormat);
        settings.setValue(u"Settings/"_s + key, value);
    }

    // A failed open or a short write fails the test, but the path is still returned so the caller
    // runs on.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        return path;
    }

    // A program file with the given main task text and no other task.
    QString program(const QByteArray &mainText)
    {
        // CRLF lines with ten task sections, tasks 2 to 10 empty, then the end marker; this is the
        // layout obri accepts in these tests.
        QByteArray bytes =
            "[Task1]\r\n[TaskName:Main]\r\n[StartTask]\r\n" + mainText + "\r\n[EndTask]\r\n";
        for (int n = 2; n <= 10; ++n)
            bytes += "[Task" + QByteArray::number(n) +
                     "]\r\n[TaskName:]\r\n[StartTask]\r\n\r\n[EndTask]\r\n";
        return file(u"p.obx"_s, bytes + "***EOF***\r\n");
    }

    const QString m_example = QStringLiteral(XIMORA_SOURCE_DIR "/examples/arm-dance.obx");
    QTemporaryDir m_dir;
};

// examples/arm-dance.obx compiled by hand, line by line, into the control's calls (numbers as
// rcx/rcx_control.h lists them: 48 select slot, 39 begin task, 21 set power, 14 start task,
// 60 begin loop, 19/20 forward/reverse, 17/18 motors on/off, 59 wait, 53 end loop, 24 play
// sound, 6 end task; source 2 is a constant). Default wiring: base 0, arm 1, claw 2.
const char *const kExampleLines[][2] = {
    {"(slot 1)", "48 0"},
    {"[Task1] Main", "39 0"},
    {"STARTPROG", ""},
    {"BASE;P;5", "21 0 2 5"},
    {"GOTO;1", "14 1"},
    {"LOOP;3", "60 2 3"},
    {"ARM;U;100", "19 1|17 1|59 2 100|18 1"},
    {"WAIT;50", "59 2 50"},
    {"ARM;D;100", "20 1|17 1|59 2 100|18 1"},
    {"ENDLOOP", "53"},
    {"BEEP", "24 0"},
    {"ENDPROG", "18 012|6"},
    {"(end of the task)", "6"},
    {"[Task2] Claw", "39 1"},
    {"LOOP;2", "60 2 2"},
    {"CLAW;O;60", "19 2|17 2|59 2 60|18 2"},
    {"CLAW;C;60", "20 2|17 2|59 2 60|18 2"},
    {"ENDLOOP", "53"},
    {"(end of the task)", "6"},
};

// Turns the second column of kExampleLines into compile's expected stdout: one call per line after
// splitting on '|', so STARTPROG's empty entry adds nothing.
QByteArray ExampleCalls()
{
    QByteArray calls;
    for (const auto &line : kExampleLines)
        for (const QByteArray &call : QByteArray(line[1]).split('|'))
            if (!call.isEmpty())
                calls += call + '\n';
    return calls;
}

TEST_F(Obri, ChecksAndCompilesTheExample)
{
    const ObriRun check = obri({u"check"_s, m_example});
    EXPECT_EQ(check.exitCode, 0);
    // A correct program gives one line on stdout, the same text check prints in the error tests,
    // and nothing on stderr.
    EXPECT_EQ(check.out, "Correct\xc2\xa7\n");
    EXPECT_EQ(check.err, "");
    const ObriRun compile = obri({u"compile"_s, m_example});
    EXPECT_EQ(compile.exitCode, 0);
    EXPECT_EQ(compile.out, ExampleCalls());
}

TEST_F(Obri, EveryExampleIsCorrect)
{
    const QDir examples(QStringLiteral(XIMORA_SOURCE_DIR "/examples"));
    const QStringList files = examples.entryList({u"*.obx"_s}, QDir::Files);
    // At least two examples, so the loop checks more than the one compiled by hand above.
    EXPECT_GE(files.size(), 2);
    for (const QString &name : files) {
        const ObriRun run = obri({u"check"_s, examples.filePath(name)});
        EXPECT_EQ(run.exitCode, 0) << name.toStdString() << ": " << run.out.toStdString();
    }
}

TEST_F(Obri, ReportsProgramErrorsWithExitOne)
{
    // A blank line between STARTPROG and ENDPROG: check and compile both report the checker's
    // error on stdout and exit 1.
    const QString path = program("STARTPROG\r\n\r\nENDPROG\r\n");
    for (const QString &command : {u"check"_s, u"compile"_s}) {
        const ObriRun run = obri({command, path});
        EXPECT_EQ(run.exitCode, 1) << command.toStdString();
        EXPECT_EQ(run.out, "Error 502, Line 1, Task 0: Empty task.\xc2\xa7\n");
    }
}

TEST_F(Obri, GnuFormatPointsAtTheLinesOfTheFile)
{
    // Main task from file line 4, task 1 ("Lift") from line 12: each error's line in the file.
    QByteArray bytes = "[Task1]\r\n[TaskName:Main]\r\n[StartTask]\r\n"
                       "STARTPROG\r\nGOTO;1\r\nARM;U;1O0\r\nENDPROG\r\n[EndTask]\r\n"
                       "[Task2]\r\n[TaskName:Lift]\r\n[StartTask]\r\n"
                       "BEEP\r\nLOOP 3\r\nWAIT;0\r\n[EndTask]\r\n";
    // Tasks 3 to 10 are added empty, so the file still has ten tasks.
    for (int n = 3; n <= 10; ++n)
        bytes += "[Task" + QByteArray::number(n) + "]\r\n[TaskName:]\r\n[StartTask]\r\n\r\n[EndTask]\r\n";
    const QString path = file(u"two.obx"_s, bytes + "***EOF***\r\n");
    const ObriRun gnu = obri({u"check"_s, u"--format=gnu"_s, path});
    EXPECT_EQ(gnu.exitCode, 1);
    const QByteArray p = path.toUtf8();
    EXPECT_EQ(gnu.out, p + ":6: error 303: Parameter not accepted\n" +
                           p + ":13: error 202: Command not formatted correctly\n" +
                           p + ":14: error 303: Parameter not accepted\n");
    EXPECT_EQ(gnu.err, "");
    // The default output stays the checker's list.
    EXPECT_TRUE(obri({u"check"_s, path}).out.startsWith("Error 303, Line 3, Task 0: "));
    // A correct program prints nothing; an unknown format is a usage error.
    EXPECT_EQ(obri({u"check"_s, u"--format=gnu"_s, m_example}).out, "");
    EXPECT_EQ(obri({u"check"_s, u"--format=gnu"_s, m_example}).exitCode, 0);
    // An unknown format is a usage error, exit 2, not a program error.
    EXPECT_EQ(obri({u"check"_s, u"--format=xml"_s, m_example}).exitCode, 2);
}

TEST_F(Obri, WiringComesFromOptionsOverTheSettingsStore)
{
    const QString path = program("STARTPROG\r\nARM;U;5\r\nBASE;L;0\r\nENDPROG");
    const struct {
        QStringList options;
        QByteArray calls;
    } cases[] = {
        {{}, "48 0\n39 0\n19 1\n17 1\n59 2 5\n18 1\n19 0\n17 0\n18 012\n6\n6\n"},
        {{u"--arm=2"_s, u"--arm-inv"_s, u"--base-inv"_s, u"--slot"_s, u"3"_s},
         "48 2\n39 0\n20 2\n17 2\n59 2 5\n18 2\n20 0\n17 0\n18 012\n6\n6\n"},
        {{u"--slot=5"_s, u"--base=X"_s, u"--base=1"_s},
         "48 4\n39 0\n19 1\n17 1\n59 2 5\n18 1\n19 1\n17 1\n18 012\n6\n6\n"},
    };
    for (const auto &c : cases) {
        const ObriRun run = obri(QStringList{u"compile"_s} << c.options << path);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, c.calls) << c.options.join(u' ').toStdString();
    }

    // The settings store alone leaves the arm unconnected, so ARM;U;5 fails the checker with error
    // 201.
    setSetting(u"ArmMotor"_s, u"X"_s);
    setSetting(u"BaseInv"_s, u"True"_s);
    const ObriRun unconnected = obri({u"check"_s, path});
    EXPECT_EQ(unconnected.exitCode, 1);
    EXPECT_EQ(unconnected.out, "Error 201, Line 2, Task 0: Command ARM;U;5 not valid.\xc2\xa7\n");
    // --arm=0 overrides the stored X, while the stored BaseInv still turns BASE;L into 20 0.
    const ObriRun overridden = obri({u"compile"_s, u"--arm=0"_s, path});
    EXPECT_EQ(overridden.out, "48 0\n39 0\n19 0\n17 0\n59 2 5\n18 0\n20 0\n17 0\n18 012\n6\n6\n");
}

TEST_F(Obri, PrintsByteCodeWithTheSourceLineOfEachInstruction)
{
    const QString path = program("STARTPROG\r\n' up\r\nARM;U;5\r\nLOOP;2\r\nBEEP\r\nENDLOOP\r\nENDPROG");
    const ObriRun run = obri({u"compile"_s, u"--bytecode"_s, path});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = QString::fromUtf8(run.out).split(u'\n');
    const QStringList expected = {u"task 0:"_s,   u"line    3  0000"_s, u"line    3  0002"_s,
                                  u"line    3  0004"_s, u"line    3  0008"_s, u"line    4  0010"_s,
                                  u"line    4  0013"_s, u"line    5  0015"_s, u"line    6  0017"_s,
                                  u"line    7  0019"_s, u""_s};
    ASSERT_EQ(lines.size(), expected.size()) << run.out.toStdString();
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i].startsWith(expected[i])) << lines[i].toStdString();

    // Every task of a bigger program, each instruction with a line.
    const ObriRun example = obri({u"compile"_s, u"--bytecode"_s, m_example});
    EXPECT_EQ(example.exitCode, 0) << example.err.toStdString();
    // Each non-empty line is either a task header or "line", the source line, a four-digit offset
    // and the instruction text.
    const QRegularExpression form(u"^(task [0-9]:|line +[0-9]+  [0-9]{4}  .*)$"_s);
    for (const QString &line : QString::fromUtf8(example.out).split(u'\n', Qt::SkipEmptyParts))
        EXPECT_TRUE(form.match(line).hasMatch()) << line.toStdString();
    EXPECT_TRUE(example.out.contains("task 1:\n"));
}

TEST_F(Obri, PredictsRunTimeMotorTimesAndStops)
{
    const struct {
        QByteArray main;
        QByteArray report;
    } cases[] = {
        {"STARTPROG\r\nARM;U;100\r\nARM;U;400\r\nENDPROG",
         "Run time: 5.0 s\nMotor A base: on for 0.0 s\nMotor B arm: on for 5.0 s\n"
         "Motor C claw: on for 0.0 s\nTask 0, line 3: the arm reaches its upper stop after 1.0 s "
         "and is driven against it for 3.0 s\n"},
        {"STARTPROG\r\nCLAW;O;50\r\nENDPROG",
         "Run time: 0.5 s\nMotor A base: on for 0.0 s\nMotor B arm: on for 0.0 s\n"
         "Motor C claw: on for 0.5 s\n"},
    };
    for (const auto &c : cases) {
        const ObriRun run = obri({u"predict"_s, program(c.main)});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, c.report);
    }
    // With no STARTPROG or ENDPROG the program is not correct, so predict gives the checker's
    // errors and exit 1.
    const ObriRun wrong = obri({u"predict"_s, program("ARM;U;5")});
    EXPECT_EQ(wrong.exitCode, 1); // not a correct program: the checker's errors
}

TEST_F(Obri, ByteCodeErrorsGoToStderrWithExitOne)
{
    // Nested deeper than the brick has loop counters: the checker accepts it, the brick cannot.
    QByteArray text = "STARTPROG\r\n";
    // Forty nested loops around one BEEP: enough that the byte code step fails while the checker
    // still passes.
    text += QByteArray("LOOP;2\r\n").repeated(40) + "BEEP\r\n" +
            QByteArray("ENDLOOP\r\n").repeated(40) + "ENDPROG";
    const QString path = program(text);
    EXPECT_EQ(obri({u"check"_s, path}).exitCode, 0);
    const ObriRun run = obri({u"compile"_s, u"--bytecode"_s, path});
    // The byte code error goes to stderr only, with the obri prefix and nothing on stdout.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.startsWith("obri: ")) << run.err.toStdString();
}

TEST_F(Obri, BadFilesExitTwoWithOneLine)
{
    QFile example(m_example);
    ASSERT_TRUE(example.open(QIODevice::ReadOnly));
    const QByteArray good = example.readAll();
    // A missing path, a directory, binary bytes, half of the example, a task name header turned
    // into "[Claw]", a JSON file and an empty file.
    const QString paths[] = {
        m_dir.filePath(u"missing.obx"_s),
        m_dir.path(),
        file(u"binary.obx"_s, QByteArray("\x7f"
                                         "ELF\x02\x01\x01\0\0\0",
                                         10)),
        file(u"truncated.obx"_s, good.left(good.size() / 2)),
        file(u"malformed.obx"_s, QByteArray(good).replace("[TaskName:Claw]", "[Claw]")),
        file(u"other.json"_s, "{\n  \"tasks\": [\"STARTPROG\", \"ENDPROG\"]\n}\n"),
        file(u"empty.obx"_s, ""),
    };
    for (const QString &path : paths) {
        for (const QString &command : {u"check"_s, u"compile"_s}) {
            const ObriRun run = obri({command, path});
            EXPECT_EQ(run.exitCode, 2) << path.toStdString();
            EXPECT_EQ(run.out, "") << path.toStdString();
            EXPECT_TRUE(run.err.startsWith("obri: ")) << run.err.toStdString();
            EXPECT_TRUE(run.err.contains(path.toUtf8())) << run.err.toStdString();
            // Each refusal is exactly one stderr line that names the path.
            EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        }
    }
}

TEST_F(Obri, UsageErrorsExitTwo)
{
    // No arguments, an unknown command, no file, two files, an arm output of 7, --slot given to
    // check, an unknown option, slot 9, slot "01" and --slot with no value.
    const QStringList cases[] = {
        {},
        {u"frobnicate"_s},
        {u"check"_s},
        {u"check"_s, m_example, m_example},
        {u"check"_s, u"--arm=7"_s, m_example},
        {u"check"_s, u"--slot"_s, u"1"_s, m_example},
        {u"check"_s, u"--bogus"_s, m_example},
        {u"compile"_s, u"--slot"_s, u"9"_s, m_example},
        {u"compile"_s, u"--slot=01"_s, m_example},
        {u"compile"_s, m_example, u"--slot"_s},
    };
    for (const QStringList &args : cases) {
        const ObriRun run = obri(args);
        EXPECT_EQ(run.exitCode, 2) << args.join(u' ').toStdString();
        EXPECT_EQ(run.out, "") << args.join(u' ').toStdString();
        EXPECT_TRUE(run.err.contains("usage: obri")) << run.err.toStdString();
    }
}

TEST_F(Obri, PlotsATraceAsSvg)
{
    const QString trace = file(u"run.trace"_s, "0 task 0 started\n0 motor B on fwd 7\n"
                                               "1000 motor B off fwd 7\n1200 sound 1\n");
    const QString svg = m_dir.filePath(u"run.svg"_s);
    // --claw=X leaves the claw label as a bare "C", as in the timeline test.
    const ObriRun run = obri({u"plot"_s, u"--claw=X"_s, trace, u"-o"_s, svg});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile out(svg);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray text = out.readAll();
    EXPECT_TRUE(text.startsWith("<?xml")) << text.left(200).toStdString();
    EXPECT_TRUE(
        text.contains(R"(data-output="B" data-from="0" data-to="1000" data-state="on fwd 7")"));
    EXPECT_TRUE(text.contains(">B arm</text>"));
    EXPECT_TRUE(text.contains(">C</text>")); // the claw is not connected
}

TEST_F(Obri, PlotRefusesAMissingOrMalformedTraceInOneLine)
{
    const QString svg = m_dir.filePath(u"out.svg"_s);
    const struct {
        QStringList args;
        const char *reason;
    } cases[] = {
        {{u"plot"_s, m_dir.filePath(u"none.trace"_s), u"-o"_s, svg}, "cannot read the trace"},
        {{u"plot"_s, m_example, u"-o"_s, svg}, "is not a virtual RCX trace: line 1:"},
        {{u"plot"_s, file(u"bad.trace"_s, "0 motor A on fwd 9\n"), u"-o"_s, svg},
         "is not a virtual RCX trace: line 1: expected"},
        {{u"plot"_s, file(u"ok.trace"_s, "0 sound 1\n")}, "no output file"},
        {{u"plot"_s, u"-o"_s, svg}, "no trace file"},
        {{u"plot"_s, u"/dev/zero"_s, u"-o"_s, svg}, "it is not a regular file"},
    };
    for (const auto &c : cases) {
        const ObriRun run = obri(c.args);
        EXPECT_EQ(run.exitCode, 2) << c.reason;
        EXPECT_TRUE(run.err.startsWith("obri: ")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.reason)) << run.err.toStdString();
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        // No refusal creates the output file, not even an empty one.
        EXPECT_FALSE(QFile::exists(svg));
    }
}

// A file size limit (or a full disk) cuts the new SVG short: obri says so and the old file
// stays as it was.
TEST_F(Obri, PlotKeepsTheOldFileWhenTheNewOneIsCutShort)
{
    QByteArray lines;
    // Lines alternate off at multiples of 200 and on in between, 40 changes for A, so the SVG
    // outgrows the 4096-byte limit set below.
    for (int ms = 0; ms < 4000; ms += 100)
        lines +=
            QByteArray::number(ms) + (ms % 200 ? " motor A on fwd 7\n" : " motor A off fwd 7\n");
    const QString trace = file(u"long.trace"_s, lines);
    const QString svg = file(u"old.svg"_s, "old");
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 4096;
    // With SIGXFSZ ignored, a write beyond the limit fails instead of killing obri, so obri can
    // report it.
    const auto signal = std::signal(SIGXFSZ, SIG_IGN); // obri inherits both
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const ObriRun run = obri({u"plot"_s, trace, u"-o"_s, svg});
    // The limit and the signal are restored at once, so later writes of this test process are not
    // cut short.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, signal);
    // A failed write exits 1, not 2, and the old contents "old" survive.
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("cannot write")) << run.err.toStdString();
    QFile out(svg);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), "old");
}

// The firmware file is checked before any port opens; a device is no firmware file.
TEST_F(Obri, FirmwareTakesOnlyARegularFile)
{
    // The device path does not exist, yet the error is about /dev/zero as the firmware file.
    const ObriRun run =
        obri({u"firmware"_s, u"--device"_s, m_dir.filePath(u"none"_s), u"/dev/zero"_s});
    EXPECT_EQ(run.exitCode, 2) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("it is not a regular file")) << run.err.toStdString();
}

} // namespace
