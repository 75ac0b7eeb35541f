// Starting other programs: always a program with an argument list, never through a shell,
// so paths with spaces or quotes reach the program as they are. Windows take a launcher by
// reference so tests can record what would have been started.
#pragma once

#include <QString>
#include <QStringList>

class ProgramLauncher
{
  public:
    virtual ~ProgramLauncher() = default;

    // Starts `program` detached, without waiting; false when it could not be started.
    virtual bool start(const QString &program, const QStringList &arguments);
    // The full path of an executable file: `name` itself when it has a folder, otherwise
    // looked up in the search path. Empty when there is none.
    virtual QString findProgram(const QString &name) const;

    // The first of `names` that findProgram finds, as a full path; empty when none is there.
    QString findFirst(const QStringList &names) const;
    // The desktop's text editor.
    QString textEditor() const;
};

// Splits a stored command line into program and arguments at spaces, double quotes keeping
// a part whole, without running any shell. A line that names an executable file whole (a
// path with spaces) is that program alone.
QStringList SplitCommandLine(const QString &commandLine, const ProgramLauncher &launcher);
