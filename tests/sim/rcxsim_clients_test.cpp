// rcxsim as a process, with real RCX hosts as its clients: nqc downloads and runs programs,
// firmdl3 downloads firmware in both its modes.
#include "peer_tool.h"
#include "pty_client.h"
#include "sim_test_support.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace
{

// Built binary and fixture paths come from build-time macros, so the tests find rcxsim regardless
// of the working directory.
const QString kRcxsim = QStringLiteral(XIMORA_BINARY_DIR "/rcxsim");
const QString kFixtures = QStringLiteral(XIMORA_SOURCE_DIR "/tests/fixtures/sim");

// rcxsim running for one test; its first stdout line is the device to open.
class Rcxsim
{
  public:
    // The first stdout line names the device. Waiting stops after 5 s or when the process exits,
    // and readLine then yields an empty device_, which the tests check before opening it.
    explicit Rcxsim(const QStringList &args)
    {
        process_.start(kRcxsim, args);
        QElapsedTimer timer;
        timer.start();
        while (!process_.canReadLine() && timer.elapsed() < 5000 &&
               process_.state() != QProcess::NotRunning)
            process_.waitForReadyRead(100);
        device_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
    }
    // Asks rcxsim to end, and kills it if it has not ended within 3 s; the last wait collects the
    // killed process.
    ~Rcxsim()
    {
        process_.terminate();
        if (!process_.waitForFinished(3000))
            process_.kill();
        process_.waitForFinished(1000);
    }
    QString device() const { return device_; }
    QProcess &process() { return process_; }

  private:
    QProcess process_;
    QString device_;
};

// exitCode stays -1 for a timeout or a crash, so neither can pass as a clean exit 0.
struct ToolRun {
    int exitCode = -1;
    QString output;
};

// Runs a client to its end, killing it when it takes longer than `timeoutMs`.
ToolRun runTool(const QString &tool, const QStringList &args, int timeoutMs = 30000)
{
    QProcess p;
    // Merged channels let the checks find messages whether the tool wrote them to stdout or
    // stderr.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        return {-1, "timed out: " + QString::fromLocal8Bit(p.readAll())};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAll())};
}

// Defines `<name>Path`, for example nqcPath, and skips the test when the tool is not on PATH.
#define REQUIRE_TOOL(name)                                                                         \
    const QString name##Path = QStandardPaths::findExecutable(#name);                              \
    if (name##Path.isEmpty())                                                                      \
    SKIP_WITHOUT_PEER(#name)

TEST(Rcxsim, LinkPointsAtThePtyAndGoesAwayWithIt)
{
    QTemporaryDir dir;
    const QString link = dir.filePath("rcx");
    {
        // With --link, the device line printed is the link, not the pty it points to.
        Rcxsim sim({"--link", link, "--clock=fast"});
        ASSERT_EQ(sim.device(), link);
        EXPECT_TRUE(QFileInfo(link).symLinkTarget().startsWith("/dev/pts/"));
        PtyClient client(link);
        client.request(hex("10"));
        // Without --usb the request is echoed before the answer, so 14 bytes hold the framed
        // request followed by the framed answer.
        EXPECT_EQ(client.receive(14).toHex(), (hex("55ff0010ef10ef55ff00ef10ef10")).toHex());
        sim.process().terminate();
        // A terminate must end rcxsim with exit code 0, which is the path that removes the link.
        EXPECT_TRUE(sim.process().waitForFinished(3000));
        EXPECT_EQ(sim.process().exitCode(), 0);
    }
    // exists() follows the link, so isSymLink() is needed too, to catch a link whose pty is
    // already gone.
    EXPECT_FALSE(QFileInfo::exists(link) || QFileInfo(link).isSymLink());
}

// A link left by a killed rcxsim is taken over; a link to anything but a pseudo-terminal is
// someone else's and stays.
TEST(Rcxsim, ReplacesOnlyALinkToAPseudoTerminal)
{
    QTemporaryDir dir;
    const QString link = dir.filePath("rcx");
    const QString other = dir.filePath("other");
    struct Case {
        QString target;
        bool takenOver;
    } cases[] = {{"/dev/pts/4095", true}, {other, false}};
    for (const Case &c : cases) {
        // Each case starts from its own link only, not one left by the previous case.
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(c.target, link));
        {
            Rcxsim sim({"--link", link, "--clock=fast"});
            // The device line equals the link only when rcxsim took it over; otherwise it prints
            // no device.
            EXPECT_EQ(sim.device() == link, c.takenOver) << c.target.toStdString();
            if (c.takenOver) {
                EXPECT_NE(QFileInfo(link).symLinkTarget(), c.target);
            } else {
                sim.process().waitForFinished(3000); // false when it has already ended
                EXPECT_EQ(sim.process().state(), QProcess::NotRunning);
                // Exit code 1 for a link it refuses, unlike the 2 that bad options give.
                EXPECT_EQ(sim.process().exitCode(), 1);
                EXPECT_EQ(QFileInfo(link).symLinkTarget(), c.target);
            }
        }
    }
}

TEST(Rcxsim, BadOptionsAreRefused)
{
    // Each argument list is rejected on its own: an unknown option, a bad clock value, a missing
    // value and a non-numeric value.
    for (const QStringList &args : {QStringList{"--drop", "2"}, QStringList{"--clock=slow"},
                                    QStringList{"--seed"}, QStringList{"--mute-after", "x"}}) {
        // A 5 s limit, because a refused option must end rcxsim at once instead of starting the
        // pty.
        const ToolRun run = runTool(kRcxsim, args, 5000);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.output.contains("usage: rcxsim")) << run.output.toStdString();
    }
}

// rcxsim's brick options end to end, one session on the pty a row: what each request brings
// back on the wire. Every row ends on an answered request, so a byte too many before it
// (a repeat answered, a brick that answered while off) shows in that answer.
TEST(Rcxsim, OptionsShowOnTheWire)
{
    struct Step {
        const char *request;
        const char *reply;      // payload of the answer; nullptr: none
        bool pressOn = false;   // SIGUSR1 first, and the brick's "power-on" seen in its trace
        bool corrupted = false; // as long as the answer, but not the answer
    };
    const struct {
        const char *name;
        QStringList args;
        std::vector<Step> steps;
    } rows[] = {
        {"serial tower: echo, then the answer", {}, {{"10", "ef"}, {"18", "e7"}}},
        {"--usb: no echo", {"--usb"}, {{"10", "ef"}, {"18", "e7"}}},
        {"--repeats=answer", {"--usb", "--repeats=answer"}, {{"10", "ef"}, {"10", "ef"}}},
        {"--repeats=silent",
         {"--usb", "--repeats=silent"},
         {{"10", "ef"}, {"10", nullptr}, {"18", "e7"}}},
        {"--battery", {"--usb", "--battery", "7000"}, {{"30", "cf581b"}}},
        {"--battery 0", {"--usb", "--battery", "0"}, {{"30", "cf0000"}}},
        {"--drop 0 --corrupt 0",
         {"--usb", "--drop", "0", "--corrupt", "0"},
         {{"10", "ef"}, {"18", "e7"}}},
        {"--corrupt 1",
         {"--usb", "--corrupt", "1"},
         {{"10", "ef", false, true}, {"18", "e7", false, true}}},
        {"On-Off button on SIGUSR1", {"--usb"}, {{"60", "9f"}, {"18", "e7", true}}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString trace = dir.filePath("trace");
        // The trace file is the only way to see the brick's power-on from outside the process.
        Rcxsim sim(QStringList{"--clock=fast", "--trace", trace} + row.args);
        // An empty device means rcxsim printed no line; its stderr shows why.
        ASSERT_FALSE(sim.device().isEmpty()) << sim.process().readAllStandardError().toStdString();
        PtyClient client(sim.device());
        ASSERT_TRUE(client.isOpen());
        const bool usb = row.args.contains("--usb");
        for (const Step &step : row.steps) {
            SCOPED_TRACE(step.request);
            if (step.pressOn) {
                // The signal is handled asynchronously, so the trace is polled for the power-on
                // line before the request is sent. Sending earlier would reach a brick that is
                // still off.
                ASSERT_EQ(::kill(pid_t(sim.process().processId()), SIGUSR1), 0);
                static const QRegularExpression on(" power-on$");
                QElapsedTimer waited;
                waited.start();
                while (readLines(trace).filter(on).isEmpty() && waited.elapsed() < 5000)
                    QThread::msleep(10);
                ASSERT_FALSE(readLines(trace).filter(on).isEmpty());
            }
            const QByteArray request = encodeReply(hex(step.request), false);
            client.send(request);
            // Over the serial tower the pty echoes the request bytes before any answer.
            QByteArray expected = usb ? QByteArray() : request;
            if (step.reply)
                expected += encodeReply(hex(step.reply), false);
            // Nothing is read for a silent repeat over USB; a stray byte would then show up in the
            // next step's answer.
            if (expected.isEmpty())
                continue;
            // Reads exactly the expected length, so bytes beyond it stay for the next step.
            const QByteArray got = client.receive(int(expected.size()));
            if (step.corrupted) {
                EXPECT_EQ(got.size(), expected.size());
                EXPECT_NE(got, expected);
            } else {
                EXPECT_EQ(got.toHex(' '), expected.toHex(' '));
            }
        }
    }
}

TEST(RcxsimClients, NqcDownloadsRunsAndQueries)
{
    REQUIRE_TOOL(nqc);
    QTemporaryDir dir;
    const QString trace = dir.filePath("trace.txt");
    Rcxsim sim({"--clock=fast", "--trace", trace});
    ASSERT_FALSE(sim.device().isEmpty());
    // nqc takes the serial port as one argument glued to -S.
    const QString port = "-S" + sim.device();
    const QString program = kFixtures + "/arm.nqc";

    ToolRun run = runTool(nqcPath, {port, "-TRCX", "-d", "-pgm", "2", program, "-run"});
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_EQ(traceUntil(trace, "1000 task 0 ended"),
              (QStringList{"0 sound 5", "0 task 0 started", "0 motor A float fwd 5",
                           "0 motor A on fwd 5", "0 sound 1", "500 motor A on rev 5",
                           "1000 motor A off rev 5", "1000 sound 3", "1000 task 0 ended"}));

    // Slot 3 is empty; slot 2 still holds the program. The idle brick's clock stood still.
    EXPECT_EQ(runTool(nqcPath, {port, "-TRCX", "-pgm", "3", "-run"}).exitCode, 0);
    // The run of the empty slot added no trace line.
    EXPECT_EQ(readLines(trace).size(), 9);
    EXPECT_EQ(runTool(nqcPath, {port, "-TRCX", "-pgm", "2", "-run"}).exitCode, 0);
    // The first run's nine lines are skipped; the second run's times start at 1000, where the idle
    // clock stood.
    EXPECT_EQ(traceUntil(trace, "2000 task 0 ended").mid(9),
              (QStringList{"1000 task 0 started", "1000 motor A off rev 7",
                           "1000 motor A off fwd 7", "1000 motor A off fwd 5",
                           "1000 motor A on fwd 5", "1000 sound 1", "1500 motor A on rev 5",
                           "2000 motor A off rev 5", "2000 sound 3", "2000 task 0 ended"}));

    // nqc -raw sends the bytes as one request and prints the answer's bytes, space-separated.
    run = runTool(nqcPath, {port, "-TRCX", "-raw", "15010305070b"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains("00 03 00 01 00 03 00 09")) << run.output.toStdString();
    run = runTool(nqcPath, {port, "-TRCX", "-raw", "10"});
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
}

// Finds brickOS.srec among the files dpkg lists for the brickos package. The result is empty when
// no listed file matches, including when dpkg is missing, and the caller turns that into a skip.
QString brickOsImage()
{
    const ToolRun run = runTool("dpkg", {"-L", "brickos"}, 10000);
    for (const QString &line : run.output.split('\n'))
        if (line.endsWith("/brickOS.srec"))
            return line;
    return {};
}

// The parameter selects firmdl3's --slow mode.
class FirmdlTest : public ::testing::TestWithParam<bool>
{
};

TEST_P(FirmdlTest, DownloadsFirmwareIntoTheRom)
{
    REQUIRE_TOOL(firmdl3);
    const QString image = brickOsImage();
    if (image.isEmpty())
        SKIP_WITHOUT_PEER("brickOS.srec (package brickos)");
    // --rom starts the brick without firmware, as firmdl3 expects.
    Rcxsim sim({"--rom", "--clock=fast"});
    ASSERT_FALSE(sim.device().isEmpty());
    QStringList args{"--tty=" + sim.device(), image};
    if (GetParam())
        args.prepend("--slow");
    const ToolRun run = runTool(firmdl3Path, args);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();

    PtyClient client(sim.device());
    client.request(hex("15010305070b"));
    // The first 17 bytes are the echo of the framed request; the 23 after them are the framed
    // answer.
    const QByteArray versions = client.receive(17 + 23).mid(17);
    // Equals the answer of a brick with firmware; a ROM-only brick answers with zeros in place of
    // the last four bytes.
    EXPECT_EQ(versions.toHex(' '), encodeReply(hex("ea0003000100030009"), false).toHex(' '));
}

// Names the two cases fast and slow after the parameter.
INSTANTIATE_TEST_SUITE_P(Modes, FirmdlTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "slow" : "fast"; });

} // namespace
