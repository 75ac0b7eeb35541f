#include "link_commands.h"

#include "obri_args.h"

int RunLinkCommand(const QString &command, const QStringList &args)
{
    Q_UNUSED(args);
    PrintError(command + QStringLiteral(": not available in this build"));
    return kExitUsage;
}
