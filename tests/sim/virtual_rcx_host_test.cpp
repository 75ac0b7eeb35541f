// The virtual RCX served on a pty in-process: echo, replies, program runs in virtual time,
// seeded faults.
#include "pty_client.h"
#include "sim_test_support.h"
#include "virtual_rcx_host.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace
{

const QByteArray kAliveWire = hex("55ff0010ef10ef");
const QByteArray kAliveReply = hex("55ff00ef10ef10");

// The trace's lines once `last` has appeared (or after a few seconds).
QStringList traceUntil(const QString &path, const QString &last)
{
    QElapsedTimer timer;
    timer.start();
    QStringList lines;
    while (timer.elapsed() < 5000) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly | QIODevice::Text))
            lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        if (lines.contains(last))
            break;
        QThread::msleep(10);
    }
    return lines;
}

struct LinkCase {
    bool usb;
    bool fastClock;
};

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
    client.send(kAliveWire);
    const QByteArray expected = o.usb ? kAliveReply : kAliveWire + kAliveReply;
    EXPECT_EQ(client.receive(expected.size()).toHex(' '), expected.toHex(' '));
    EXPECT_TRUE(client.receive(1, 200).isEmpty()); // nothing more
}

INSTANTIATE_TEST_SUITE_P(Links, HostLinkTest,
                         ::testing::Values(LinkCase{false, true}, LinkCase{true, true},
                                           LinkCase{false, false}, LinkCase{true, false}));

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
    const QList<QPair<QByteArray, QByteArray>> exchange = {
        {hex("250000001100"), hex("55ff00da2500ffda25")},
        {hex("4d00001100") + body + hex("00"), hex("55ff00b24d00ffb24d")},
        {hex("7100"), hex("55ff008e718e71")},
    };
    for (const auto &[request, reply] : exchange) {
        client.request(request);
        EXPECT_EQ(client.receive(reply.size()).toHex(' '), reply.toHex(' '));
    }
    EXPECT_EQ(traceUntil(o.tracePath, "6000 task 0 ended"),
              (QStringList{"0 task 0 started", "0 motor A on fwd 7", "0 sound 1", "3000 sound 1",
                           "6000 motor A off fwd 7", "6000 task 0 ended"}));
}

// Which of `count` Alive requests got their echo and reply through unharmed.
QString survivors(const SimOptions &o, int count)
{
    VirtualRcxHost host(o);
    if (!host.start(nullptr))
        return "no host";
    PtyClient client(host.devicePath());
    QString pattern;
    for (int i = 0; i < count; ++i) {
        const QByteArray wire = encodeReply(hex(i % 2 ? "18" : "10"), false);
        const QByteArray reply = encodeReply(hex(i % 2 ? "e7" : "ef"), false);
        client.send(wire);
        const QByteArray got = client.receive(wire.size() + reply.size(), 150);
        pattern += got == wire + reply ? 'r' : got.startsWith(wire) ? 'e' : '-';
    }
    return pattern;
}

TEST(VirtualRcxHost, SeededFaultsRepeat)
{
    SimOptions o;
    o.fastClock = true;
    o.dropRate = 0.3;
    o.seed = 7;
    const QString first = survivors(o, 16);
    EXPECT_EQ(survivors(o, 16), first);
    EXPECT_TRUE(first.contains('r') && first.contains('-')) << first.toStdString();
    o.seed = 8;
    EXPECT_NE(survivors(o, 16), first);
}

TEST(VirtualRcxHost, CorruptionAndMuting)
{
    SimOptions o;
    o.fastClock = true;
    o.corruptRate = 1.0;
    EXPECT_EQ(survivors(o, 4).count('r'), 0);
    o.corruptRate = 0;
    o.muteAfter = 3;
    EXPECT_EQ(survivors(o, 5), "rrree"); // the tower still echoes
}

TEST(VirtualRcxHost, StartFailsClearlyAndStopIsIdempotent)
{
    SimOptions o;
    o.tracePath = "/nonexistent-folder/trace.txt";
    VirtualRcxHost host(o);
    EXPECT_TRUE(host.devicePath().isEmpty());
    QString error;
    EXPECT_FALSE(host.start(&error));
    EXPECT_TRUE(error.contains("/nonexistent-folder/trace.txt")) << error.toStdString();
    host.stop();
    host.stop();
}

} // namespace
