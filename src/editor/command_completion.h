// The command forms offered while a command word is typed.
#pragma once

#include <QStringList>
#include <QStringView>

// Every command form in the order offered: STARTPROG, ENDPROG, each motor's moves, power
// and stop, then LOOP;, ENDLOOP, WAIT;, GOTO;, BEEP, OFF.
const QStringList &CompletionCommands();

// The forms that `typed` (the line up to the caret, any letter case) begins and that are
// longer than it; nothing for an empty or a non-fitting text.
QStringList CompletionsFor(QStringView typed);
