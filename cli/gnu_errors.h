// The checker's error list in the form other editors read: "FILE:LINE: error NNN: text".
#pragma once

#include "document/program_file.h"

#include <QString>

// One line per message of `errorList`; LINE is the task's [StartTask] line in the file plus
// the line within the task, so a program-wide error (line 0) points at the header itself.
QString GnuErrorLines(const QString &file, const QString &errorList, const TaskFileLines &starts);
