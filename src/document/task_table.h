// The open program: ten task slots (slot 1 is the main task) and their companions
// CurrentTask, ProgramSaved and FileName. One instance holds the program; tests make
// their own.
#pragma once

#include <QString>
#include <array>
#include <functional>

struct TaskSlot {
    QString Name; // empty: the slot is empty
    QString Text; // lines separated by CR LF
};

constexpr int kSlotCount = 10;

// The ten slots. The editor may hold a newer text of the slot it shows: copying a long task
// on every keystroke would make typing slow, so the text is fetched from the editor when
// anyone next reads or writes any slot (every access below goes through all()).
class TaskSlots
{
  public:
    using Array = std::array<TaskSlot, kSlotCount>;

    TaskSlots() = default;
    // Copies take the content; the editor stays linked to the table it belongs to.
    TaskSlots(const TaskSlots &other) : m_slots(other.all()) {}
    TaskSlots &operator=(const TaskSlots &other);
    // Replacing every slot makes the editor's pending text obsolete.
    TaskSlots &operator=(Array content);
    void fill(const TaskSlot &slot);

    TaskSlot &operator[](size_t index) { return all()[index]; }
    const TaskSlot &operator[](size_t index) const { return all()[index]; }
    Array::iterator begin() { return all().begin(); }
    Array::iterator end() { return all().end(); }
    Array::const_iterator begin() const { return all().begin(); }
    Array::const_iterator end() const { return all().end(); }
    static constexpr size_t size() { return kSlotCount; }

    // Where the editor's text comes from, in program text (CR LF); empty: no editor.
    void setEditorSource(std::function<QString()> source);
    // The editor's text changed while it shows `slot`: that slot's text is now the editor's.
    void editorChanged(int slot) { m_editorSlot = slot; }
    // Takes a pending editor text into its slot now.
    void takeEditorText() const;

  private:
    Array &all() const
    {
        if (m_editorSlot != 0)
            takeEditorText();
        return m_slots;
    }

    mutable Array m_slots; // m_slots[0] is slot 1
    std::function<QString()> m_editorSource;
    mutable int m_editorSlot = 0; // slot whose text is newer in the editor, 0: none
};

struct TaskTable {
    TaskSlots entries;   // entries[0] is slot 1
    int CurrentTask = 1; // slot number 1..10 of the task shown in the editor
    bool ProgramSaved = true;
    QString FileName;

    // Slot numbers count from 1, as everywhere on screen and in files.
    TaskSlot &Tasks(int slot) { return entries[static_cast<size_t>(slot - 1)]; }
    const TaskSlot &Tasks(int slot) const { return entries[static_cast<size_t>(slot - 1)]; }
};

// The program's tasks as a value, with the slot the editor shows: what a step of the undo
// history puts back.
struct TaskTableState {
    TaskSlots tasks;
    int currentTask = 1;
    bool operator==(const TaskTableState &other) const;
};
TaskTableState StateOf(const TaskTable &table);
void RestoreState(TaskTable &table, const TaskTableState &state);

// Slot shown by Next Task: the slot after CurrentTask, or slot 1 when that one is empty
// or CurrentTask is 10.
int NextTaskSlot(const TaskTable &table);

// Next Task is available exactly when slot 2 is named.
bool NextTaskAvailable(const TaskTable &table);

// Number of named slots (they are contiguous from slot 1).
int NamedSlotCount(const TaskTable &table);

// Why the table breaks the rule that named slots run contiguously from slot 1 (the task
// manager and Next Task depend on it), or empty text when it keeps it.
QString NamedSlotsProblem(const TaskTable &table);

// Lowest-numbered empty slot, or 0 when every slot is named.
int FirstEmptySlot(const TaskTable &table);

// The main task's text after deleting task `deletedTask` (1..9): GOTO commands keep
// pointing at the same tasks, the deleted task's GOTO becomes a remark.
QString RenumberGotosAfterDelete(const QString &mainText, int deletedTask);

// Deletes task `deletedTask` (1..9): later slots move down, slot 10 empties, the main
// task's GOTOs are renumbered. Returns false (and changes nothing) when slot 2 is empty.
bool DeleteTask(TaskTable &table, int deletedTask);

// Text of the start-up program and of New (the start-up one ends with a line break).
QString StartupProgramText();
QString NewProgramText();
