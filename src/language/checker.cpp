/*
 * Checks the program text of a task table and collects error messages, each ended by the
 * separator. run upper-cases the editor and every slot's text in place, requires STARTPROG and
 * ENDPROG in the main task, then checks each named slot in order. checkTask resets the per-task
 * state and feeds each line to examine, which hands GOTO, motor and parameter lines to the
 * helpers. A GOTO marks its target slot as referenced for the later slots' unreferenced test, so
 * slot order matters. Some errors end the whole check at once; otherwise the collected list or
 * kCorrect is returned.
 */
#include "language/checker.h"

#include "language/program_text.h"

#include <array>

using namespace Qt::StringLiterals;

QString CheckErrorText(qint32 code, int line, int slot, const QString &command)
{
    static const struct {
        qint32 code;
        const char *text;
    } kTexts[] = {
        {101, "STARTPROG command not found."},
        {102, "ENDPROG command not found."},
        {202, "Command not formatted correctly."},
        {301, "Not enough parameters."},
        {302, "Too many parameters."},
        {303, "Parameter not accepted."},
        {401, "LOOP command found without ENDLOOP."},
        {402, "ENDLOOP command found without LOOP."},
        {501, "Task without a GOTO command (unreferenced task)."},
        {502, "Empty task."},
        {503, "GOTO references a non-existent task."},
    };
    QString text = "Error "_L1 + QString::number(code) + ", Line "_L1 + QString::number(line) +
                   ", Task "_L1 + QString::number(slot - 1) + ": "_L1;
    if (code == 201)
        return text + "Command "_L1 + command + " not valid."_L1;
    for (const auto &entry : kTexts)
        if (entry.code == code)
            return text + QLatin1StringView(entry.text);
    return text + "Unknown error."_L1;
}

namespace
{

class Checker
{
  public:
    Checker(TaskTable &table, const MotorWiring &wiring, const LanguageHooks &hooks)
        : m_table(table), m_wiring(wiring), m_hooks(hooks)
    {
    }

    QString run();

  private:
    // Per-task state, reset when the task's turn comes.
    struct TaskState {
        bool started = false;
        bool ended = false;
        bool hasCommand = false;
        int loops = 0;
        int endLoops = 0;
    };
    enum class Flow { Continue, EndCheck };

    bool checkTask(int slot);
    Flow examine(QStringView line);
    void checkGoto(QStringView line);
    void checkMotor(const MotorForms &forms, QStringView line);
    bool checkCountedParameter(QStringView line, qsizetype prefixLength, int minimum);
    std::optional<int> parameter(QStringView line, qsizetype prefixLength);
    void report(qint32 code, QStringView command = {});

    TaskTable &m_table;
    const MotorWiring &m_wiring;
    const LanguageHooks &m_hooks;
    QString m_errors;
    // Indexed by GOTO number: GOTO;n marks index n, which slot n+1 reads. Index 0 is unused.
    std::array<bool, 10> m_referenced{}; // index 1..9
    TaskState m_task;
    int m_slot = 1;
    int m_line = 0;
};

void Checker::report(qint32 code, QStringView command)
{
    m_errors += CheckErrorText(code, m_line, m_slot, command.toString());
    m_errors += kErrorSeparator;
}

QString Checker::run()
{
    if (m_hooks.upperCaseEditor)
        m_hooks.upperCaseEditor();
    for (TaskSlot &slot : m_table.entries)
        UpperCaseProgramTextInPlace(slot.Text);

    const QString &mainText = m_table.Tasks(1).Text;
    m_slot = 1;
    m_line = 0;
    if (!mainText.contains("STARTPROG"_L1)) {
        report(101);
        return m_errors;
    }
    if (!mainText.contains("ENDPROG"_L1)) {
        report(102);
        return m_errors;
    }
    for (int s = 1; s <= kSlotCount; ++s) {
        if (m_table.Tasks(s).Name.isEmpty())
            continue;
        if (!checkTask(s))
            return m_errors;
    }
    return m_errors.isEmpty() ? kCorrect : m_errors;
}

// False when the check ends early.
bool Checker::checkTask(int slot)
{
    m_slot = slot;
    m_task = TaskState{};
    if (slot > 1) {
        // Slot s is referenced by a GOTO;s-1 examined in an earlier slot; for example, slot 3
        // needs GOTO;2.
        if (!m_referenced[size_t(slot - 1)]) {
            m_line = 1;
            report(501);
        }
        // Only the main task needs STARTPROG; other tasks are checked from their first line.
        m_task.started = true;
    }
    const QStringView text = m_table.Tasks(slot).Text;
    const int lines = CountLines(text);
    const QString verb = QStringLiteral("Checking");
    LineReader reader(text);
    for (int k = 1; k <= lines; ++k) {
        if (m_hooks.status)
            m_hooks.status(ProgressText(verb, k, lines, slot));
        m_line = k;
        // EndCheck skips the task's remaining lines, its end tests and all later slots.
        if (examine(reader.next()) == Flow::EndCheck)
            return false;
    }
    if (!m_task.hasCommand) {
        m_line = 1;
        report(502);
    }
    m_line = lines;
    if (m_task.loops > m_task.endLoops)
        report(401);
    if (m_task.endLoops > m_task.loops)
        report(402);
    return true;
}

Checker::Flow Checker::examine(QStringView line)
{
    // Lines after the main task's ENDPROG are ignored.
    if (m_task.ended)
        return Flow::Continue;
    if (line.startsWith(u"STARTPROG")) {
        // STARTPROG is exactly 9 characters, so anything after it is a format error.
        if (line.size() > 9) {
            report(202);
            report(101);
        } else if (m_slot != 1) {
            report(201, line);
            return Flow::EndCheck;
        } else {
            m_task.started = true;
        }
        return Flow::Continue;
    }
    // In the main task, lines before STARTPROG are not examined. A leading apostrophe marks a
    // comment.
    if (!m_task.started || line.startsWith(u'\''))
        return Flow::Continue;
    if (line.startsWith(u"GOTO")) {
        checkGoto(line);
        return Flow::Continue;
    }
    for (const MotorForms &forms : kMotorForms) {
        // A motor whose wiring is "X" matches no form here. Its line then falls through to the
        // tests below and, matching none, is reported as 201.
        if (line.startsWith(forms.keyword) && m_wiring.*forms.motor != "X"_L1) {
            checkMotor(forms, line);
            return Flow::Continue;
        }
    }
    if (line.startsWith(u"LOOP")) {
        // For example, "LOOP" alone gives 202, and "LOOP;0" gives 303 and does not count toward
        // the balance.
        if (!line.startsWith(u"LOOP;")) {
            report(202);
        } else {
            if (checkCountedParameter(line, 5, 1))
                ++m_task.loops;
        }
        m_task.hasCommand = true;
    } else if (line.startsWith(u"ENDLOOP")) {
        if (line.size() != 7) {
            report(202);
        } else if (++m_task.endLoops > m_task.loops) {
            report(402);
        }
        m_task.hasCommand = true;
    } else if (line.startsWith(u"BEEP") || line.startsWith(u"OFF")) {
        // These commands take nothing after them; for example, "BEEP2" gives 202.
        const qsizetype length = line.startsWith(u"BEEP") ? 4 : 3;
        if (line.size() != length)
            report(202);
        m_task.hasCommand = true;
    } else if (line.startsWith(u"WAIT")) {
        // Unlike LOOP, a WAIT without ';' is reported as a missing parameter.
        if (!line.startsWith(u"WAIT;"))
            report(301);
        else
            checkCountedParameter(line, 5, 1);
        m_task.hasCommand = true;
    } else if (line.startsWith(u"ENDPROG")) {
        if (line.size() > 7) {
            report(202);
            report(102);
            return Flow::EndCheck;
        }
        if (m_slot != 1) {
            report(201, line);
            return Flow::EndCheck;
        }
        m_task.ended = true;
    } else if (!line.isEmpty()) {
        // An unknown command is reported but does not end the check.
        report(201, line);
    }
    return Flow::Continue;
}

// The parameter after the prefix: reports 301, 302 or 303 and returns nothing when it is
// missing or malformed.
std::optional<int> Checker::parameter(QStringView line, qsizetype prefixLength)
{
    // For example, "WAIT;" is exactly as long as its prefix, so it gives 301.
    if (line.size() <= prefixLength) {
        report(301);
        return std::nullopt;
    }
    const QStringView text = line.sliced(prefixLength);
    const std::optional<int> value = ReadParameter(text);
    if (!value)
        report(text.contains(u';') ? 302 : 303);
    return value;
}

// LOOP and WAIT: a parameter of at least `minimum`. True when the line is accepted.
bool Checker::checkCountedParameter(QStringView line, qsizetype prefixLength, int minimum)
{
    const std::optional<int> value = parameter(line, prefixLength);
    if (!value)
        return false;
    if (*value < minimum) {
        report(303);
        return false;
    }
    return true;
}

void Checker::checkGoto(QStringView line)
{
    // A GOTO outside the main task is reported, but its target is still checked and can still be
    // marked.
    if (m_slot != 1)
        report(201, line);
    m_task.hasCommand = true;
    if (!line.startsWith(u"GOTO;")) {
        report(202);
        return;
    }
    const std::optional<int> value = parameter(line, 5);
    if (!value)
        return;
    // GOTO;n takes n from 1 to 9 and needs slot n+1 to be named. For example, GOTO;2 needs slot 3.
    if (*value < 1 || *value > 9)
        report(303);
    else if (m_table.Tasks(*value + 1).Name.isEmpty())
        report(503);
    else
        m_referenced[size_t(*value)] = true;
}

void Checker::checkMotor(const MotorForms &forms, QStringView line)
{
    m_task.hasCommand = true;
    const bool isPower = line.startsWith(forms.power);
    if (isPower || line.startsWith(forms.forwardMove) || line.startsWith(forms.reverseMove)) {
        // All three forms read their parameter after the power form's length, so the move forms
        // are taken to share that prefix length.
        const std::optional<int> value = parameter(line, forms.power.size());
        if (!value)
            return;
        // A power must lie between 0 and 7; move durations only need to be at least 0.
        if (isPower && (*value < 0 || *value > 7))
            report(303);
        // A negative power is reported by both tests.
        if (*value < 0)
            report(303);
    } else if (!line.startsWith(forms.stop) || line.size() > forms.stop.size()) {
        report(202);
    }
}

} // namespace

QString CheckProgram(TaskTable &table, const MotorWiring &wiring, const LanguageHooks &hooks)
{
    return Checker(table, wiring, hooks).run();
}
