/*
 * These tests check the ten-slot task program file. WriteProgramFile and ProgramFileBytes turn a
 * TaskTable into CR LF lines, and ReadProgramFile and ParseProgramFile turn a file or bytes back
 * into a table. Each test works in its own QTemporaryDir, reached through path(). It then compares
 * either the whole bytes against a fixture or the slot names and texts through SameSlots. Failure
 * cases start from Sentinel so that any change a failed call makes to the table shows up. Error
 * messages are checked only by substring: the file path plus a short reason.
 */
#include "document/program_file.h"

#include "document_support.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// The texts have no final line break; this table matches the two-tasks.obx fixture byte for byte.
TaskTable TwoTasks()
{
    TaskTable table;
    table.Tasks(1) = {u"Main"_s, u"STARTPROG\r\nGOTO;1\r\nENDPROG"_s};
    table.Tasks(2) = {u"New Task 2"_s, u"ARM;U;100\r\nBEEP"_s};
    return table;
}

// A table whose every field is set, to see that a failed read leaves it alone.
TaskTable Sentinel()
{
    TaskTable table;
    for (int n = 1; n <= kSlotCount; ++n)
        table.Tasks(n) = {u"keep %1"_s.arg(n), u"text %1"_s.arg(n)};
    table.CurrentTask = 3;
    table.ProgramSaved = false;
    table.FileName = u"/old.obx"_s;
    return table;
}

// Compares only names and texts; CurrentTask, ProgramSaved and FileName are checked on their own
// where they matter.
bool SameSlots(const TaskTable &a, const TaskTable &b)
{
    for (int n = 1; n <= kSlotCount; ++n)
        if (a.Tasks(n).Name != b.Tasks(n).Name || a.Tasks(n).Text != b.Tasks(n).Text)
            return false;
    return true;
}

// Each test gets a fresh scratch folder, which is removed when the fixture is destroyed.
class ProgramFile : public testing::Test
{
  protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

TEST_F(ProgramFile, WritesTheTwoTaskExampleByteForByte)
{
    QString error;
    ASSERT_TRUE(WriteProgramFile(path(u"a.obx"_s), TwoTasks(), &error)) << error.toStdString();
    EXPECT_EQ(ReadBytes(path(u"a.obx"_s)), ReadBytes(FixturePath("two-tasks.obx")));
    // The count is worked out from the block layout. Every block has four fixed lines plus a line
    // break after its text, which makes 5 per slot and 50 for ten slots. The texts add 2 + 1 inner
    // line breaks, and the end marker adds 1, for 54 in all.
    EXPECT_EQ(ReadBytes(path(u"a.obx"_s)).count("\r\n"), 54);
}

TEST_F(ProgramFile, WritesTheStartupProgram)
{
    TaskTable table;
    table.Tasks(1) = {u"Main"_s, StartupProgramText()};
    const QByteArray bytes = ProgramFileBytes(table, nullptr);
    // This shows the layout: a CR LF follows each text before [EndTask], so an empty slot yields a
    // blank line.
    EXPECT_TRUE(bytes.startsWith("[Task1]\r\n[TaskName:Main]\r\n[StartTask]\r\n"
                                 "STARTPROG\r\n\r\nENDPROG\r\n\r\n[EndTask]\r\n[Task2]\r\n"
                                 "[TaskName:]\r\n[StartTask]\r\n\r\n[EndTask]\r\n"));
    EXPECT_TRUE(bytes.endsWith("[Task10]\r\n[TaskName:]\r\n[StartTask]\r\n\r\n[EndTask]\r\n"
                               "***EOF***\r\n"));
}

// Open then save with no edit writes the very same bytes, however a text ends.
TEST_F(ProgramFile, ARoundTripWritesTheIdenticalFile)
{
    const struct {
        const char *what;
        TaskTable table;
    } cases[] = {
        {"two tasks, no final line breaks", TwoTasks()},
        {"start-up program",
         [] {
             TaskTable t;
             t.Tasks(1) = {u"Main"_s, StartupProgramText()};
             return t;
         }()},
        {"empty lines, lone LF, odd name, text in an empty slot",
         [] {
             TaskTable t = TwoTasks();
             // Leading and trailing empty lines must survive, since only one CR LF after the text
             // belongs to the format.
             t.Tasks(1).Text = u"\r\nSTARTPROG\r\n\r\nENDPROG\r\n\r\n"_s;
             t.Tasks(2) = {u"odd ] name]"_s, u"A\nB\r\n"_s};
             // Slot 5 has text but no name; it must still be written and read back.
             t.Tasks(5).Text = u"text of an empty slot"_s;
             return t;
         }()},
        {"the five unassigned bytes, an LF in a name",
         [] {
             TaskTable t = TwoTasks();
             // These decode to the C1 controls of the same number and must encode back to the same
             // bytes.
             t.Tasks(1).Text = u"STARTPROG\r\n'\u0081\u008d\u008f\u0090\u009d\r\nENDPROG"_s;
             t.Tasks(2).Name = u"Two\nLines"_s;
             return t;
         }()},
        {"every slot named and empty",
         [] {
             TaskTable t;
             for (int n = 1; n <= kSlotCount; ++n)
                 t.Tasks(n) = {u"T%1"_s.arg(n), QString()};
             return t;
         }()},
    };
    for (const auto &c : cases) {
        const QString first = path(u"first.obx"_s), second = path(u"second.obx"_s);
        ASSERT_TRUE(WriteProgramFile(first, c.table, nullptr)) << c.what;
        // The read replaces every slot's name and text but must keep CurrentTask and FileName,
        // checked just below.
        TaskTable read = Sentinel();
        QString error;
        ASSERT_TRUE(ReadProgramFile(first, read, &error)) << c.what << error.toStdString();
        EXPECT_TRUE(SameSlots(read, c.table)) << c.what;
        EXPECT_EQ(read.CurrentTask, 3) << c.what;
        EXPECT_EQ(read.FileName, u"/old.obx") << c.what;
        ASSERT_TRUE(WriteProgramFile(second, read, nullptr)) << c.what;
        // Writing what was read must reproduce the first file exactly; this is the round-trip
        // guarantee.
        EXPECT_EQ(ReadBytes(second), ReadBytes(first)) << c.what;
    }
    // A file written elsewhere in the format reads and writes back unchanged too.
    TaskTable read;
    ASSERT_TRUE(ReadProgramFile(FixturePath("two-tasks.obx"), read, nullptr));
    ASSERT_TRUE(WriteProgramFile(path(u"again.obx"_s), read, nullptr));
    EXPECT_EQ(ReadBytes(path(u"again.obx"_s)), ReadBytes(FixturePath("two-tasks.obx")));
}

// A file without any CR reads with LF as its line end, and is written back with CR LF.
TEST_F(ProgramFile, AFileWithLfLineEndsReads)
{
    const QByteArray crLf = ProgramFileBytes(TwoTasks(), nullptr);
    TaskTable read;
    QString error;
    // With no CR anywhere, LF becomes the line end and the file parses like the original.
    ASSERT_TRUE(ParseProgramFile(QByteArray(crLf).replace("\r\n", "\n"), read, &error))
        << error.toStdString();
    EXPECT_TRUE(SameSlots(read, TwoTasks()));
    EXPECT_EQ(ProgramFileBytes(read, nullptr), crLf);
    // One CR anywhere: the file reads as today, its lone LFs are characters of their lines.
    const QByteArray mixed = QByteArray(crLf).replace("\r\n", "\n").replace("BEEP\n", "BEEP\r\n");
    // A single CR LF makes CR LF the line end. The LF-separated lines then run together, and the
    // error reports that not one block was found.
    EXPECT_FALSE(ParseProgramFile(mixed, read, &error));
    EXPECT_TRUE(error.contains("ends after 0 of the ten")) << error.toStdString();
}

TEST_F(ProgramFile, ReaderTakesItsTolerances)
{
    // The first line and the start line of each block go unchecked, and a lone CR also ends a
    // line. A name line gives up its first ten characters and its last one, so "1234567890X]"
    // yields "X". Only an exact "[EndTask]" closes a text. Any line after the tenth block is
    // accepted in place of ***EOF***, and the bytes after it are ignored.
    const QByteArray bytes = "[whatever]\r[TaskName:Main]\r\nanything\r\nBEEP\r[EndTask]\r\n"
                             "[Task2]\r\n[TaskName:]\r\n[StartTask]\r\nA\nB\r\n[EndTask]\r\n" +
                             QByteArray("[T]\r\n1234567890X]\r\n[S]\r\n[EndTask]\r\n").repeated(7) +
                             "[T]\r\n[TaskName:Late]\r\n[S]\r\n[endtask]\r\n[EndTask]\r\n"
                             "not the marker\r\ntrailing junk \x01\x02";
    TaskTable table;
    QString error;
    ASSERT_TRUE(ParseProgramFile(bytes, table, &error)) << error.toStdString();
    EXPECT_EQ(table.Tasks(1).Name, u"Main");
    EXPECT_EQ(table.Tasks(1).Text, u"BEEP");
    // The writer's CR LF before [EndTask] is dropped, while the lone LF stays inside the text.
    EXPECT_EQ(table.Tasks(2).Text, u"A\nB");
    EXPECT_EQ(table.Tasks(3).Name, u"X");
    EXPECT_EQ(table.Tasks(3).Text, u"");
    EXPECT_EQ(table.Tasks(10).Name, u"Late"); // named slots need not be contiguous
    EXPECT_EQ(table.Tasks(10).Text, u"[endtask]");
}

TEST_F(ProgramFile, AnEndTaskLineInATextShiftsTheBlocks)
{
    TaskTable table;
    table.Tasks(1) = {u"Main"_s, u"A\r\n@\r\nX\r\n[TaskName:Extra]\r\nY\r\nZ"_s};
    // The writer refuses such a text, so the file is made as another program would make it.
    const QByteArray bytes =
        ProgramFileBytes(table, nullptr).replace("\r\n@\r\n", "\r\n[EndTask]\r\n");
    TaskTable read;
    QString error;
    // The early [EndTask] closes slot 1 after "A". The next lines read as a new block: "X" as its
    // header, "[TaskName:Extra]" as its name, "Y" as its start line and "Z" as its text. Every
    // written block after that lands one slot later.
    ASSERT_TRUE(ParseProgramFile(bytes, read, &error)) << error.toStdString();
    EXPECT_EQ(read.Tasks(1).Text, u"A");
    EXPECT_EQ(read.Tasks(2).Name, u"Extra");
    EXPECT_EQ(read.Tasks(2).Text, u"Z");
    EXPECT_EQ(read.Tasks(3).Name, u""); // the written block of slot 2
}

TEST_F(ProgramFile, MalformedFilesLeaveTheTableAlone)
{
    const QByteArray good = ReadBytes(FixturePath("two-tasks.obx"));
    // The truncated cases cut the good fixture at each structural point in turn.
    const qsizetype lastEndTask = good.lastIndexOf("[EndTask]");
    const struct {
        const char *what;
        QByteArray bytes;
        const char *reason;
    } cases[] = {
        {"empty file", "", "ends after 0 of the ten task blocks"},
        {"short name line", QByteArray(good).replace("[TaskName:Main]", "[Name:M]"),
         "line 2 should be a task name line"},
        {"name line of ten characters", QByteArray(good).replace("[TaskName:Main]", "[TaskName]"),
         "line 2 should be a task name line"},
        {"no [EndTask] before the end", good.left(lastEndTask), "[Task10] has no [EndTask]"},
        {"fewer than ten blocks", good.left(good.indexOf("[Task10]")), "ends after 9 of the ten"},
        {"no end item", good.left(good.indexOf("***EOF***")), "end marker (***EOF***)"},
        {"NUL byte", QByteArray(good).replace("BEEP", QByteArray("BE\0P", 4)), "NUL byte"},
        {"another format", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "NUL byte"},
    };
    for (const auto &c : cases) {
        const QString file = path(u"bad.obx"_s);
        ASSERT_TRUE(WriteBytes(file, c.bytes));
        TaskTable table = Sentinel();
        QString error;
        EXPECT_FALSE(ReadProgramFile(file, table, &error)) << c.what;
        EXPECT_TRUE(SameSlots(table, Sentinel())) << c.what;
        // Each message must contain the path, so the user knows which file failed.
        EXPECT_TRUE(error.contains(file)) << c.what << ": " << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1StringView(c.reason)))
            << c.what << ": " << error.toStdString();
    }
}

TEST_F(ProgramFile, UnreadablePathsAreReported)
{
    const QString fifo = path(u"pipe.obx"_s);
    // A FIFO exists but is not a regular file; the reader must refuse it rather than try to read
    // from it.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const struct {
        QString path;
        const char *reason;
    } cases[] = {
        {path(u"missing.obx"_s), "No such file"},
        {m_dir.path(), "is a folder"},
        {fifo, "not a regular file"},
    };
    for (const auto &c : cases) {
        TaskTable table = Sentinel();
        QString error;
        EXPECT_FALSE(ReadProgramFile(c.path, table, &error));
        EXPECT_TRUE(SameSlots(table, Sentinel()));
        EXPECT_TRUE(error.contains(c.path) && error.contains(QLatin1StringView(c.reason)))
            << error.toStdString();
    }
}

TEST_F(ProgramFile, KeepsWindows1252CharactersThatLatin1Lacks)
{
    TaskTable table = TwoTasks();
    table.Tasks(1).Text = u"' 5 \u20ac, \u201cquoted\u201d \u0160 \u0178 \u00e9 \u00ff"_s;
    table.Tasks(2).Name = u"T\u00e2che \u2122"_s;
    ASSERT_TRUE(WriteProgramFile(path(u"c.obx"_s), table, nullptr));
    const QByteArray bytes = ReadBytes(path(u"c.obx"_s));
    // The euro, curly quotes, Š and Ÿ land on bytes 0x80 to 0x9F, where Latin-1 has only controls.
    EXPECT_TRUE(bytes.contains("' 5 \x80, \x93quoted\x94 \x8a \x9f \xe9 \xff"));
    TaskTable read;
    ASSERT_TRUE(ReadProgramFile(path(u"c.obx"_s), read, nullptr));
    EXPECT_EQ(read.Tasks(1).Text, table.Tasks(1).Text);
    EXPECT_EQ(read.Tasks(2).Name, table.Tasks(2).Name);
}

TEST_F(ProgramFile, RefusesUnstorableCharactersWithoutWriting)
{
    const QString existing = path(u"existing.obx"_s), fresh = path(u"fresh.obx"_s);
    ASSERT_TRUE(WriteBytes(existing, "old content"));
    const struct {
        int slot;
        bool inName;
        QString text;
        const char *shown;
    } cases[] = {
        {1, false, u"STARTPROG\r\n' \u0101"_s, "\"\u0101\" (U+0101)"},
        {3, true, u"Task \U0001F600"_s, "(U+1F600)"},
        {2, false, u"\u0080"_s, "(U+0080)"}, // a C1 control that no byte stands for
        // What would not read back as written: an [EndTask] line, a CR in a name, NUL.
        {1, false, u"STARTPROG\r\n[EndTask]\r\nENDPROG"_s, "Line 2 of task 0 reads [EndTask]"},
        {2, true, u"Two\rLines"_s, "carriage return (CR)"},
        {2, false, u"BEEP"_s + QChar() + u"X"_s, "NUL"},
    };
    for (const auto &c : cases) {
        TaskTable table = TwoTasks();
        (c.inName ? table.Tasks(c.slot).Name : table.Tasks(c.slot).Text) = c.text;
        QString error;
        // The writer checks everything before touching the disk, so the old file stays and the new
        // one is never created.
        EXPECT_FALSE(WriteProgramFile(existing, table, &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.shown))) << error.toStdString();
        // Messages number tasks from zero, so slot 1 is reported as task 0.
        EXPECT_TRUE(error.contains(u"task %1"_s.arg(c.slot - 1))) << error.toStdString();
        EXPECT_TRUE(error.contains(existing));
        EXPECT_EQ(ReadBytes(existing), "old content");
        EXPECT_FALSE(WriteProgramFile(fresh, table, nullptr));
        EXPECT_FALSE(QFileInfo::exists(fresh));
    }
}

TEST_F(ProgramFile, AFailedSaveKeepsTheOldFile)
{
    const QString file = path(u"p.obx"_s);
    ASSERT_TRUE(WriteBytes(file, "old content"));
    // A file size limit makes the write fail part-way, whatever rights the test runs with.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, going over the limit makes the write fail instead of killing the test
    // process.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 64 bytes is far below the 54-line file, so the write must fail part-way.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool written = WriteProgramFile(file, TwoTasks(), &error);
    // The limit and the handler are restored before any EXPECT, so a failure cannot leak them into
    // later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_TRUE(error.contains(file)) << error.toStdString();
    // The old content must survive a write that fails part-way.
    EXPECT_EQ(ReadBytes(file), "old content");
}

TEST_F(ProgramFile, AFolderIsNotAFileToWrite)
{
    QString error;
    // A directory path must be refused, with the path named in the error.
    EXPECT_FALSE(WriteProgramFile(m_dir.path(), TwoTasks(), &error));
    EXPECT_TRUE(error.contains(m_dir.path())) << error.toStdString();
}

} // namespace
