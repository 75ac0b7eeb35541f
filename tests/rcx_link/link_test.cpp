// The transport and link over a pty against a scripted brick: toggle bit, retries, echo,
// unplugging, and task downloads with refused and lost blocks.
#include "fake_brick.h"
#include "rcx/opcodes.h"
#include "rcx/packet.h"
#include "rcx/rcx_link.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{

using rcx::LinkFault;

QByteArray pattern(int n)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out.append(char(i * 7 + 3));
    return out;
}

class LinkOverPty : public ::testing::Test
{
  protected:
    void connect(FakeBrick::Responder responder, bool echo = true)
    {
        brick = std::make_unique<FakeBrick>(std::move(responder), echo);
        pipe = std::make_unique<rcx::BytePipe>(brick->devicePath(), rcx::TowerKind::Serial);
        QString error;
        ASSERT_TRUE(pipe->open(&error)) << error.toStdString();
        link = std::make_unique<rcx::RcxLink>(*pipe, QStringLiteral("COM4"));
    }
    QList<uint8_t> opcodesSent() const
    {
        QList<uint8_t> ops;
        for (const QByteArray &r : brick->requests())
            ops.append(uint8_t(r[0]));
        return ops;
    }

    // For the tests that set it on the link or the brick: outlives both.
    StepClock clock;
    std::unique_ptr<FakeBrick> brick;
    std::unique_ptr<rcx::BytePipe> pipe;
    std::unique_ptr<rcx::RcxLink> link;
};

TEST_F(LinkOverPty, NewCommandsFlipTheToggleBitAndRetriesRepeatTheMessage)
{
    int seen = 0;
    // The first Alive's reply is lost; the retry is the identical message, so a brick that
    // heard it does not take it for a new command.
    connect([&](const QByteArray &) -> std::optional<QByteArray> {
        if (seen++ == 0)
            return std::nullopt;
        return QByteArray();
    });
    EXPECT_TRUE(link->alive().ok());
    EXPECT_TRUE(link->alive().ok());
    EXPECT_TRUE(link->direct(QByteArray::fromHex("5105")).ok());
    EXPECT_TRUE(link->direct(QByteArray::fromHex("5105")).ok());
    EXPECT_EQ(opcodesSent(), (QList<uint8_t>{0x10, 0x10, 0x18, 0x51, 0x59}));
    EXPECT_EQ(link->transport().stats().retries, 1);
}

TEST_F(LinkOverPty, FaultsNameTheirCause)
{
    struct Case {
        const char *name;
        bool echo;
        bool answer;
        bool unplug;
        LinkFault::Code code;
        const char *text;
    } cases[] = {
        {"no echo", false, false, false, LinkFault::TowerNotResponding,
         "Tower not responding (COM4)"},
        {"no brick", true, false, false, LinkFault::NoReply, "No reply from RCX (COM4)"},
        {"unplugged", true, true, true, LinkFault::TowerDisconnected, "Tower disconnected (COM4)"},
    };
    for (const Case &c : cases) {
        const bool answer = c.answer;
        connect(
            [answer](const QByteArray &) -> std::optional<QByteArray> {
                return answer ? std::optional<QByteArray>(QByteArray()) : std::nullopt;
            },
            c.echo);
        if (c.unplug)
            brick->hangUp();
        const LinkFault f = link->alive();
        EXPECT_EQ(f.code, c.code) << c.name;
        EXPECT_EQ(f.text, QString::fromLatin1(c.text)) << c.name;
    }
}

TEST_F(LinkOverPty, VersionsAndBatteryDecodeTheirByteOrder)
{
    connect([](const QByteArray &p) -> std::optional<QByteArray> {
        switch (rcx::Op(rcx::plain(uint8_t(p[0])))) {
        case rcx::Op::GetVersions:
            return QByteArray::fromHex("0003000100030009");
        case rcx::Op::GetBattery:
            return QByteArray::fromHex("1e24");
        default:
            return QByteArray();
        }
    });
    rcx::Versions v;
    ASSERT_TRUE(link->versions(&v).ok());
    EXPECT_EQ(v.text(), QStringLiteral("ROM 03.01 / FW 03.09"));
    int mv = 0;
    ASSERT_TRUE(link->battery(&mv).ok());
    EXPECT_EQ(mv, 0x241e);
}

TEST_F(LinkOverPty, TaskDownloadSurvivesRefusedAndLostBlocks)
{
    struct Case {
        const char *name;
        int size;
        int corruptOnce; // block index answered with status 3 once (-1: none)
        int loseReplyOf; // block index whose first reply is lost (-1: none)
    } cases[] = {
        {"one block", 8, -1, -1},         {"three blocks", 100, -1, -1},
        {"checksum refused", 100, 2, -1}, {"reply lost", 100, -1, 1},
        {"last reply lost", 100, -1, 0},
    };
    for (const Case &c : cases) {
        auto model = std::make_shared<TaskBrick>();
        bool corrupted = false, lost = false;
        model->corrupt = [&](const QByteArray &p) {
            if (!corrupted && uint8_t(p[1]) == c.corruptOnce) {
                corrupted = true;
                return 3;
            }
            return 0;
        };
        connect([model, &lost, &c](const QByteArray &p) -> std::optional<QByteArray> {
            auto reply = (*model)(p);
            const bool transfer = rcx::plain(uint8_t(p[0])) == uint8_t(rcx::Op::TransferData);
            if (transfer && !lost && uint8_t(p[1]) == c.loseReplyOf && reply) {
                lost = true;
                return std::nullopt;
            }
            return reply;
        });
        link->setTaskBlockSize(40);
        const QByteArray code = pattern(c.size);
        EXPECT_TRUE(link->downloadTask(3, code).ok()) << c.name;
        EXPECT_EQ(model->held(3), code) << c.name;
    }
}

// A brick that refuses blocks longer than 50 bytes gets the task once a restart has halved
// the blocks twice (200, 100, 50).
TEST_F(LinkOverPty, ARestartHalvesTheBlocks)
{
    auto model = std::make_shared<TaskBrick>();
    model->corrupt = [](const QByteArray &p) {
        const int length = uint8_t(p[3]) | (uint8_t(p[4]) << 8);
        return length > 50 ? 3 : 0;
    };
    connect([model](const QByteArray &p) { return (*model)(p); });
    ASSERT_EQ(link->taskBlockSize(), 200);
    const QByteArray code = pattern(150);
    EXPECT_TRUE(link->downloadTask(1, code).ok());
    EXPECT_EQ(model->held(1), code);
}

// A long reply takes long on the wire: one that comes within its own transmission time is
// taken at the first attempt, not given up on as if it were as short as the request.
TEST_F(LinkOverPty, TheWaitGrowsWithTheReplysLength)
{
    const int replyBytes = rcx::replyDataBytes(uint8_t(rcx::Op::GetMemoryMap));
    const QByteArray map(replyBytes, '\x5a');
    // The last byte of a paced reply arrives after most of its wire time.
    const auto delay =
        std::chrono::milliseconds(int(0.7 * rcx::wireSize(1 + replyBytes) * rcx::kMsPerByte));
    connect([map, delay](const QByteArray &) -> std::optional<QByteArray> {
        std::this_thread::sleep_for(delay);
        return map;
    });
    QByteArray reply;
    EXPECT_EQ(
        link->transport().request(QByteArray(1, char(rcx::Op::GetMemoryMap)), replyBytes, &reply),
        rcx::LinkStatus::Ok);
    EXPECT_EQ(reply, map);
    EXPECT_EQ(link->transport().stats().retries, 0);
}

TEST_F(LinkOverPty, MemoryFullStopsTheDownload)
{
    auto model = std::make_shared<TaskBrick>();
    model->memory = 100;
    connect([model](const QByteArray &p) { return (*model)(p); });
    const LinkFault f = link->downloadTask(0, pattern(300));
    EXPECT_EQ(f.code, LinkFault::MemoryFull);
    EXPECT_EQ(f.text, QStringLiteral("Not enough memory on the RCX for task 0 (COM4)"));
    EXPECT_TRUE(model->held(0).isEmpty());
}

} // namespace

// A download right after the port test does not repeat its handshake: the brick's fresh
// answer stands for the Alive it begins with, and a failed exchange ends that.
TEST_F(LinkOverPty, ADownloadDoesNotRepeatAFreshHandshake)
{
    auto model = std::make_shared<TaskBrick>();
    bool silent = false;
    connect([model, &silent](const QByteArray &p) -> std::optional<QByteArray> {
        return silent ? std::nullopt : (*model)(p);
    });
    rcx::Versions v;
    ASSERT_TRUE(link->versions(&v).ok());
    EXPECT_TRUE(link->beginProgram(2).ok()); // select, stop, delete
    EXPECT_EQ(opcodesSent(), (QList<uint8_t>{0x15, 0x91, 0x50, 0x40}));
    // A brick that stopped answering is asked again, and its silence shows.
    silent = true;
    EXPECT_FALSE(link->direct(QByteArray::fromHex("5105")).ok());
    EXPECT_FALSE(link->beginProgram(2).ok());
    EXPECT_EQ(rcx::plain(uint8_t(opcodesSent().last())), uint8_t(rcx::Op::Alive));
}

namespace
{

bool isOp(const QByteArray &request, rcx::Op op)
{
    return rcx::plain(uint8_t(request[0])) == uint8_t(op);
}

// Every retry starts the quiet time after the last byte the brick sent, a late reply heard
// while the retry waits included; a first send waits only for the line to turn around.
TEST_F(LinkOverPty, ARetryWaitsTheQuietTimeAfterTheBricksLastByte)
{
    std::atomic<int> heard{0};
    connect([&](const QByteArray &) -> std::optional<QByteArray> {
        return ++heard == 2 ? std::nullopt : std::optional<QByteArray>(QByteArray());
    });
    brick->setClock(&clock);
    link->transport().setClock(&clock);
    bool lateSent = false;
    clock.onSleep = [&] {
        if (heard == 2 && !lateSent) {
            lateSent = true;
            brick->sendNow(rcx::encodePacket(QByteArray(1, char(~uint8_t(rcx::Op::Alive)))));
        }
    };
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(link->alive().ok());
    ASSERT_TRUE(lateSent);
    const QList<qint64> quiet = brick->quietBefore();
    ASSERT_EQ(quiet.size(), 4); // the second Alive went twice
    const int q = rcx::RcxTransport::kQuietMs;
    EXPECT_LT(quiet[1], q) << "a first send right after a reply";
    EXPECT_GE(quiet[2], q) << "the retry, after the late reply";
    EXPECT_LT(quiet[3], q) << "a first send after the retry's reply";
}

// A brick that answered a moment ago stands for the next download's Alive only while nothing
// failed since: any failure, however quick, brings the handshake back.
TEST_F(LinkOverPty, AnyFailureMakesTheNextDownloadShakeHandsAgain)
{
    const struct {
        const char *name;
        std::function<void(rcx::RcxLink &, FakeBrick &, std::atomic<bool> &)> fail;
    } cases[] = {
        {"one unanswered request",
         [](rcx::RcxLink &l, FakeBrick &, std::atomic<bool> &silent) {
             silent = true;
             EXPECT_FALSE(l.alive(1).ok());
             silent = false;
         }},
        {"a tower echo test without echo",
         [](rcx::RcxLink &l, FakeBrick &b, std::atomic<bool> &) {
             b.setEcho(false);
             EXPECT_NE(l.transport().echoTest(1), rcx::LinkStatus::Ok);
             b.setEcho(true);
         }},
        {"a cancelled request",
         [](rcx::RcxLink &l, FakeBrick &, std::atomic<bool> &) {
             const std::atomic<bool> cancel{true};
             l.setCancelFlag(&cancel);
             EXPECT_EQ(l.alive().code, LinkFault::Cancelled);
             l.setCancelFlag(nullptr);
         }},
    };
    for (const auto &c : cases) {
        // The clock moves only by the transport's sleeps: every failure is a quick one.
        auto model = std::make_shared<TaskBrick>();
        std::atomic<bool> silent{false};
        connect([model, &silent](const QByteArray &p) -> std::optional<QByteArray> {
            return silent ? std::nullopt : (*model)(p);
        });
        link->transport().setClock(&clock);
        rcx::Versions v;
        ASSERT_TRUE(link->versions(&v).ok()) << c.name;
        c.fail(*link, *brick, silent);
        const qsizetype mark = brick->requests().size();
        ASSERT_TRUE(link->beginProgram(-1).ok()) << c.name;
        const QList<QByteArray> sent = brick->requests().mid(mark);
        ASSERT_FALSE(sent.isEmpty()) << c.name;
        EXPECT_TRUE(isOp(sent[0], rcx::Op::Alive)) << c.name << ": " << sent[0].toHex().data();
    }
}

// A slot selection stands for the next download only when nothing else was exchanged since:
// another exchange (which may have been another selection) makes the download select again.
TEST_F(LinkOverPty, ASelectionFollowedByAnotherExchangeIsSelectedAgain)
{
    const struct {
        const char *name;
        std::function<void(rcx::RcxLink &)> between;
        bool selectsAgain;
    } cases[] = {
        {"nothing between", [](rcx::RcxLink &) {}, false},
        {"a battery query",
         [](rcx::RcxLink &l) {
             int mv = 0;
             EXPECT_TRUE(l.battery(&mv).ok());
         },
         true},
        {"another slot selected directly",
         [](rcx::RcxLink &l) { EXPECT_TRUE(l.direct(QByteArray::fromHex("9104")).ok()); }, true},
        {"a tower echo test", [](rcx::RcxLink &l) { l.transport().echoTest(); }, true},
    };
    for (const auto &c : cases) {
        auto model = std::make_shared<TaskBrick>();
        connect([model](const QByteArray &p) { return (*model)(p); });
        link->transport().setClock(&clock);
        ASSERT_TRUE(link->selectProgram(2).ok()) << c.name;
        c.between(*link);
        const qsizetype mark = brick->requests().size();
        ASSERT_TRUE(link->beginProgram(2).ok()) << c.name;
        QStringList selected;
        for (const QByteArray &r : brick->requests().mid(mark))
            if (isOp(r, rcx::Op::SelectProgram))
                selected << QString::fromLatin1(r.mid(1).toHex());
        EXPECT_EQ(selected, c.selectsAgain ? QStringList{"02"} : QStringList{}) << c.name;
    }
}

// A tower that never hears itself is the fault, also for the commands that must not run twice
// (their "may or may not" is for a brick that stays silent behind a working tower).
TEST_F(LinkOverPty, ATowerThatNeverEchoesIsReportedForEveryCommand)
{
    const struct {
        const char *name;
        QByteArray payload;
    } cases[] = {{"Play sound", QByteArray::fromHex("5105")},
                 {"Start task", QByteArray::fromHex("1300")},
                 {"Stop all tasks", QByteArray::fromHex("50")}};
    for (const auto &c : cases) {
        // Nothing goes out through it, so nothing comes back.
        connect([](const QByteArray &) { return std::optional<QByteArray>(); }, false);
        const LinkFault f = link->direct(c.payload);
        EXPECT_EQ(f.code, LinkFault::TowerNotResponding) << c.name;
        EXPECT_EQ(f.text, QStringLiteral("Tower not responding (COM4)")) << c.name;
    }
}

// A block the brick keeps refusing goes three times; then the task starts over with blocks
// half as long, down to 20 bytes, three starts in all.
TEST_F(LinkOverPty, ARefusedBlockGoesThreeTimesThenTheTaskRestartsWithHalvedBlocks)
{
    auto model = std::make_shared<TaskBrick>();
    model->corrupt = [](const QByteArray &p) { return p[1] == 1 && p[2] == 0 ? 3 : 0; };
    connect([model](const QByteArray &p) { return (*model)(p); });
    link->setTaskBlockSize(80);
    const LinkFault f = link->downloadTask(1, pattern(200));
    EXPECT_EQ(f.code, LinkFault::BlockChecksum);
    QStringList sent; // "start", or a block as index:length
    for (const QByteArray &r : brick->requests()) {
        if (isOp(r, rcx::Op::StartTaskDownload))
            sent << "start";
        else if (isOp(r, rcx::Op::TransferData))
            sent << QStringLiteral("%1:%2").arg(uint8_t(r[1])).arg(uint8_t(r[3]));
    }
    EXPECT_EQ(sent, QStringList({"start", "1:80", "1:80", "1:80", "start", "1:40", "1:40", "1:40",
                                 "start", "1:20", "1:20", "1:20"}));
    EXPECT_TRUE(model->held(1).isEmpty());
}

} // namespace
