// A decoration of one line of the program editor: an error or warning of the program,
// the line a task runs, or a breakpoint. Marks never change the text.
#pragma once

#include <QString>

enum class MarkKind { Error, Warning, RunLine, Breakpoint }; // Warning: predicted-run warning

struct EditorMark {
    int line = 0; // 1-based line of the task shown, counted exactly as the checker counts
    MarkKind kind = MarkKind::Error;
    QString tooltip; // shown when hovering the gutter mark or the line
    int priority = 0; // higher wins the gutter icon when several marks share a line

    bool operator==(const EditorMark &) const = default;
};
