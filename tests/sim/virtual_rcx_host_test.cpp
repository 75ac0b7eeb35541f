// The virtual RCX served on a pty in-process: echo, replies, program runs in virtual time,
// seeded faults.
#include "pty_client.h"
#include "sim_test_support.h"
#include "virtual_rcx_host.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Alive and its reply, plain and with the toggle bit set (10 to 18); each reply opcode is the
// complement of the request's, as ef is of 10 and e7 of 18.
const QByteArray kAliveWire = hex("55ff0010ef10ef");
const QByteArray kAliveReply = hex("55ff00ef10ef10");
const QByteArray kToggledAliveWire = hex("55ff0018e718e7");
const QByteArray kToggledAliveReply = hex("55ff00e718e718");

// A tower kind and a clock mode; the echo test runs all four combinations.
struct LinkCase {
    bool usb;
    bool fastClock;
};

void PrintTo(const LinkCase &c, std::ostream *os)
{
    *os << (c.usb ? "USB tower" : "serial tower")
        << (c.fastClock ? ", fast clock" : ", real clock");
}

class HostLinkTest : public ::testing::TestWithParam<LinkCase>
{
};

TEST_P(HostLinkTest, SerialTowerEchoesUsbDoesNot)
{
    SimOptions o;
    o.usb = GetParam().usb;
    o.fastClock = GetParam().fastClock;
    VirtualRcxHost host(o);
    QString error;
    ASSERT_TRUE(host.start(&error)) << error.toStdString();
    PtyClient client(host.devicePath());
    ASSERT_TRUE(client.isOpen());
    // Alive twice (the toggle bit flipped): a byte more after the first answer would show
    // at the start of the second.
    for (const QByteArray &wire : {kAliveWire, kToggledAliveWire}) {
        const QByteArray reply = wire == kAliveWire ? kAliveReply : kToggledAliveReply;
        client.send(wire);
        // A serial tower returns the request bytes before the reply, so the expected read is their
        // concatenation.
        const QByteArray expected = o.usb ? reply : wire + reply;
        EXPECT_EQ(client.receive(expected.size()).toHex(' '), expected.toHex(' '));
    }
}

INSTANTIATE_TEST_SUITE_P(Links, HostLinkTest,
                         ::testing::Values(LinkCase{false, true}, LinkCase{true, true},
                                           LinkCase{false, false}, LinkCase{true, false}),
                         [](const auto &info) {
                             // Names such as serial_fast or usb_real, as gtest parameter names
                             // must be plain identifiers.
                             return std::string(info.param.usb ? "usb" : "serial") +
                                    (info.param.fastClock ? "_fast" : "_real");
                         });

TEST(VirtualRcxHost, FastClockRunsADownloadedProgramInVirtualTime)
{
    QTemporaryDir dir;
    SimOptions o;
    o.fastClock = true;
    o.usb = true;
    o.tracePath = dir.filePath("trace.txt");
    VirtualRcxHost host(o);
    ASSERT_TRUE(host.start(nullptr));
    PtyClient client(host.devicePath());
    // On(A); repeat(2){PlaySound(1); Wait(300);} Off(A)
    const QByteArray body = hex("2181 820202 3709 5101 43022c01 2789 2141");
    // Request payloads, unlike the framed bytes given to send(), paired with the full framed
    // replies; every reply opcode is the complement of the request's (25 to da, 4d to b2, 71 to
    // 8e). The body is 17 bytes, so its length goes little-endian as 11 00 in both the start and
    // the transfer, which uses block index 0 as the last block of a task download.
    const QList<QPair<QByteArray, QByteArray>> exchange = {
        {hex("250000001100"), hex("55ff00da2500ffda25")},
        {hex("4d00001100") + body + hex("00"), hex("55ff00b24d00ffb24d")},
        {hex("7100"), hex("55ff008e718e71")},
    };
    for (const auto &[request, reply] : exchange) {
        client.request(request);
        EXPECT_EQ(client.receive(reply.size()).toHex(' '), reply.toHex(' '));
    }
    // The program runs on after the last reply, so the trace is polled until its final line, for
    // up to five seconds.
    EXPECT_EQ(traceUntil(o.tracePath, "6000 task 0 ended"),
              (QStringList{"0 task 0 started", "0 motor A on fwd 7", "0 sound 1", "3000 sound 1",
                           "6000 motor A off fwd 7", "6000 task 0 ended"}));
}

// The replies to `count` requests sent in one go (USB tower, so no echo), as the brick's
// faults let them through.
QByteArray replies(SimOptions o, int count)
{
    // Forcing a USB tower removes the echo, so only replies are read.
    o.usb = true;
    o.fastClock = true;
    VirtualRcxHost host(o);
    if (!host.start(nullptr))
        return "no host";
    PtyClient client(host.devicePath());
    QByteArray wire;
    // encodeReply frames 10 exactly as kAliveWire; alternating it with 18 flips the toggle bit so
    // no request counts as a repeat of the one before.
    for (int i = 0; i < count; ++i)
        wire += encodeReply(hex(i % 2 ? "18" : "10"), false);
    client.send(wire);
    return client.receiveUntilQuiet().toHex();
}

// Hex text of one plain and one toggled Alive reply, 14 bytes or 28 characters; the sizes below
// are compared in these characters.
const QByteArray kAliveReplies = (hex("55ff00ef10ef10") + hex("55ff00e718e718")).toHex();

TEST(VirtualRcxHost, SeededFaultsRepeat)
{
    SimOptions o;
    o.dropRate = 0.3;
    o.seed = 7;
    // Twenty requests give ten such pairs when nothing is dropped, so the size bounds show that
    // some but not all replies came through.
    const QByteArray first = replies(o, 20);
    // The same seed must drop the same replies.
    EXPECT_EQ(replies(o, 20), first);
    EXPECT_GT(first.size(), 0);
    EXPECT_LT(first.size(), 10 * kAliveReplies.size());
    o.seed = 8;
    // Another seed must give another pattern of drops.
    EXPECT_NE(replies(o, 20), first);
}

TEST(VirtualRcxHost, CorruptionAndMuting)
{
    SimOptions o;
    o.corruptRate = 1.0;
    // Corruption alters the bytes of both replies but not their length.
    const QByteArray corrupted = replies(o, 2);
    EXPECT_EQ(corrupted.size(), kAliveReplies.size());
    EXPECT_NE(corrupted, kAliveReplies);
    o.corruptRate = 0;
    o.muteAfter = 3;
    // With muteAfter 3, six requests bring three replies: the first pair and, as the first half of
    // kAliveReplies, the plain Alive reply.
    EXPECT_EQ(replies(o, 6), kAliveReplies + kAliveReplies.left(kAliveReplies.size() / 2));
}

TEST(VirtualRcxHost, StartFailsClearlyAndStopIsIdempotent)
{
    SimOptions o;
    o.tracePath = "/nonexistent-folder/trace.txt";
    VirtualRcxHost host(o);
    // No device path exists before start().
    EXPECT_TRUE(host.devicePath().isEmpty());
    QString error;
    EXPECT_FALSE(host.start(&error));
    // The error must name the trace path that could not be opened.
    EXPECT_TRUE(error.contains("/nonexistent-folder/trace.txt")) << error.toStdString();
    // Stopping twice after a failed start must not fail.
    host.stop();
    host.stop();
}

// At a path others may write (/tmp) the trace is not a way into another file: a link there is
// not followed, another user's file is left as it is, and a FIFO does not hold the start up.
TEST(VirtualRcxHost, TraceIsWrittenOnlyIntoTheUsersOwnRegularFile)
{
    QTemporaryDir dir;
    const QString victim = dir.filePath("victim");
    const QString trace = dir.filePath("trace");
    const auto makeVictim = [&] {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("keep me\n");
    };
    // Each case prepares the trace path and names the text the start error must contain, or
    // nullptr when the trace is expected to be written.
    const struct {
        const char *name;
        std::function<void()> make; // what is at the trace's path before the start
        const char *why;            // nullptr: the trace is written
        bool needsRoot = false;
    } cases[] = {
        {"nothing", [] {}, nullptr},
        {"the user's own old trace", [&] { QFile::copy(victim, trace); }, nullptr},
        {"a link to the user's file", [&] { QFile::link(victim, trace); }, "symbolic link"},
        {"a link to nothing yet", [&] { QFile::link(dir.filePath("new"), trace); },
         "symbolic link"},
        {"a FIFO", [&] { ::mkfifo(QFile::encodeName(trace).constData(), 0600); }, "Cannot write"},
        {"a folder", [&] { QDir().mkdir(trace); }, "Cannot write"},
        {"another user's file",
         [&] {
             QFile::copy(victim, trace);
             // Handing the file to an arbitrary uid needs root, hence needsRoot for this case.
             ASSERT_EQ(::chown(QFile::encodeName(trace).constData(), 4242, 4242), 0);
         },
         "belongs to another user", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0)
            continue; // only root can give a file away
        // The path is cleared of the previous case's file, link or empty folder before the next
        // one is made.
        QFile::remove(trace);
        QDir().rmdir(trace);
        // The victim is rewritten each time so a case that changed it fails its own check.
        makeVictim();
        c.make();
        // Taken before start() so a refused start can be shown to leave an existing file or link
        // target at its old size.
        const QFileInfo before(trace);
        SimOptions o;
        o.fastClock = true;
        o.tracePath = trace;
        VirtualRcxHost host(o);
        QString error;
        EXPECT_EQ(host.start(&error), c.why == nullptr) << error.toStdString();
        if (c.why) {
            EXPECT_TRUE(error.contains(QLatin1String(c.why))) << error.toStdString();
            // A FIFO or a folder has no file size to compare.
            if (before.isFile() || before.isSymLink()) {
                EXPECT_EQ(before.size(), QFileInfo(trace).size());
            }
        } else {
            QFile written(trace);
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            // The user's old trace, a copy of the victim, must be replaced rather than appended
            // to.
            EXPECT_FALSE(written.readAll().contains("keep me"));
        }
        // A dangling link must not lead start() to create its target.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("new")));
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "keep me\n");
        // Stopped before the next case reuses the same path.
        host.stop();
    }
    QFile::remove(trace);
}

} // namespace
