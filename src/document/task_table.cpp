/*
 * Implements the ten-slot task store, whole-table snapshots for undo, and the slot rules. Named
 * tasks must fill the slots from slot 1 without gaps. Deleting a task shifts the later slots down
 * and rewrites GOTO numbers in the main task's text. TaskSlots keeps one pending editor slot whose
 * text is copied from the editor source by takeEditorText. Assigning or filling clears that mark,
 * so new content is never overwritten by old editor text.
 */
#include "document/task_table.h"

#include "language/program_text.h"

#include <utility>

TaskSlots &TaskSlots::operator=(const TaskSlots &other)
{
    if (this != &other)
        *this = other.all();
    return *this;
}

TaskSlots &TaskSlots::operator=(Array content)
{
    m_editorSlot = 0;
    m_slots = std::move(content);
    return *this;
}

void TaskSlots::fill(const TaskSlot &slot)
{
    m_editorSlot = 0;
    m_slots.fill(slot);
}

void TaskSlots::setEditorSource(std::function<QString()> source)
{
    // The old source's pending text goes into its slot before the new source replaces it.
    takeEditorText();
    m_editorSource = std::move(source);
}

void TaskSlots::takeEditorText() const
{
    // The mark is cleared first, so each pending text is copied at most once. A mark of 0 or out
    // of range copies nothing.
    const int slot = std::exchange(m_editorSlot, 0);
    if (slot >= 1 && slot <= kSlotCount && m_editorSource)
        m_slots[static_cast<size_t>(slot - 1)].Text = m_editorSource();
}

bool TaskTableState::operator==(const TaskTableState &other) const
{
    if (currentTask != other.currentTask)
        return false;
    for (size_t i = 0; i < TaskSlots::size(); ++i)
        if (tasks[i].Name != other.tasks[i].Name || tasks[i].Text != other.tasks[i].Text)
            return false;
    return true;
}

TaskTableState StateOf(const TaskTable &table)
{
    return {table.entries, table.CurrentTask};
}

void RestoreState(TaskTable &table, const TaskTableState &state)
{
    table.entries = state.tasks;
    table.CurrentTask = state.currentTask;
}

int NextTaskSlot(const TaskTable &table)
{
    const int next = table.CurrentTask + 1;
    // CurrentTask 10, or an unnamed next slot, wraps to 1. For example, CurrentTask 3 with slot 4
    // empty gives 1.
    if (table.CurrentTask >= kSlotCount || table.Tasks(next).Name.isEmpty())
        return 1;
    return next;
}

bool NextTaskAvailable(const TaskTable &table)
{
    return !table.Tasks(2).Name.isEmpty();
}

int NamedSlotCount(const TaskTable &table)
{
    int count = 0;
    for (const TaskSlot &slot : table.entries)
        if (!slot.Name.isEmpty())
            ++count;
    return count;
}

QString NamedSlotsProblem(const TaskTable &table)
{
    if (table.Tasks(1).Name.isEmpty())
        return QStringLiteral("the main task (slot 1) has no name");
    const int empty = FirstEmptySlot(table);
    // Only slots after the first empty one can break the rule, and with every slot named (empty 0)
    // the loop does not run. For example, slots 1-3 named, 4 empty and 6 named gives "slot 6 is
    // named but slot 4 before it is empty".
    for (int s = empty + 1; empty > 0 && s <= kSlotCount; ++s)
        if (!table.Tasks(s).Name.isEmpty())
            return QStringLiteral("slot %1 is named but slot %2 before it is empty")
                .arg(s)
                .arg(empty);
    return {};
}

int FirstEmptySlot(const TaskTable &table)
{
    for (int s = 1; s <= kSlotCount; ++s)
        if (table.Tasks(s).Name.isEmpty())
            return s;
    return 0;
}

QString RenumberGotosAfterDelete(const QString &mainText, int deletedTask)
{
    QString text = mainText;
    // Upper-case first so lower-case commands renumber too; GOTOFIXED keeps a command that
    // was already renumbered from moving again in a later pass.
    for (int i = 9; i >= deletedTask + 1; --i) {
        UpperCaseProgramTextInPlace(text);
        text.replace(QStringLiteral("GOTO;%1").arg(i), QStringLiteral("GOTOFIXED;%1").arg(i - 1));
    }
    // Deleting task 3: GOTO;9 through GOTO;4 have become GOTOFIXED;8 through GOTOFIXED;3, which
    // this replace cannot match. Only the original GOTO;3 gets the leading apostrophe.
    text.replace(QStringLiteral("GOTO;%1").arg(deletedTask),
                 QStringLiteral("'GOTO;%1").arg(deletedTask));
    text.replace(QStringLiteral("GOTOFIXED"), QStringLiteral("GOTO"));
    return text;
}

bool DeleteTask(TaskTable &table, int deletedTask)
{
    // deletedTask is a task number, which lives in slot deletedTask+1. For example, deleting 3
    // copies slots 5-10 into 4-9 and empties slot 10.
    if (table.Tasks(2).Name.isEmpty() || deletedTask < 1 || deletedTask > 9)
        return false;
    for (int j = deletedTask + 1; j <= 9; ++j)
        table.Tasks(j) = table.Tasks(j + 1);
    table.Tasks(kSlotCount) = TaskSlot{};
    table.Tasks(1).Text = RenumberGotosAfterDelete(table.Tasks(1).Text, deletedTask);
    return true;
}

QString StartupProgramText()
{
    return QStringLiteral("STARTPROG\r\n\r\nENDPROG\r\n");
}

QString NewProgramText()
{
    return QStringLiteral("STARTPROG\r\n\r\nENDPROG");
}
