// One lost reply, against the virtual brick in both of its minds about repeats (answers a
// repeat with its previous reply, or stays silent): the command acts once, and where a
// silent brick leaves that unknown the link says so instead of reporting success.
#include "fake_brick.h"
#include "rcx/opcodes.h"
#include "rcx/rcx_link.h"
#include "sim_brick.h"

#include <gtest/gtest.h>

#include <mutex>

namespace
{

using rcx::LinkFault;
using rcx::Op;

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// The virtual brick behind a tower that loses the reply to the first request `lose` picks.
struct LossyBrick {
    explicit LossyBrick(bool silentOnRepeats) : brick(false, 1)
    {
        brick.setSilentOnRepeats(silentOnRepeats);
        brick.vm().setTraceSink([this](const QString &line) { trace << line.section(' ', 1); });
    }
    std::optional<QByteArray> operator()(const QByteArray &request)
    {
        std::lock_guard<std::mutex> g(lock);
        const std::optional<QByteArray> reply = brick.handle(request);
        if (!reply)
            return std::nullopt;
        if (lose && !lost && lose(request)) {
            ++lost;
            return std::nullopt;
        }
        return reply->mid(1);
    }
    int traced(const QString &line)
    {
        std::lock_guard<std::mutex> g(lock);
        return int(trace.count(line));
    }
    QByteArray task(int n)
    {
        std::lock_guard<std::mutex> g(lock);
        return brick.task(0, n);
    }

    std::mutex lock;
    SimBrick brick;
    QStringList trace;
    std::function<bool(const QByteArray &)> lose;
    int lost = 0;
};

// A task of `n` bytes that waits a long time, so a second start would show as a restart.
QByteArray longTask(int n)
{
    QByteArray code = bytes({int(Op::Wait), 2, 0x10, 0x27});
    while (code.size() < n)
        code += bytes({int(Op::PlaySound), 1});
    return code.left(n);
}

bool isOp(const QByteArray &request, Op op)
{
    return rcx::plain(uint8_t(request[0])) == uint8_t(op);
}

TEST(LostReply, EveryCommandActsOnceWithEitherKindOfBrick)
{
    enum class Expect { Done, Unconfirmed };
    struct Case {
        const char *name;
        std::function<bool(const QByteArray &)> lose;
        // Runs the command on a brick that already holds task 0 (60 bytes).
        std::function<LinkFault(rcx::RcxLink &)> command;
        QString tracedOnce; // the trace line the command must leave exactly once
        Expect silentBrick;
        int task = -1; // a task whose code must then be `held`
        QByteArray held;
    };
    const QByteArray second = longTask(70);
    int transfers = 0;
    const Case cases[] = {
        {"Start task",
         [](const QByteArray &r) { return isOp(r, Op::StartTask); },
         [](rcx::RcxLink &l) {
             return l.direct(bytes({int(Op::StartTask), 0}));
         },
         "task 0 started",
         Expect::Unconfirmed,
         -1,
         {}},
        {"Play sound",
         [](const QByteArray &r) { return isOp(r, Op::PlaySound); },
         [](rcx::RcxLink &l) {
             return l.direct(bytes({int(Op::PlaySound), 5}));
         },
         "sound 5",
         Expect::Unconfirmed,
         -1,
         {}},
        {"a middle Transfer data block",
         [&](const QByteArray &r) { return isOp(r, Op::TransferData) && ++transfers == 2; },
         [&](rcx::RcxLink &l) { return l.downloadTask(1, second); }, QString(), Expect::Done, 1,
         second},
        {"the last Transfer data block",
         [](const QByteArray &r) { return isOp(r, Op::TransferData) && r[1] == 0 && r[2] == 0; },
         [&](rcx::RcxLink &l) { return l.downloadTask(1, second); }, QString(), Expect::Done, 1,
         second},
        {"Delete task", [](const QByteArray &r) { return isOp(r, Op::DeleteTask); },
         [](rcx::RcxLink &l) {
             return l.direct(bytes({int(Op::DeleteTask), 0}));
         },
         QString(), Expect::Done, 0, QByteArray()},
    };
    for (const Case &c : cases) {
        for (const bool silent : {false, true}) {
            const std::string name = std::string(c.name) + (silent ? ", silent brick" : "");
            auto brick = std::make_shared<LossyBrick>(silent);
            FakeBrick tower([brick](const QByteArray &p) { return (*brick)(p); });
            rcx::BytePipe pipe(tower.devicePath(), rcx::TowerKind::Serial);
            QString error;
            ASSERT_TRUE(pipe.open(&error)) << error.toStdString();
            rcx::RcxLink link(pipe, QStringLiteral("COM4"));
            link.setTaskBlockSize(20);
            ASSERT_TRUE(link.downloadTask(0, longTask(60)).ok()) << name;
            transfers = 0;
            brick->lose = c.lose;

            const LinkFault f = c.command(link);
            EXPECT_EQ(brick->lost, 1) << name;
            if (silent && c.silentBrick == Expect::Unconfirmed) {
                EXPECT_EQ(f.code, LinkFault::Unconfirmed) << name;
                EXPECT_TRUE(f.text.startsWith(QLatin1String("No reply from RCX to"))) << name;
            } else {
                EXPECT_TRUE(f.ok()) << name << ": " << f.text.toStdString();
            }
            if (!c.tracedOnce.isEmpty()) {
                EXPECT_EQ(brick->traced(c.tracedOnce), 1) << name;
            }
            if (c.task >= 0) {
                EXPECT_EQ(brick->task(c.task), c.held) << name;
            }
        }
    }
}

} // namespace
