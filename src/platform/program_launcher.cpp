/*
 * Finds executables and starts them as a program with an argument list, either detached or through
 * a QProcess whose signals report failure. findFirst and firstSystemProgram share one loop over
 * candidate names. They differ only in whether a found path must also pass SystemProgramProblem.
 * SplitCommandLine first asks the launcher whether the whole line already names a program and only
 * then splits it.
 */
#include "platform/program_launcher.h"

#include "platform/trusted_files.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

bool ProgramLauncher::start(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

QString ProgramLauncher::findProgram(const QString &name) const
{
    if (name.isEmpty())
        return {};
    // A name containing a slash is taken as a path, relative to the current folder when it is not
    // absolute. It is never looked up in the search path.
    if (name.contains(QLatin1Char('/'))) {
        const QFileInfo info(name);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(name);
}

QString ProgramLauncher::systemProgram(const QString &name) const
{
    const QString found = findProgram(name);
    // A non-empty text from SystemProgramProblem rejects the program. The result has its links
    // resolved, naming the same file that was checked.
    if (found.isEmpty() || !SystemProgramProblem(found).isEmpty())
        return {};
    return QFileInfo(found).canonicalFilePath();
}

namespace
{
template <class Find> QString FirstFound(const QStringList &names, Find find)
{
    for (const QString &name : names) {
        if (const QString path = find(name); !path.isEmpty())
            return path;
    }
    return {};
}
} // namespace

QString ProgramLauncher::findFirst(const QStringList &names) const
{
    return FirstFound(names, [this](const QString &name) { return findProgram(name); });
}

QString ProgramLauncher::firstSystemProgram(const QStringList &names) const
{
    return FirstFound(names, [this](const QString &name) { return systemProgram(name); });
}

QString ProgramLauncher::textEditor() const
{
    return findFirst({QStringLiteral("gnome-text-editor"), QStringLiteral("gedit"),
                      QStringLiteral("kwrite"), QStringLiteral("kate"), QStringLiteral("mousepad"),
                      QStringLiteral("pluma"), QStringLiteral("xed"), QStringLiteral("featherpad"),
                      QStringLiteral("leafpad"), QStringLiteral("geany")});
}

QString ProgramLauncher::desktopOpener() const
{
    return findProgram(QStringLiteral("xdg-open"));
}

void ProgramLauncher::startWatched(const QString &program, const QStringList &arguments,
                                   std::function<void()> failed)
{
    // Owned by the application, so the watch outlives the window that asked for it.
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, failed](QProcess::ProcessError error) {
                         // Other errors, such as a crash, are left to the finished signal, which
                         // then frees the process. FailedToStart is handled here because no
                         // finished signal follows it.
                         if (error != QProcess::FailedToStart)
                             return;
                         failed();
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed](int exitCode, QProcess::ExitStatus status) {
                         // A crash and a non-zero exit code both count as failure. A normal exit
                         // with code 0 only frees the process.
                         if (status != QProcess::NormalExit || exitCode != 0)
                             failed();
                         process->deleteLater();
                     });
    process->start(program, arguments);
}

QStringList SplitCommandLine(const QString &commandLine, const ProgramLauncher &launcher)
{
    const QString whole = commandLine.trimmed();
    // For example, "/opt/My Tools/edit" names an existing executable, so it comes back as one part
    // instead of being split at the space into "/opt/My" and "Tools/edit".
    if (!launcher.findProgram(whole).isEmpty())
        return {whole};
    return QProcess::splitCommand(whole);
}
