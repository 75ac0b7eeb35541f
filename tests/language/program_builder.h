// Small programs for language tests: tasks given as names and lists of lines.
#pragma once

#include "document/task_table.h"

#include <QStringList>
#include <ostream>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

// Named slots from slot 1 on; each text is its lines joined with CR LF.
inline TaskTable Program(const std::vector<std::pair<QString, QStringList>> &tasks)
{
    TaskTable table;
    int slot = 1;
    for (const auto &[name, lines] : tasks) {
        table.Tasks(slot).Name = name;
        table.Tasks(slot).Text = lines.join(u"\r\n"_s);
        ++slot;
    }
    return table;
}

// A main task framed by STARTPROG and ENDPROG.
inline QStringList Framed(const QStringList &body)
{
    return QStringList{u"STARTPROG"_s} + body + QStringList{u"ENDPROG"_s};
}
