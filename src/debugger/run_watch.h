// What the run view shows of a program running on a virtual RCX: from the program counters
// the brick publishes and the line map of the program this window downloaded, each running
// task's line, whether the brick is paused and why, or why nothing can be shown (the text
// changed since the download, the brick runs a program this window did not send, or the
// brick is a real RCX, which cannot report its program counter).
#pragma once

#include "language/compiled_program.h"
#include "rcx/brick_listeners.h"

#include <QString>

#include <array>
#include <vector>

class RunWatch
{
  public:
    enum class State { Idle, Running, Paused, TextChanged, NotSent, RealRcx };
    static constexpr int kTasks = 10;

    // The program this window downloaded, and the task texts it was compiled from.
    void downloaded(const CompiledProgram &program, const std::array<QString, kTasks> &texts);
    // The port leads to a real brick: nothing it runs can be shown.
    void setRealRcx(bool real);
    // The texts as they are now; a change since the download stops the view. Texts are
    // compared upper-cased, as check and compile send them.
    void setTexts(const std::array<QString, kTasks> &texts);
    // One report of the brick; true when what the view shows changed.
    bool take(const sim::BrickCounters &counters);

    State state() const;
    // The line task `task` is at (1-based); 0 when it does not run or nothing can be shown.
    int lineOf(int task) const;
    bool paused() const { return state() == State::Paused; }
    // The brick reports a pause, whatever the view can show of it: it can always go on.
    bool brickPaused() const { return !m_real && m_counters.paused; }
    // The brick runs a program (paused or not), whatever the view can show of it.
    bool brickRunning() const { return !m_real && running(); }
    // The texts differ from the ones downloaded (compared as they were sent, upper-cased).
    bool textChanged() const { return m_textChanged; }
    int pausedBy() const { return m_counters.pausedBy; }
    // The status panel's text with `shownTask` the task the editor shows; empty when idle.
    QString statusText(int shownTask) const;

    // Byte ranges of `line` of `task` in the downloaded code, for breakpoints and steps.
    std::vector<std::pair<int, int>> rangesOf(int task, int line) const;
    bool hasDownload() const { return m_hasDownload; }
    const rcx::LineMap &lineMap(int task) const { return m_program.lines[task]; }

  private:
    bool running() const { return !m_counters.tasks.empty() || m_counters.paused; }
    void mapLines();

    CompiledProgram m_program;
    quint32 m_fingerprint = 0;
    bool m_hasDownload = false;
    std::array<QString, kTasks> m_texts;
    bool m_textChanged = false;
    bool m_real = false;
    sim::BrickCounters m_counters;
    std::array<int, kTasks> m_lines{};
};
