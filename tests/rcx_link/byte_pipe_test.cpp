// What the link agrees to open as a tower, and what it leaves behind: a stale path to a
// reused pseudo-terminal must not turn someone's shell into a 2400 baud raw line.
#include "rcx/byte_pipe.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace
{

// A pseudo-terminal pair; with `owned`, a child process holds the slave as the controlling
// terminal of its own session, as a shell does.
class Pty
{
  public:
    explicit Pty(bool owned)
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            return;
        m_path = QString::fromLocal8Bit(ptsname(m_master));
        if (!owned)
            return;
        int ready[2];
        if (pipe(ready) != 0)
            return;
        const QByteArray slave = m_path.toLocal8Bit();
        m_child = fork();
        if (m_child == 0) {
            setsid();
            // Without O_NOCTTY the first terminal a session leader opens becomes its own.
            const int fd = ::open(slave.constData(), O_RDWR);
            const char ok = fd >= 0 ? '1' : '0';
            (void)!::write(ready[1], &ok, 1);
            pause();
            _exit(0);
        }
        char ok = '0';
        (void)!::read(ready[0], &ok, 1);
        ::close(ready[0]);
        ::close(ready[1]);
        if (ok != '1')
            m_path.clear();
    }
    ~Pty()
    {
        if (m_child > 0) {
            kill(m_child, SIGKILL);
            waitpid(m_child, nullptr, 0);
        }
        if (m_master >= 0)
            ::close(m_master);
    }
    const QString &path() const { return m_path; }
    // The slave's settings, as the master sees them.
    termios settings() const
    {
        termios t{};
        tcgetattr(m_master, &t);
        return t;
    }

  private:
    int m_master = -1;
    pid_t m_child = -1;
    QString m_path;
};

bool SameSettings(const termios &a, const termios &b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && cfgetospeed(&a) == cfgetospeed(&b);
}

TEST(BytePipe, OpensOnlyWhatCanBeATower)
{
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    Pty owned(true);
    ASSERT_FALSE(owned.path().isEmpty());
    struct Case {
        QString path;
        rcx::TowerKind kind;
        const char *error; // empty: opens
    } cases[] = {
        {plain.fileName(), rcx::TowerKind::Serial, "not a device"},
        {dir.path(), rcx::TowerKind::Serial, "Is a directory"},
        {dir.filePath(QStringLiteral("none")), rcx::TowerKind::Serial, "No such file"},
        {QStringLiteral("/dev/null"), rcx::TowerKind::Serial, "not a serial port"},
        {owned.path(), rcx::TowerKind::Serial, "a terminal in use by another program"},
        {QStringLiteral("/dev/null"), rcx::TowerKind::Usb, ""},
    };
    const termios shellSettings = owned.settings();
    for (const Case &c : cases) {
        rcx::BytePipe pipe(c.path, c.kind);
        QString error;
        const bool opened = pipe.open(&error);
        EXPECT_EQ(opened, !*c.error) << c.path.toStdString() << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
    }
    EXPECT_TRUE(SameSettings(owned.settings(), shellSettings));
}

TEST(BytePipe, ClosingGivesTheTerminalItsSettingsBack)
{
    Pty free(false);
    ASSERT_FALSE(free.path().isEmpty());
    const termios before = free.settings();
    ASSERT_TRUE(before.c_lflag & ICANON);
    rcx::BytePipe pipe(free.path(), rcx::TowerKind::Serial);
    QString error;
    ASSERT_TRUE(pipe.open(&error)) << error.toStdString();
    EXPECT_FALSE(free.settings().c_lflag & ICANON); // raw while the link has it
    pipe.close();
    EXPECT_TRUE(SameSettings(free.settings(), before));
}

// The device decides the kind, not its name: the package's /dev/rcx-tower link is the USB
// tower, and a terminal named like the USB tower still gets every serial check.
TEST(BytePipe, TheOpenedDeviceChoosesTheTowerKind)
{
    QTemporaryDir dir;
    Pty free(false), owned(true);
    ASSERT_FALSE(free.path().isEmpty());
    ASSERT_FALSE(owned.path().isEmpty());
    struct Case {
        const char *name;
        QString target;
        const char *error; // empty: opens
        rcx::TowerKind kind;
    } cases[] = {
        {"rcx-tower", QStringLiteral("/dev/zero"), "", rcx::TowerKind::Usb},
        {"legousbtower0", free.path(), "", rcx::TowerKind::Serial},
        {"legousbtower1", owned.path(), "a terminal in use by another program",
         rcx::TowerKind::Serial},
    };
    const termios shellSettings = owned.settings();
    for (const Case &c : cases) {
        const QString link = dir.filePath(QLatin1String(c.name));
        ASSERT_TRUE(QFile::link(c.target, link));
        rcx::BytePipe pipe(link);
        QString error;
        EXPECT_EQ(pipe.open(&error), !*c.error) << c.name << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
        if (!*c.error) {
            EXPECT_EQ(pipe.kind(), c.kind) << c.name;
            EXPECT_EQ(pipe.hasEcho(), c.kind == rcx::TowerKind::Serial) << c.name;
        }
    }
    EXPECT_TRUE(SameSettings(owned.settings(), shellSettings));
}

// Two programs on one tower would interleave their packets: the second open is refused
// before anything is set or sent, and the tower is free again once the first closes.
TEST(BytePipe, HoldsTheTowerAlone)
{
    Pty free(false);
    ASSERT_FALSE(free.path().isEmpty());
    for (const QString &path : {free.path(), QStringLiteral("/dev/full")}) {
        rcx::BytePipe first(path), second(path);
        QString error;
        ASSERT_TRUE(first.open(&error)) << path.toStdString() << ": " << error.toStdString();
        EXPECT_FALSE(second.open(&error)) << path.toStdString();
        EXPECT_EQ(error, rcx::kTowerInUse);
        // Another program that takes the same lock finds it taken too.
        const int other = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(other, 0);
        EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0) << path.toStdString();
        int exclusive = 0;
        if (isatty(other)) {
            // Only the superuser gets this far; for everyone else the open itself fails.
            ASSERT_EQ(::ioctl(other, TIOCGEXCL, &exclusive), 0);
            EXPECT_EQ(exclusive, 1);
        }
        first.close();
        if (isatty(other)) {
            ASSERT_EQ(::ioctl(other, TIOCGEXCL, &exclusive), 0);
            EXPECT_EQ(exclusive, 0) << "the terminal is free for others again";
        }
        ::close(other);
        EXPECT_TRUE(second.open(&error)) << path.toStdString() << ": " << error.toStdString();
    }
}

} // namespace
