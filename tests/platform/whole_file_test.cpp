// Every reader of outside files takes only a regular file of bounded size and never blocks;
// every writer keeps the old file when the new one could not be written whole.
#include "arm/brick_run.h"
#include "arm/run_sources.h"
#include "document/program_file.h"
#include "platform/registry.h"
#include "platform/whole_file.h"
#include "rcx/firmware_image.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// One file reader under test: the size cap it enforces, contents it must accept, and a callback
// that reads a path.
struct Reader {
    const char *name;
    qint64 cap;      // the largest file it takes
    QByteArray good; // a file it reads
    // Returns whether the read succeeded; on failure it fills the QString with a reason, which the
    // test searches for an expected phrase.
    std::function<bool(const QString &, QString *)> read;
};

std::vector<Reader> Readers()
{
    QString error;
    // The accepted program file is whatever ProgramFileBytes makes of an empty TaskTable.
    const QByteArray program = ProgramFileBytes(TaskTable{}, &error);
    return {
        {"program file", 64 << 20, program,
         [](const QString &path, QString *error) {
             TaskTable table;
             return ReadProgramFile(path, table, error);
         }},
        {"trace", arm::kMaxTraceBytes, "0 motor A on fwd 7\n",
         [](const QString &path, QString *error) {
             arm::BrickRun run;
             return arm::ReadTraceFile(path, run, error);
         }},
        {"followed trace", arm::kMaxTraceBytes, "0 motor A on fwd 7\n",
         [](const QString &path, QString *error) {
             arm::BrickRun run;
             // The follower opens the trace through its own path, so it is checked apart from the
             // one-shot trace read.
             arm::TraceFollower follower;
             return follower.open(path, run, error);
         }},
        {"firmware file", 1 << 20, "S1058000010277\n",
         [](const QString &path, QString *error) {
             rcx::FirmwareImage image;
             return rcx::readFirmwareFile(path, &image, error);
         }},
    };
}

// Open Trace, obri plot, Download Firmware, obri firmware and Open Program each on every
// kind of file: /dev/zero would fill memory, a FIFO would block for ever.
TEST(WholeFile, EveryReaderTakesOnlyABoundedRegularFile)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    // A single FIFO serves all readers. Opening it for reading blocks until a writer appears, so a
    // reader that does not reject it first would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const Reader &reader : Readers()) {
        SCOPED_TRACE(reader.name);
        const QString good = dir.filePath(QStringLiteral("good"));
        const QString large = dir.filePath(QStringLiteral("large"));
        QFile file(good);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reader.good);
        file.close();
        // This creates the file empty. truncate then extends it to cap + 1 bytes without writing
        // any data: for the firmware cap of 1 << 20 that is 1048577 bytes, one over.
        QFile(large).open(QIODevice::WriteOnly);
        ASSERT_EQ(::truncate(QFile::encodeName(large).constData(), reader.cap + 1), 0);
        const struct {
            QString path;
            const char *reason; // empty: read
        } cases[] = {
            {good, ""},
            {QStringLiteral("/dev/zero"), "it is not a regular file"},
            {fifo, "it is not a regular file"},
            {dir.path(), "it is a folder"},
            {large, "it is too large"},
        };
        for (const auto &c : cases) {
            QString error;
            // !*c.reason is true only for the empty reason, so only the good file is expected to
            // read.
            EXPECT_EQ(reader.read(c.path, &error), !*c.reason)
                << c.path.toStdString() << ": " << error.toStdString();
            // An empty reason is contained in any string, so the good file passes this check
            // whatever the error holds.
            EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
        }
        // The oversized file is removed before the next reader, which recreates it at its own cap.
        QFile::remove(large);
    }
}

// A file as large as the cap is read whole; a reader starting past the beginning reads on.
TEST(WholeFile, ReadsUpToTheCapFromAnOffset)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("file"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0123456789");
    file.close();
    QByteArray bytes;
    QString reason;
    // A cap of 10 equals the file's size, so the whole file is accepted.
    ASSERT_TRUE(ReadWholeFile(path, 10, QStringLiteral("a test"), &bytes, &reason));
    EXPECT_EQ(bytes, "0123456789");
    // Offset 4 skips "0123", and the remaining six bytes are read.
    ASSERT_TRUE(ReadWholeFile(path, 10, QStringLiteral("a test"), &bytes, &reason, 4));
    EXPECT_EQ(bytes, "456789");
    // A cap of 9 is one short of the 10-byte file, and the reason names both the given purpose and
    // the actual size.
    EXPECT_FALSE(ReadWholeFile(path, 9, QStringLiteral("a test"), &bytes, &reason));
    EXPECT_EQ(reason, QStringLiteral("it is too large for a test (10 bytes)"));
}

// A file size limit cuts every write short past 4096 bytes, as a full disk does.
class ShortWrites : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The previous limit is saved so TearDown can restore it; otherwise later tests in the
        // same process would keep the 4096-byte cap.
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &m_saved), 0);
        // Going past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. Ignoring the
        // signal makes the write fail with an error instead.
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = m_saved;
        small.rlim_cur = 4096;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    void TearDown() override
    {
        // The limit is restored before the signal handler, so SIGXFSZ is never left at its default
        // while the small cap is still in force.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_signal);
    }

    QTemporaryDir dir;

  private:
    rlimit m_saved{};
    void (*m_signal)(int) = nullptr;
};

// Returns the file's bytes, or an empty array when the file cannot be opened.
QByteArray Contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(ShortWrites, TheOldFileStaysAndTheFailureIsReported)
{
    const QString path = dir.filePath(QStringLiteral("out.svg"));
    QString reason;
    // "old" is three bytes, well under the 4096-byte limit.
    ASSERT_TRUE(WriteWholeFile(path, "old", &reason)) << reason.toStdString();
    // 7008 bytes pass the 4096-byte limit, so the write is cut short and the earlier three-byte
    // file must survive.
    EXPECT_FALSE(WriteWholeFile(path, QByteArray(7008, 'x'), &reason));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(Contents(path), "old");

    const QString program = dir.filePath(QStringLiteral("arm.obx"));
    TaskTable table;
    ASSERT_TRUE(WriteProgramFile(program, table, &reason)) << reason.toStdString();
    const QByteArray before = Contents(program);
    // A 5000-character task text makes the saved program outgrow the limit.
    table.Tasks(1).Text = QString(5000, u'x');
    EXPECT_FALSE(WriteProgramFile(program, table, &reason));
    EXPECT_TRUE(reason.startsWith(QLatin1String("Cannot save"))) << reason.toStdString();
    EXPECT_EQ(Contents(program), before);

    Registry registry(dir.filePath(QStringLiteral("user")),
                      dir.filePath(QStringLiteral("machine")));
    const std::optional<RegistryKey> key =
        registry.createKey(RegistryRoot::CurrentUser, QStringLiteral("Software\\Test"));
    ASSERT_TRUE(key);
    ASSERT_EQ(key->setString(QStringLiteral("Name"), QStringLiteral("old")), RegistryStatus::Ok);
    // The registry is also kept in files, and a value too large to write reports WriteFailed.
    EXPECT_EQ(key->setString(QStringLiteral("Name"), QString(5000, u'x')),
              RegistryStatus::WriteFailed);
    // A second Registry over the same files reads what is on disk, showing the failed write left
    // "old" in place.
    const Registry again(dir.filePath(QStringLiteral("user")),
                         dir.filePath(QStringLiteral("machine")));
    const std::optional<RegistryKey> read = again.openKey(
        RegistryRoot::CurrentUser, QStringLiteral("Software\\Test"), RegistryAccess::Read);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->stringValue(QStringLiteral("Name")), QStringLiteral("old"));
}

} // namespace
