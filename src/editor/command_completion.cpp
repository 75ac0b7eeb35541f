/*
 * Builds the fixed list of command forms once and filters it by the text typed so far, ignoring
 * letter case. Only forms longer than the typed text are offered.
 */
#include "editor/command_completion.h"

#include "language/program_text.h"

const QStringList &CompletionCommands()
{
    // The lambda runs on the first call only, and the list is then kept for the rest of the
    // program. Motor forms follow the order of kMotorForms, four per motor.
    static const QStringList commands = [] {
        QStringList all{QStringLiteral("STARTPROG"), QStringLiteral("ENDPROG")};
        for (const MotorForms &forms : kMotorForms)
            for (QStringView form : {forms.forwardMove, forms.reverseMove, forms.power, forms.stop})
                all << form.toString();
        all << QStringLiteral("LOOP;") << QStringLiteral("ENDLOOP") << QStringLiteral("WAIT;")
            << QStringLiteral("GOTO;") << QStringLiteral("BEEP") << QStringLiteral("OFF");
        return all;
    }();
    return commands;
}

QStringList CompletionsFor(QStringView typed)
{
    QStringList fitting;
    if (typed.isEmpty())
        return fitting;
    for (const QString &command : CompletionCommands())
        if (command.size() > typed.size() && command.startsWith(typed, Qt::CaseInsensitive))
            fitting << command;
    return fitting;
}
