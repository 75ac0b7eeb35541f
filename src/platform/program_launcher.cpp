#include "platform/program_launcher.h"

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
    if (name.contains(QLatin1Char('/'))) {
        const QFileInfo info(name);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(name);
}

QString ProgramLauncher::findFirst(const QStringList &names) const
{
    for (const QString &name : names) {
        if (const QString path = findProgram(name); !path.isEmpty())
            return path;
    }
    return {};
}

QString ProgramLauncher::textEditor() const
{
    // Graphical editors of the common desktops first; the desktop's opener for text files
    // last, since it may hand the file to something other than an editor.
    return findFirst({QStringLiteral("gnome-text-editor"), QStringLiteral("gedit"),
                      QStringLiteral("kwrite"), QStringLiteral("kate"), QStringLiteral("mousepad"),
                      QStringLiteral("pluma"), QStringLiteral("xed"), QStringLiteral("featherpad"),
                      QStringLiteral("leafpad"), QStringLiteral("geany"),
                      QStringLiteral("xdg-open")});
}

QStringList SplitCommandLine(const QString &commandLine, const ProgramLauncher &launcher)
{
    const QString whole = commandLine.trimmed();
    if (!launcher.findProgram(whole).isEmpty())
        return {whole};
    return QProcess::splitCommand(whole);
}
