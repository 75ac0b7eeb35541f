/*
 * Translates each named task's upper-cased text into RcxControl calls and assumes the checker has
 * already accepted it. CompileProgram selects the program slot, upper-cases the editor and table,
 * compiles the slots in order while no stop is requested, and then calls programComplete.
 * compileTask opens task slot-1, reports progress, lets events run, and returns early without
 * ending the task on a stop request. translate maps one line to control calls; the main task's
 * ENDPROG turns motors 0, 1 and 2 off and ends the task there.
 */
#include "language/compiler.h"

#include "language/program_text.h"
#include "rcx/rcx_control.h"

using namespace Qt::StringLiterals;

namespace
{

class Compiler
{
  public:
    Compiler(const MotorWiring &wiring, RcxControl &control, const CompileHooks &hooks)
        : m_wiring(wiring), m_control(control), m_hooks(hooks)
    {
    }

    void compileTask(int slot, QString text);
    bool stopped() const { return m_hooks.stopRequested && m_hooks.stopRequested(); }

  private:
    enum class Flow { Continue, EndTask };

    Flow translate(QStringView line, int slot);
    void translateMotor(const MotorForms &forms, QStringView line);
    void timedMove(const QString &motors, bool forward, int duration);
    void status(const QString &text) const
    {
        if (m_hooks.status)
            m_hooks.status(text);
    }
    void endTask()
    {
        if (m_hooks.beforeEndTask)
            m_hooks.beforeEndTask();
        m_control.endTask();
    }

    const MotorWiring &m_wiring;
    RcxControl &m_control;
    const CompileHooks &m_hooks;
};

// The number after a prefix. The checker has made sure of it for every line it examined;
// lines of the main task before STARTPROG were never examined, and one whose number does
// not read as a 16-bit decimal is translated into nothing.
std::optional<int> NumberAfter(QStringView line, qsizetype prefixLength)
{
    // Clamping keeps a short line from slicing past its end; for example, "LOOP" with prefix 5
    // reads an empty view.
    return ReadParameter(line.sliced(std::min(prefixLength, line.size())));
}

// `text` is a copy: the window processes events between lines, and the user may edit the
// task meanwhile.
void Compiler::compileTask(int slot, QString text)
{
    // Slot 1 becomes task 0, so GOTO;n's startTask(n) starts slot n+1.
    m_control.beginTask(slot - 1);
    const int lines = CountLines(text);
    const QString verb = QStringLiteral("Compiling");
    LineReader reader(text);
    for (int k = 1; k <= lines; ++k) {
        if (m_hooks.status)
            m_hooks.status(ProgressText(verb, k, lines, slot));
        if (m_hooks.processEvents)
            m_hooks.processEvents();
        // A stop request returns before endTask is called, and CompileProgram's loop then compiles
        // no further slots.
        if (stopped())
            return;
        if (m_hooks.lineStarted)
            m_hooks.lineStarted(slot, k);
        // After ENDPROG, the rest of the main task is not translated.
        if (translate(reader.next(), slot) == Flow::EndTask)
            break;
    }
    status("Downloading task "_L1 + QString::number(slot) + "..."_L1);
    endTask();
}

Compiler::Flow Compiler::translate(QStringView line, int slot)
{
    if (line == u"STARTPROG")
        return Flow::Continue;
    if (slot == 1 && line.startsWith(u"GOTO")) {
        if (line.startsWith(u"GOTO;"))
            if (const auto task = NumberAfter(line, 5))
                m_control.startTask(*task);
        return Flow::Continue;
    }
    for (const MotorForms &forms : kMotorForms) {
        // Unlike the checker, this does not test the wiring for "X".
        if (line.startsWith(forms.keyword)) {
            translateMotor(forms, line);
            return Flow::Continue;
        }
    }
    if (line.startsWith(u"LOOP")) {
        // Reads after five characters, relying on the "LOOP;" form the checker required.
        if (const auto count = NumberAfter(line, 5))
            m_control.beginLoop(kSourceConstant, *count);
    } else if (line == u"ENDLOOP") {
        m_control.endLoop();
    } else if (line == u"BEEP") {
        m_control.playSound(0);
    } else if (line.startsWith(u"WAIT")) {
        if (line.startsWith(u"WAIT;"))
            if (const auto time = NumberAfter(line, 5))
                m_control.wait(kSourceConstant, *time);
    } else if (line == u"OFF") {
        m_control.switchOff();
    } else if (slot == 1 && line == u"ENDPROG") {
        status(QStringLiteral("Downloading program..."));
        if (m_hooks.beforeEndTask)
            m_hooks.beforeEndTask();
        // Motors 0, 1 and 2 are switched off before the main task ends.
        m_control.motorsOff(QStringLiteral("012"));
        m_control.endTask();
        return Flow::EndTask;
    }
    return Flow::Continue;
}

void Compiler::translateMotor(const MotorForms &forms, QStringView line)
{
    const QString &motors = m_wiring.*forms.motor;
    const qsizetype prefixLength = forms.power.size();
    if (line.startsWith(forms.forwardMove) || line.startsWith(forms.reverseMove)) {
        // The move form and the wiring's inversion combine by exclusive or; for example, a reverse
        // form on inverted wiring drives forward.
        const bool forward = line.startsWith(forms.forwardMove) != m_wiring.*forms.inverted;
        if (const auto duration = NumberAfter(line, prefixLength))
            timedMove(motors, forward, *duration);
    } else if (line.startsWith(forms.power)) {
        if (const auto power = NumberAfter(line, prefixLength))
            m_control.setPower(motors, kSourceConstant, *power);
    } else if (line.startsWith(forms.stop)) {
        m_control.motorsOff(motors);
    }
}

void Compiler::timedMove(const QString &motors, bool forward, int duration)
{
    if (forward)
        m_control.setForward(motors);
    else
        m_control.setReverse(motors);
    m_control.motorsOn(motors);
    // A duration of 0 leaves the motors running. A positive one waits that long and then switches
    // them off.
    if (duration > 0) {
        m_control.wait(kSourceConstant, duration);
        m_control.motorsOff(motors);
    }
}

} // namespace

void CompileProgram(TaskTable &table, const MotorWiring &wiring, RcxControl &control,
                    int programSlot, const CompileHooks &hooks)
{
    // The slot is selected before any task is begun.
    control.selectProgramSlot(programSlot);
    if (hooks.upperCaseEditor)
        hooks.upperCaseEditor();
    for (TaskSlot &slot : table.entries)
        UpperCaseProgramTextInPlace(slot.Text);
    Compiler compiler(wiring, control, hooks);
    for (int s = 1; s <= kSlotCount && !compiler.stopped(); ++s) {
        if (!table.Tasks(s).Name.isEmpty())
            compiler.compileTask(s, table.Tasks(s).Text);
    }
    control.programComplete();
}
