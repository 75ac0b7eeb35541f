// Starting other programs: always a program with an argument list, never through a shell,
// so paths with spaces or quotes reach the program as they are. Windows take a launcher by
// reference so tests can record what would have been started.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class ProgramLauncher
{
  public:
    virtual ~ProgramLauncher() = default;

    // Starts `program` detached, without waiting; false when it could not be started.
    virtual bool start(const QString &program, const QStringList &arguments);
    // The full path of an executable file: `name` itself when it has a folder, otherwise
    // looked up in the search path. Empty when there is none.
    virtual QString findProgram(const QString &name) const;

    // Starts `program` without waiting and watches it: `failed` runs on the user-interface
    // thread when it cannot be started, crashes or ends with a non-zero exit status. For a
    // program whose start proves nothing, such as the desktop's opener, which reports only
    // by its exit status whether anything could open the file.
    virtual void startWatched(const QString &program, const QStringList &arguments,
                              std::function<void()> failed);

    // The program as a full path with its links resolved, when it is safe to start for every
    // user: root's alone, in folders only root can change. Empty otherwise.
    virtual QString systemProgram(const QString &name) const;

    // The first of `names` that findProgram finds, as a full path; empty when none is there.
    QString findFirst(const QStringList &names) const;
    // The first of `names` that systemProgram accepts; empty when none is there.
    QString firstSystemProgram(const QStringList &names) const;
    // The desktop's text editor; empty when none of the common ones is installed.
    QString textEditor() const;
    // The desktop's opener (xdg-open); empty when it is not installed.
    QString desktopOpener() const;
};

// Splits a stored command line into program and arguments at spaces, double quotes keeping
// a part whole, without running any shell. A line that names an executable file whole (a
// path with spaces) is that program alone.
QStringList SplitCommandLine(const QString &commandLine, const ProgramLauncher &launcher);
