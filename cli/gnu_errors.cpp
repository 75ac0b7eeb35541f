/*
 * Turns the checker's error list into one GNU-style line per message, skipping any message that
 * does not match or names a task outside the table.
 */
#include "gnu_errors.h"

#include "language/checker.h"

#include <QRegularExpression>

QString GnuErrorLines(const QString &file, const QString &errorList, const TaskFileLines &starts)
{
    // The lazy text capture leaves out a trailing period, and dot-matches-everything lets a
    // message holding a line feed still match.
    static const QRegularExpression kMessage(
        QStringLiteral("^Error (\\d+), Line (\\d+), Task (\\d+): (.*?)\\.?$"),
        QRegularExpression::DotMatchesEverythingOption);
    QString out;
    for (const QString &message : errorList.split(kErrorSeparator, Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = kMessage.match(message);
        const int task = m.hasMatch() ? m.captured(3).toInt() : -1;
        if (task < 0 || task >= kSlotCount)
            continue;
        const int line = starts[size_t(task)] + m.captured(2).toInt();
        // A line of the program may hold a lone LF; the report stays one line per error.
        QString text = m.captured(4);
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        out += QStringLiteral("%1:%2: error %3: %4\n")
                   .arg(file, QString::number(line), m.captured(1), text);
    }
    return out;
}
