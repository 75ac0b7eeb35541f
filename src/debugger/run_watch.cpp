/*
 * Joins what this window downloaded with the counters the virtual brick reports. downloaded stores
 * the program, its fingerprint and the upper-cased texts; take stores each report. mapLines turns
 * each reported program counter into a line, but only while the brick's fingerprint matches the
 * download. state() checks, in this order, for a real RCX, an idle brick, a program not sent,
 * changed text, and then a pause. lineOf and statusText give lines only in the Running and Paused
 * states.
 */
#include "debugger/run_watch.h"

#include "language/program_text.h"

using namespace Qt::StringLiterals;

namespace
{

// A task text is unchanged when it equals the sent text as typed or once upper-cased.
bool SameAsSent(const std::array<QString, RunWatch::kTasks> &texts,
                const std::array<QString, RunWatch::kTasks> &sent)
{
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i] != sent[i] && UpperCaseProgramText(texts[i]) != sent[i])
            return false;
    return true;
}

} // namespace

void RunWatch::downloaded(const CompiledProgram &program, const std::array<QString, kTasks> &texts)
{
    m_program = program;
    // The fingerprint of the code is what state() and mapLines compare with the one the brick
    // reports.
    m_fingerprint = rcx::ProgramFingerprint(program.code);
    m_hasDownload = true;
    // The brick may run the same code already: its lines are read in the new line map.
    mapLines();
    m_texts = texts;
    for (QString &text : m_texts)
        UpperCaseProgramTextInPlace(text);
    // The texts just downloaded are the reference, so nothing has changed yet.
    m_textChanged = false;
}

void RunWatch::setRealRcx(bool real)
{
    m_real = real;
}

void RunWatch::setTexts(const std::array<QString, kTasks> &texts)
{
    // With no download there is nothing to differ from.
    m_textChanged = m_hasDownload && !SameAsSent(texts, m_texts);
}

bool RunWatch::take(const sim::BrickCounters &counters)
{
    const State before = state();
    const std::array<int, kTasks> lines = m_lines;
    // Snapshots taken before the report is stored, so the result also reports a changed line or a
    // different pausing task.
    const int pausedBefore = m_counters.pausedBy;
    m_counters = counters;
    mapLines();
    return state() != before || m_lines != lines || counters.pausedBy != pausedBefore;
}

void RunWatch::mapLines()
{
    // Tasks the report does not name keep 0, which lineOf reads as "not running". Task numbers
    // outside 0 to kTasks-1 are ignored.
    m_lines.fill(0);
    if (m_hasDownload && m_counters.fingerprint == m_fingerprint) {
        for (const auto &[task, pc] : m_counters.tasks)
            if (task >= 0 && task < kTasks)
                m_lines[task] = m_program.lines[task].lineAt(pc);
    }
}

RunWatch::State RunWatch::state() const
{
    if (m_real)
        return State::RealRcx;
    if (!running())
        return State::Idle;
    if (!m_hasDownload || m_counters.fingerprint != m_fingerprint)
        return State::NotSent;
    if (m_textChanged)
        return State::TextChanged;
    return m_counters.paused ? State::Paused : State::Running;
}

int RunWatch::lineOf(int task) const
{
    const State s = state();
    if ((s != State::Running && s != State::Paused) || task < 0 || task >= kTasks)
        return 0;
    return m_lines[task];
}

QString RunWatch::statusText(int shownTask) const
{
    const auto where = [this](int task) {
        const int line = lineOf(task);
        return line > 0 ? u"task %1, line %2"_s.arg(task).arg(line)
                        : u"task %1 is not running"_s.arg(task);
    };
    switch (state()) {
    case State::Idle:
        return {};
    case State::RealRcx:
        return u"A real RCX cannot report which line it runs: the run is not shown"_s;
    case State::NotSent:
        return u"The brick runs a program this window did not send: the run is not shown"_s;
    case State::TextChanged:
        return u"The text changed since the download: the run is not shown"_s;
    case State::Running:
        return "Running: "_L1 + where(shownTask);
    case State::Paused:
        break;
    }
    // A negative pausedBy names no task, so only the shown task's place is given.
    const int by = m_counters.pausedBy;
    if (by < 0 || by == shownTask)
        return "Paused: "_L1 + where(shownTask);
    return u"Paused: %1 (shown: %2)"_s.arg(where(by), where(shownTask));
}

std::vector<std::pair<int, int>> RunWatch::rangesOf(int task, int line) const
{
    if (task < 0 || task >= kTasks)
        return {};
    // The task's code size is passed so that the line's last range can end at the end of the code.
    return m_program.lines[task].rangesOf(line, int(m_program.code[task].size()));
}
