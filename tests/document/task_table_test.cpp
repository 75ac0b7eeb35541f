/*
 * Covers the task table's free functions and its deferred editor text. Those functions renumber
 * GOTO lines after a delete, delete a task, step to the next named slot and report gaps among
 * named slots. Slots are reached through Tasks(n) for n from 1 to kSlotCount, and slot n holds
 * task number n-1. Editor text is not copied on each change: editorChanged only marks a slot, and
 * the source set by setEditorSource is called when a slot is next read. The tests count those
 * calls to pin down when the pull happens.
 */
#include "document/task_table.h"

#include "document_support.h"

#include <gtest/gtest.h>

namespace
{

TEST(RenumberGotos, KeepsEveryGotoOnItsTask)
{
    // Deleting task 2 in the worked example leaves GOTO;1 alone and turns GOTO;2 into a remark,
    // since its target is gone. GOTO;3 becomes GOTO;2. Rewritten lines come out upper-cased, but
    // 'ß' stays one character and is not expanded.
    const struct {
        const char *what;
        QString before;
        int deleted;
        QString after;
    } cases[] = {
        {"worked example", u"GOTO;1\r\nGOTO;2\r\nGOTO;3"_s, 2, u"GOTO;1\r\n'GOTO;2\r\nGOTO;2"_s},
        {"first task of nine", u"GOTO;1\r\nGOTO;5\r\nGOTO;9"_s, 1,
         u"'GOTO;1\r\nGOTO;4\r\nGOTO;8"_s},
        {"lower case and remarks renumber too", u"goto;3\r\n'GOTO;3 later"_s, 1,
         u"GOTO;2\r\n'GOTO;2 LATER"_s},
        {"deleting task 9 keeps the case", u"goto;9\r\nGOTO;9\r\nbeep"_s, 9,
         u"goto;9\r\n'GOTO;9\r\nbeep"_s},
        {"case per character", u"stra\u00dfe GOTO;2"_s, 1, u"STRA\u00dfE GOTO;1"_s},
    };
    // Streaming c.what names the failing case in the report.
    for (const auto &c : cases)
        EXPECT_EQ(RenumberGotosAfterDelete(c.before, c.deleted), c.after) << c.what;
}

TEST(DeleteTask, MovesLaterSlotsDown)
{
    // Slot 1 is the main task, and slots 2 to 4 hold tasks 1 to 3.
    TaskTable table;
    table.Tasks(1) = {u"Main"_s, u"GOTO;1\r\nGOTO;2\r\nGOTO;3"_s};
    table.Tasks(2) = {u"A"_s, u"a"_s};
    table.Tasks(3) = {u"B"_s, u"b"_s};
    table.Tasks(4) = {u"C"_s, u"c goto;3"_s};
    // Task 2 is slot 3 ("B"), so after the delete "C" moves up from slot 4 into slot 3.
    ASSERT_TRUE(DeleteTask(table, 2));
    EXPECT_EQ(table.Tasks(1).Text, u"GOTO;1\r\n'GOTO;2\r\nGOTO;2");
    EXPECT_EQ(table.Tasks(2).Name, u"A");
    EXPECT_EQ(table.Tasks(3).Name, u"C");
    EXPECT_EQ(table.Tasks(3).Text, u"c goto;3"); // only the main task is rewritten
    // The slot left free at the end is emptied, not kept as a copy.
    EXPECT_TRUE(table.Tasks(4).Name.isEmpty());

    TaskTable single;
    single.Tasks(1) = {u"Main"_s, u"x"_s};
    // With only the main task named there is no task 1 to delete, so the call fails and leaves the
    // main text as it was.
    EXPECT_FALSE(DeleteTask(single, 1));
    EXPECT_EQ(single.Tasks(1).Text, u"x");
}

// With all ten slots named, every later task moves down one slot, the last one included.
TEST(DeleteTask, AFullTableKeepsItsLastTask)
{
    // Every deletable task number is tried. Names T0 to T9 carry the task number, so the expected
    // list is simply 0 to 9 without the deleted one.
    for (int deleted = 1; deleted <= 9; ++deleted) {
        TaskTable table;
        for (int n = 1; n <= kSlotCount; ++n)
            table.Tasks(n) = {u"T%1"_s.arg(n - 1), u"TEXT %1"_s.arg(n - 1)};
        ASSERT_TRUE(DeleteTask(table, deleted));
        QStringList names;
        for (int n = 1; n <= kSlotCount; ++n)
            names << table.Tasks(n).Name + u'/' + table.Tasks(n).Text;
        QStringList expected;
        for (int task = 0; task <= 9; ++task)
            if (task != deleted)
                expected << u"T%1/TEXT %1"_s.arg(task);
        // The freed last slot has an empty name and text, which joins to "/".
        expected << u"/"_s;
        EXPECT_EQ(names, expected) << "deleted task " << deleted;
    }
}

// From slot 10 the next slot wraps to 1. Once slot 4 is unnamed, slot 3 also wraps back to 1,
// while slot 2 still moves on to 3.
TEST(NextTask, CyclesThroughTheNamedSlots)
{
    TaskTable table;
    for (int n = 1; n <= kSlotCount; ++n)
        table.Tasks(n).Name = u"T"_s;
    table.CurrentTask = 10;
    EXPECT_EQ(NextTaskSlot(table), 1);
    table.Tasks(4).Name.clear();
    table.CurrentTask = 3;
    EXPECT_EQ(NextTaskSlot(table), 1);
    table.CurrentTask = 2;
    EXPECT_EQ(NextTaskSlot(table), 3);
}

// An empty string means no problem. The message names the later named slot and the first empty
// slot before it.
TEST(NamedSlots, AGapOrAnUnnamedMainTaskIsNamed)
{
    TaskTable table;
    table.Tasks(1).Name = u"Main"_s;
    table.Tasks(2).Name = u"Two"_s;
    EXPECT_EQ(NamedSlotsProblem(table), u""_s);
    table.Tasks(10).Name = u"Last"_s;
    EXPECT_EQ(NamedSlotsProblem(table), u"slot 10 is named but slot 3 before it is empty"_s);
    table.Tasks(10).Name.clear();
    table.Tasks(1).Name.clear();
    EXPECT_EQ(NamedSlotsProblem(table), u"the main task (slot 1) has no name"_s);
}

// Three changes before any read still cause no fetch. The first read pulls the editor text once,
// and later reads reuse it.
TEST(EditorText, IsFetchedOnlyWhenASlotIsRead)
{
    TaskTable table;
    table.Tasks(2) = {u"Two"_s, u"old"_s};
    int fetched = 0;
    QString editor = u"typed"_s;
    table.entries.setEditorSource([&] {
        ++fetched;
        return editor;
    });
    for (int key = 0; key < 3; ++key)
        table.entries.editorChanged(2);
    EXPECT_EQ(fetched, 0);
    EXPECT_EQ(table.Tasks(2).Text, u"typed"_s);
    EXPECT_EQ(table.Tasks(2).Text, u"typed"_s);
    EXPECT_EQ(fetched, 1) << "one fetch per change, however often it is read";

    // Reading any slot fetches first, so a change lands in the slot it was typed into
    // even when the slots move afterwards.
    table.Tasks(1) = {u"Main"_s, u""_s};
    table.Tasks(3) = {u"Three"_s, u"three"_s};
    editor = u"typed into three"_s;
    table.entries.editorChanged(3);
    // Deleting task 1 (slot 2) moves slot 3 down. The text fetched for slot 3 travels with it into
    // slot 2.
    ASSERT_TRUE(DeleteTask(table, 1));
    EXPECT_EQ(table.Tasks(2).Text, u"typed into three"_s);

    // A write to the slot comes after the fetch and wins.
    table.entries.editorChanged(2);
    // The write happens after the pending change was marked, so reading returns the written text
    // rather than the editor's.
    table.Tasks(2).Text = u"written"_s;
    EXPECT_EQ(table.Tasks(2).Text, u"written"_s);
}

// Replacing all entries, by assignment or by fill, discards a pending change without fetching it.
// Copying a table fetches first, so the copy holds fixed text.
TEST(EditorText, ReplacingEveryTaskDropsItAndCopiesDoNotFetchLater)
{
    TaskTable table;
    int fetched = 0;
    table.entries.setEditorSource([&] {
        ++fetched;
        return u"typed"_s;
    });
    table.entries.editorChanged(1);
    TaskTable read;
    read.Tasks(1) = {u"Main"_s, u"from the file"_s};
    table.entries = read.entries;
    EXPECT_EQ(table.Tasks(1).Text, u"from the file"_s);
    table.entries.editorChanged(1);
    table.entries.fill(TaskSlot{});
    EXPECT_EQ(table.Tasks(1).Text, u""_s);
    EXPECT_EQ(fetched, 0);

    table.entries.editorChanged(1);
    // The copy reads the pending change here and owns the result; later changes mark only the
    // original.
    const TaskTable copy = table; // takes the text now
    EXPECT_EQ(fetched, 1);
    EXPECT_EQ(copy.Tasks(1).Text, u"typed"_s);
    table.entries.editorChanged(1);
    EXPECT_EQ(copy.Tasks(1).Text, u"typed"_s);
    EXPECT_EQ(fetched, 1) << "the copy is not linked to the editor";
}

} // namespace
