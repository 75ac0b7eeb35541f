// The OBRI program checker: examines every named task of the task table and returns the
// error list ("Correct§" when clean). Window effects (progress text, the editor's
// upper-casing) go through hooks so the checker runs headless.
#pragma once

#include "document/task_table.h"
#include "language/motor_wiring.h"

#include <QString>
#include <functional>

struct LanguageHooks {
    // A progress text for the status bar.
    std::function<void(const QString &)> status;
    // Put the upper-case form of the editor's text into the editor.
    std::function<void()> upperCaseEditor;
    // Let the window process pending events (the compiler calls it between lines).
    std::function<void()> processEvents;
};

// Separator that ends every message of an error list.
inline const QString kErrorSeparator = QStringLiteral("\u00a7");
inline const QString kCorrect = QStringLiteral("Correct\u00a7");

QString CheckProgram(TaskTable &table, const MotorWiring &wiring, const LanguageHooks &hooks = {});

// "Error <code>, Line <line>, Task <slot-1>: <text>"; only 201 uses `command`. Line numbers
// are not cut to 16 bits, so a task longer than 32767 lines still gets true line numbers.
QString CheckErrorText(qint32 code, int line, int slot, const QString &command = QString());
