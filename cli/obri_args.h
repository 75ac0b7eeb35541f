// Command-line pieces shared by obri's commands: the wiring options, --slot, reading a
// program file, and printing to stdout/stderr. Usage errors and bad files exit with 2.
#pragma once

#include "document/program_file.h"
#include "document/task_table.h"
#include "language/motor_wiring.h"

#include <QString>
#include <QStringList>
#include <optional>

constexpr int kExitUsage = 2;

// What is left of the arguments after the options a command knows were taken out.
struct ObriArgs {
    MotorWiring wiring;
    int slot = 0;          // program slot 0-4 (--slot takes 1-5, as the Slot menu shows)
    bool bytecode = false; // --bytecode
    bool gnuFormat = false; // --format=gnu: one FILE:LINE: line per error
    QString output;        // -o FILE
    QStringList files;     // the positional arguments
};

// Which options a command accepts besides the wiring ones.
struct ObriOptionSet {
    bool slot = false;
    bool bytecode = false;
    bool output = false;
    bool format = false;
};

// Parses `args`; the wiring starts from the settings store and the options override it.
// On a bad option returns nothing and sets `error` to a one-line reason.
std::optional<ObriArgs> ParseObriArgs(const QStringList &args, ObriOptionSet accepted,
                                      QString *error);

// Reads FILE.obx into `table`; on failure prints the one-line reason and returns false.
// `startLines`, when given, gets each task's [StartTask] line in the file.
bool LoadProgramOrReport(const QString &path, TaskTable &table,
                         TaskFileLines *startLines = nullptr);

// UTF-8 output.
void PrintOut(const QString &text);
// "obri: <text>" on one line to stderr.
void PrintError(const QString &text);
