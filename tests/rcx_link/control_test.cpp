// The infrared control against a scripted brick: one download-done per program, after the
// whole program is on the brick; errors as events within seconds; bounded queries.
#include "fake_brick.h"
#include "rcx/assembler.h"
#include "rcx/brick_listeners.h"
#include "rcx/infrared_control.h"
#include "rcx/opcodes.h"
#include "rcx/port_backend.h"
#include "rcx/port_map.h"
#include "rcx/rcx_link.h"
#include "virtual_port.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <utility>

namespace
{

class ControlOverPty : public ::testing::Test
{
  protected:
    void connect(std::shared_ptr<TaskBrick> model, bool echo = true)
    {
        brick =
            std::make_unique<FakeBrick>([model](const QByteArray &p) { return (*model)(p); }, echo);
        control = std::make_unique<InfraredControl>();
        control->setDeviceOverride(brick->devicePath());
        control->setTaskBlockSize(40);
        ASSERT_TRUE(control->openCommunication());
    }
    // What the compiler sends for a two-task program, main task's double end task included.
    void compileTwoTasks()
    {
        control->selectProgramSlot(2);
        control->beginTask(0);
        control->setPower(QStringLiteral("1"), 2, 5);
        control->beginLoop(2, 3);
        control->playSound(0);
        control->endLoop();
        control->startTask(1);
        control->endTask();
        control->endTask();
        control->beginTask(1);
        for (int i = 0; i < 30; ++i) {
            control->motorsOn(QStringLiteral("0"));
            control->wait(2, 100);
        }
        control->endTask();
    }
    // The byte code the brick should end up with for the same steps.
    static std::vector<QByteArray> expectedCode()
    {
        rcx::ProgramAssembler program;
        program.selectProgram(2);
        rcx::TaskAssembler main = program.beginTask(0);
        main.setPower(QStringLiteral("1"), 2, 5);
        main.beginLoop(2, 3);
        main.playSound(0);
        main.endLoop();
        main.startTask(1);
        const QByteArray mainCode = program.endTask(main).code;
        rcx::TaskAssembler second = program.beginTask(1);
        for (int i = 0; i < 30; ++i) {
            second.motorsOn(QStringLiteral("0"));
            second.wait(2, 100);
        }
        return {mainCode, program.endTask(second).code};
    }

    std::unique_ptr<FakeBrick> brick;
    std::unique_ptr<InfraredControl> control;
};

TEST_F(ControlOverPty, OneDownloadDoneAfterTheWholeProgramIsOnTheBrick)
{
    auto model = std::make_shared<TaskBrick>();
    connect(model);
    QSignalSpy done(control.get(), &RcxControl::downloadDone);
    QSignalSpy time(control.get(), &RcxControl::downloadTime);
    QSignalSpy errors(control.get(), &RcxControl::errorOccurred);
    QList<QByteArray> heldAtDone;
    QObject::connect(control.get(), &RcxControl::downloadDone, [&] {
        heldAtDone = {model->held(0), model->held(1)};
    });
    compileTwoTasks();
    ASSERT_TRUE(control->waitUntilIdle(20000));
    EXPECT_EQ(done.count(), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.value(0).value(1).toString().toStdString();
    const std::vector<QByteArray> expected = expectedCode();
    EXPECT_EQ(heldAtDone, (QList<QByteArray>{expected[0], expected[1]}));
    ASSERT_FALSE(time.isEmpty());
    EXPECT_GT(time.last().value(0).toInt(), 0);
    // The program download opens with alive, select program 3, stop all, delete all tasks.
    QList<QByteArray> opening;
    for (const QByteArray &r : brick->requests().mid(0, 4))
        opening.append(r.toHex());
    EXPECT_EQ(opening, (QList<QByteArray>{"10", "9102", "50", "40"}));
}

TEST_F(ControlOverPty, FailuresBecomeOneErrorEventAndNoDownloadDone)
{
    struct Case {
        const char *name;
        std::function<void(TaskBrick &, FakeBrick &)> spoil;
        const char *text;
    } cases[] = {
        {"memory full", [](TaskBrick &m, FakeBrick &) { m.memory = 10; },
         "Not enough memory on the RCX"},
        {"brick stops answering",
         [](TaskBrick &m, FakeBrick &) {
             auto heard = std::make_shared<int>(0);
             m.silence = [heard](const QByteArray &) { return ++*heard > 6; };
         },
         "No reply from RCX"},
        {"tower unplugged", [](TaskBrick &, FakeBrick &b) { b.hangUp(); }, "Tower disconnected"},
    };
    for (const Case &c : cases) {
        auto model = std::make_shared<TaskBrick>();
        connect(model);
        QSignalSpy done(control.get(), &RcxControl::downloadDone);
        QSignalSpy errors(control.get(), &RcxControl::errorOccurred);
        c.spoil(*model, *brick);
        compileTwoTasks();
        ASSERT_TRUE(control->waitUntilIdle(20000)) << c.name;
        EXPECT_EQ(done.count(), 0) << c.name;
        ASSERT_EQ(errors.count(), 1) << c.name;
        EXPECT_TRUE(errors[0][1].toString().contains(QLatin1String(c.text)))
            << c.name << ": " << errors[0][1].toString().toStdString();
    }
}

TEST_F(ControlOverPty, NextDownloadWorksOnceTheBrickIsBack)
{
    auto model = std::make_shared<TaskBrick>();
    std::atomic<bool> mute{true};
    model->silence = [&mute](const QByteArray &) { return mute.load(); };
    connect(model);
    QSignalSpy done(control.get(), &RcxControl::downloadDone);
    QSignalSpy errors(control.get(), &RcxControl::errorOccurred);
    compileTwoTasks();
    ASSERT_TRUE(control->waitUntilIdle(20000));
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(done.count(), 0);
    mute = false;
    compileTwoTasks();
    ASSERT_TRUE(control->waitUntilIdle(20000));
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(model->held(1), expectedCode()[1]);
}

TEST_F(ControlOverPty, QueriesAnswerFromTheBrickOrGiveTheirEmptyValue)
{
    auto model = std::make_shared<TaskBrick>();
    connect(model);
    EXPECT_TRUE(control->towerConnected());
    EXPECT_TRUE(control->towerWorking());
    EXPECT_TRUE(control->rcxFound());
    EXPECT_EQ(control->versionText(), QStringLiteral("ROM 03.01 / FW 03.09"));
    EXPECT_EQ(control->batteryLevel(), 0x241e);
    const QString phrase = QStringLiteral("Do you byte, when I knock?");
    EXPECT_NE(control->unlockFirmware(phrase), QStringLiteral("Unlock failed"));
    model->confirmUnlock = false;
    EXPECT_EQ(control->unlockFirmware(phrase), QStringLiteral("Unlock failed"));
    EXPECT_FALSE(brick->rawInput().contains("Do you byte"));
    model->versions = QByteArray::fromHex("0003000100000000");
    EXPECT_TRUE(control->versionText().endsWith(QLatin1String("00.00")));

    model->silence = [](const QByteArray &) { return true; };
    EXPECT_TRUE(control->versionText().isEmpty());
    EXPECT_FALSE(control->rcxFound());
    EXPECT_TRUE(control->towerWorking()); // the echo still comes back
    brick->hangUp();
    EXPECT_FALSE(control->towerWorking());
}

// Busy from the first call of a program until its last task is on the brick or it failed,
// announced after the download's own event; a query is busy only while it waits.
TEST_F(ControlOverPty, BusyWhileTheLinkIsInUse)
{
    const struct {
        const char *name;
        int memory;
        const char *outcome;
    } cases[] = {{"program on the brick", 0, "done"}, {"memory full", 10, "error"}};
    for (const auto &c : cases) {
        auto model = std::make_shared<TaskBrick>();
        if (c.memory)
            model->memory = c.memory;
        connect(model);
        QCoreApplication::processEvents();
        EXPECT_FALSE(control->isBusy()) << c.name;

        // Busy while the query uses the link, idle again as it returns (a timer looking in
        // from the event loop raced a fast worker on a loaded machine).
        QStringList duringQuery;
        const auto watch =
            QObject::connect(control.get(), &RcxControl::busyChanged,
                             [&](bool busy) { duringQuery << (busy ? "busy" : "idle"); });
        EXPECT_FALSE(control->versionText().isEmpty());
        QObject::disconnect(watch);
        EXPECT_EQ(duringQuery, QStringList({"busy", "idle"})) << c.name;
        EXPECT_FALSE(control->isBusy()) << c.name;
        QCoreApplication::processEvents();

        QStringList seen;
        QObject::connect(control.get(), &RcxControl::busyChanged,
                         [&](bool busy) { seen << (busy ? "busy" : "idle"); });
        QObject::connect(control.get(), &RcxControl::downloadDone, [&] { seen << "done"; });
        QObject::connect(control.get(), &RcxControl::errorOccurred, [&] { seen << "error"; });
        compileTwoTasks();
        EXPECT_TRUE(control->isBusy()) << c.name;
        ASSERT_TRUE(control->waitUntilIdle(20000)) << c.name;
        (void)QTest::qWaitFor([&] { return seen.contains("idle"); }, 2000);
        EXPECT_EQ(seen, QStringList({"busy", c.outcome, "idle"})) << c.name;
    }
}

TEST_F(ControlOverPty, DirectCommandsGoOutInOrderAroundAHostWait)
{
    auto model = std::make_shared<TaskBrick>();
    connect(model);
    QSignalSpy errors(control.get(), &RcxControl::errorOccurred);
    control->motorsOn(QStringLiteral("02"));
    control->wait(2, 50); // no direct form: the host waits half a second
    control->motorsOff(QStringLiteral("02"));
    control->motorsOn(QStringLiteral("X")); // an unconnected motor sends nothing
    // The query queues behind the wait and still gets its answer.
    EXPECT_EQ(control->versionText(), QStringLiteral("ROM 03.01 / FW 03.09"));
    QList<QByteArray> sent;
    for (const QByteArray &r : brick->requests())
        sent.append(r.left(2).toHex());
    // Same command twice in a row: the second goes with the toggle bit.
    EXPECT_EQ(sent, (QList<QByteArray>{"2185", "2945", "1501"}));
    control->setPower(QStringLiteral("9"), 2, 3);
    ASSERT_TRUE(control->waitUntilIdle(5000));
    EXPECT_EQ(errors.count(), 1);
}

// Task 1 needs more loop variables than task 0 left: nothing may reach the brick, whose
// slot keeps its old program.
TEST_F(ControlOverPty, AProgramThatCannotBeAssembledLeavesTheBrickUntouched)
{
    auto model = std::make_shared<TaskBrick>();
    model->tasks = {{0, QByteArray("old main")}, {1, QByteArray("old task")}};
    connect(model);
    QSignalSpy done(control.get(), &RcxControl::downloadDone);
    QSignalSpy errors(control.get(), &RcxControl::errorOccurred);
    const auto nestedLoops = [this](int task) {
        control->beginTask(task);
        for (int i = 0; i < 20; ++i)
            control->beginLoop(2, 2);
        control->playSound(0);
        for (int i = 0; i < 20; ++i)
            control->endLoop();
        control->endTask();
    };
    control->selectProgramSlot(0);
    nestedLoops(0);
    control->endTask();
    nestedLoops(1);
    control->programComplete();
    ASSERT_TRUE(control->waitUntilIdle(5000));
    EXPECT_EQ(done.count(), 0);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors[0][0].toInt(), int(rcx::AssemblyErrorNumber::OutOfVariables));
    EXPECT_TRUE(brick->requests().isEmpty());
    EXPECT_EQ(model->held(0), QByteArray("old main"));
    EXPECT_EQ(model->held(1), QByteArray("old task"));
}

// The brick refuses task 0: task 1, already queued behind it, never reaches the brick.
TEST_F(ControlOverPty, ARefusedFirstTaskKeepsTheSecondOffTheBrick)
{
    auto model = std::make_shared<TaskBrick>();
    model->refusedTasks = {0};
    connect(model);
    QSignalSpy done(control.get(), &RcxControl::downloadDone);
    QSignalSpy errors(control.get(), &RcxControl::errorOccurred);
    compileTwoTasks();
    ASSERT_TRUE(control->waitUntilIdle(20000));
    EXPECT_EQ(done.count(), 0);
    ASSERT_EQ(errors.count(), 1);
    EXPECT_EQ(errors[0][0].toInt(), int(rcx::LinkFault::TaskRefused));
    QStringList taskRequests; // what went out after the program's opening
    for (const QByteArray &r : brick->requests()) {
        const auto op = rcx::Op(rcx::plain(uint8_t(r[0])));
        if (op == rcx::Op::StartTaskDownload || op == rcx::Op::TransferData)
            taskRequests << QString::fromLatin1(r.left(4).toHex());
    }
    EXPECT_EQ(taskRequests, QStringList{"25000000"});
    EXPECT_TRUE(model->held(1).isEmpty());
}

TEST(PortMap, DefaultsAndStoredEntries)
{
    const QStringList defaults = {QStringLiteral("/dev/usb/legousbtower0"),
                                  QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyS0"),
                                  QStringLiteral("virtual")};
    for (int port = 1; port <= 4; ++port)
        EXPECT_EQ(rcx::portMapEntry(port), defaults[port - 1]) << "COM" << port;
    rcx::setPortMapEntry(2, QStringLiteral("/nonexistent/tower"));
    EXPECT_EQ(rcx::portMapEntry(2), QStringLiteral("/nonexistent/tower"));
    InfraredControl control;
    control.setSerialPortNumber(2);
    EXPECT_FALSE(control.openCommunication());
    EXPECT_FALSE(control.towerConnected());
    EXPECT_TRUE(control.versionText().isEmpty());
    rcx::setPortMapEntry(2, QString());
    EXPECT_EQ(rcx::portMapEntry(2), QStringLiteral("/dev/ttyUSB0"));
}

// A device tree standing in for /sys: `device`'s node leads to a USB device with `id`.
void FakeUsbDevice(const QString &sysRoot, const QString &device, const QString &id)
{
    struct stat info {
    };
    ASSERT_EQ(::stat(QFile::encodeName(device).constData(), &info), 0);
    const QString usb = sysRoot + QStringLiteral("/devices/usb1/1-1");
    const QString node = usb + QStringLiteral("/1-1:1.0/usbmisc/dev%1").arg(info.st_rdev);
    ASSERT_TRUE(QDir().mkpath(node));
    ASSERT_TRUE(QDir().mkpath(sysRoot + QStringLiteral("/dev/char")));
    ASSERT_TRUE(QFile::link(
        node,
        sysRoot +
            QStringLiteral("/dev/char/%1:%2").arg(major(info.st_rdev)).arg(minor(info.st_rdev))));
    for (const auto &[name, value] : {std::pair{QStringLiteral("idVendor"), id.left(4)},
                                      std::pair{QStringLiteral("idProduct"), id.mid(5)}}) {
        QFile file(usb + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(value.toLatin1() + '\n');
    }
}

// Automatic opens a USB tower known by its id, ports the user named and devices where an RCX
// answered; a default serial device, which may be any board, only when its port is chosen.
TEST(PortMap, AutomaticOpensOnlyWhatCanBeATower)
{
    QTemporaryDir towerTree, boardTree;
    FakeUsbDevice(towerTree.path(), QStringLiteral("/dev/zero"), QStringLiteral("0694:0001"));
    FakeUsbDevice(boardTree.path(), QStringLiteral("/dev/zero"), QStringLiteral("2341:0043"));
    EXPECT_TRUE(rcx::isUsbTower(QStringLiteral("/dev/zero"), towerTree.path()));
    EXPECT_FALSE(rcx::isUsbTower(QStringLiteral("/dev/zero"), boardTree.path()));
    EXPECT_FALSE(rcx::isUsbTower(QStringLiteral("/dev/full"), towerTree.path()));

    struct Case {
        const char *name;
        std::function<void()> arrange;
        int port;
        QString sysRoot;
        bool tried;
    } cases[] = {
        {"default serial device", [] {}, 2, towerTree.path(), false},
        {"default first serial port", [] {}, 3, towerTree.path(), false},
        {"default USB tower that is not there", [] {}, 1, towerTree.path(), false},
        {"named in the port map", [] { rcx::setPortMapEntry(3, QStringLiteral("/dev/ttyS0")); }, 3,
         towerTree.path(), true},
        {"an RCX answered there before",
         [] {
             rcx::setPortMapEntry(3, QString());
             rcx::rememberTowerAt(QStringLiteral("/dev/ttyUSB0"));
         },
         2, towerTree.path(), true},
        {"built-in virtual RCX", [] {}, 4, towerTree.path(), true},
        {"still not the first serial port", [] {}, 3, towerTree.path(), false},
    };
    rcx::registerPortBackend(QStringLiteral("virtual"), [] { return nullptr; });
    for (const Case &c : cases) {
        c.arrange();
        EXPECT_EQ(rcx::automaticMayTry(c.port, c.sysRoot), c.tried) << c.name;
    }
}

// Two programs with the built-in virtual brick (the window and obri): the later one's trace
// is whole, and the earlier brick's writes do not punch holes into it.
TEST(VirtualBrickTrace, ALaterBrickGetsAFileOfItsOwn)
{
    const auto trace = [] {
        QFile file(virtualTracePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    registerVirtualPort();
    InfraredControl first;
    first.setSerialPortNumber(4);
    ASSERT_TRUE(first.openCommunication());
    for (int i = 0; i < 20; ++i)
        first.playSound(1);
    ASSERT_TRUE(first.waitUntilIdle(20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return trace().count("sound 1") == 20; }, 5000));

    InfraredControl second;
    second.setSerialPortNumber(4);
    ASSERT_TRUE(second.openCommunication());
    second.playSound(2);
    ASSERT_TRUE(second.waitUntilIdle(10000));
    // The first brick writes its line before it answers: once it has played sound 3 and
    // the answer is in, a line of its that were to land here has landed.
    std::atomic<bool> played{false};
    const int listener = sim::AddBrickListener([&](const QString &line) {
        if (line.endsWith(QLatin1String(" sound 3")))
            played = true;
    });
    first.playSound(3);
    ASSERT_TRUE(first.waitUntilIdle(10000));
    sim::RemoveBrickListener(listener);
    ASSERT_TRUE(played);

    const QByteArray text = trace();
    EXPECT_TRUE(text.contains("sound 2")) << text.toStdString();
    EXPECT_FALSE(text.contains('\0'));
    EXPECT_FALSE(text.contains("sound 1"));
    EXPECT_FALSE(text.contains("sound 3"));
}

// The built-in virtual RCX reports the battery level its settings give (VirtualRcx/Battery,
// 0 to 65535 mV); a missing or unusable value leaves it at 9000 mV.
TEST(VirtualBrickSettings, BatteryLevelComesFromTheSettings)
{
    registerVirtualPort();
    const struct {
        QVariant stored; // invalid: no such setting
        int reported;
    } rows[] = {
        {QVariant(), 9000}, {7000, 7000}, {0, 0},        {65535, 65535},
        {65536, 9000},      {-1, 9000},   {"low", 9000},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.stored.toString().toStdString());
        {
            QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Ximora", "Ximora");
            if (row.stored.isValid())
                settings.setValue("VirtualRcx/Battery", row.stored);
            else
                settings.remove("VirtualRcx/Battery");
        }
        InfraredControl control;
        control.setSerialPortNumber(4);
        ASSERT_TRUE(control.openCommunication());
        EXPECT_EQ(control.batteryLevel(), row.reported);
        control.closeCommunication();
        ASSERT_TRUE(control.waitUntilIdle(10000));
    }
    QSettings(QSettings::IniFormat, QSettings::UserScope, "Ximora", "Ximora")
        .remove("VirtualRcx/Battery");
}

} // namespace
