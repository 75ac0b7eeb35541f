// Downloads to the virtual RCX through lost and corrupted bytes, a brick that falls silent
// and a tower pulled out mid-transfer: the control either reports the program downloaded
// and the brick runs exactly it, or reports an error; it never hangs.
#include "rcx/infrared_control.h"
#include "virtual_rcx_host.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace
{

constexpr int kIdleMs = 60000;

class SimLink : public ::testing::Test
{
  protected:
    void startBrick(SimOptions options)
    {
        if (host)
            host->stop();
        options.fastClock = true;
        options.tracePath = dir.filePath(QStringLiteral("trace%1").arg(++hosts));
        tracePath = options.tracePath;
        host = std::make_unique<VirtualRcxHost>(options);
        QString error;
        ASSERT_TRUE(host->start(&error)) << error.toStdString();
        control.setDeviceOverride(host->devicePath(),
                                  options.usb ? rcx::TowerKind::Usb : rcx::TowerKind::Serial);
        ASSERT_TRUE(control.openCommunication());
    }
    // Main plays 1, 2 2 2, 3 and starts task 1, which plays 0..5 over and over: long enough
    // for several Transfer data blocks.
    void compile()
    {
        control.selectProgramSlot(0);
        control.beginTask(0);
        control.playSound(1);
        control.beginLoop(2, 3);
        control.playSound(2);
        control.endLoop();
        control.playSound(3);
        control.startTask(1);
        control.endTask();
        control.endTask();
        control.beginTask(1);
        for (int i = 0; i < kSecondTaskSounds; ++i)
            control.playSound(i % 6);
        control.endTask();
    }
    static QStringList expectedSounds()
    {
        QStringList sounds = {"1", "2", "2", "2", "3"};
        for (int i = 0; i < kSecondTaskSounds; ++i)
            sounds << QString::number(i % 6);
        return sounds;
    }
    QStringList soundsInTrace() const
    {
        QFile file(tracePath);
        QStringList sounds;
        if (!file.open(QIODevice::ReadOnly))
            return sounds;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() == 3 && words[1] == "sound")
                sounds << QString::fromLatin1(words[2]);
        }
        return sounds;
    }
    // Every run of the program plays the whole sequence; a start whose reply was lost and
    // went again runs it twice.
    static void expectWholeRuns(const QStringList &sounds, quint32 seed)
    {
        const QStringList once = expectedSounds();
        ASSERT_FALSE(sounds.isEmpty()) << "seed " << seed;
        ASSERT_EQ(sounds.size() % once.size(), 0) << "seed " << seed;
        for (qsizetype at = 0; at < sounds.size(); at += once.size())
            EXPECT_EQ(sounds.mid(at, once.size()), once) << "seed " << seed;
    }
    // Starts the program (retrying a start the faults ate) and collects what it plays.
    QStringList runProgram()
    {
        const int expected = int(expectedSounds().size());
        for (int tries = 0; tries < 5 && soundsInTrace().size() < expected; ++tries) {
            control.startTask(0);
            control.waitUntilIdle(kIdleMs);
            for (int i = 0; i < 40 && soundsInTrace().size() < expected; ++i)
                QThread::msleep(50);
        }
        // A start that went twice may still be playing its second run.
        QStringList sounds = soundsInTrace();
        for (int i = 0; i < 40; ++i) {
            QThread::msleep(100);
            const QStringList later = soundsInTrace();
            if (later == sounds)
                break;
            sounds = later;
        }
        return sounds;
    }

    static constexpr int kSecondTaskSounds = 150;
    QTemporaryDir dir;
    int hosts = 0;
    QString tracePath;
    InfraredControl control;
    std::unique_ptr<VirtualRcxHost> host;
};

TEST_F(SimLink, DownloadIsWholeOrReportedAsFailedThroughFaults)
{
    int completed = 0;
    for (quint32 seed : {1u, 2u, 3u, 4u}) {
        SimOptions options;
        options.usb = seed % 2 == 0; // a USB tower has no echo
        options.dropRate = 0.05;
        options.corruptRate = 0.05;
        options.seed = seed;
        startBrick(options);
        QSignalSpy done(&control, &RcxControl::downloadDone);
        QSignalSpy errors(&control, &RcxControl::errorOccurred);
        compile();
        ASSERT_TRUE(control.waitUntilIdle(kIdleMs)) << "seed " << seed;
        if (done.count() == 1) {
            ++completed;
            EXPECT_TRUE(errors.isEmpty()) << "seed " << seed;
            expectWholeRuns(runProgram(), seed);
        } else {
            EXPECT_EQ(done.count(), 0) << "seed " << seed;
            ASSERT_FALSE(errors.isEmpty()) << "seed " << seed;
            EXPECT_FALSE(errors[0][1].toString().isEmpty());
        }
    }
    // Retries and restarts carry most downloads through this much noise.
    EXPECT_GE(completed, 2);
}

TEST_F(SimLink, SilentBrickOrPulledTowerEndsInAnErrorAndTheNextDownloadWorks)
{
    struct Case {
        const char *name;
        int muteAfter;
        bool unplug;
        const char *text;
    } cases[] = {
        {"brick falls silent", 7, false, "No reply from RCX"},
        {"tower pulled out", -1, true, "Tower disconnected"},
    };
    for (const Case &c : cases) {
        SimOptions options;
        options.muteAfter = c.muteAfter;
        control.setTaskBlockSize(50); // shorter waits for the replies that never come
        startBrick(options);
        QSignalSpy done(&control, &RcxControl::downloadDone);
        QSignalSpy errors(&control, &RcxControl::errorOccurred);
        if (c.unplug) {
            // Pull the tower once the second task's blocks are under way.
            control.setProgressHandler([&](qint64 sent, qint64) {
                if (sent > 0 && host)
                    host->stop();
            });
        }
        compile();
        ASSERT_TRUE(control.waitUntilIdle(kIdleMs)) << c.name;
        control.setProgressHandler({});
        EXPECT_EQ(done.count(), 0) << c.name;
        ASSERT_EQ(errors.count(), 1) << c.name;
        EXPECT_TRUE(errors[0][1].toString().contains(QLatin1String(c.text)))
            << c.name << ": " << errors[0][1].toString().toStdString();

        startBrick({});
        compile();
        ASSERT_TRUE(control.waitUntilIdle(kIdleMs)) << c.name;
        EXPECT_EQ(done.count(), 1) << c.name;
        EXPECT_EQ(errors.count(), 1) << c.name;
        expectWholeRuns(runProgram(), 0);
    }
}

} // namespace

namespace
{

TEST_F(SimLink, FirmwareFromAFileBringsTheBrickOutOfRomMode)
{
    SimOptions options;
    options.romOnly = true;
    startBrick(options);
    EXPECT_TRUE(control.versionText().endsWith(QLatin1String("00.00")));
    QSignalSpy done(&control, &RcxControl::downloadDone);
    QSignalSpy errors(&control, &RcxControl::errorOccurred);
    // A file that is no firmware image is refused before anything is sent.
    control.downloadFirmware(QStringLiteral(XIMORA_SOURCE_DIR "/examples/arm-dance.obx"));
    ASSERT_TRUE(control.waitUntilIdle(kIdleMs));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_TRUE(errors[0][1].toString().startsWith(QLatin1String("arm-dance.obx: line 1")));
    EXPECT_EQ(done.count(), 0);

    control.downloadFirmware(QStringLiteral("/usr/lib/brickos/brickOS.srec"));
    ASSERT_TRUE(control.waitUntilIdle(kIdleMs));
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(errors.count(), 1);
    EXPECT_NE(control.unlockFirmware(QStringLiteral("Do you byte, when I knock?")),
              QLatin1String("Unlock failed"));
    EXPECT_FALSE(control.versionText().endsWith(QLatin1String("00.00")));
}

} // namespace
