// obri's RCX commands (download, run, stop, status, firmware), kept apart from check and
// compile so the link code stays out of the language front end.
#pragma once

#include <QStringList>

// Runs `command` with the remaining arguments; returns the process exit code.
int RunLinkCommand(const QString &command, const QStringList &args);
