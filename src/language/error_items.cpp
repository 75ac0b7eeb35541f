/*
 * Turns a checker error list into display items and reads back the line and task an item names.
 * ErrorListItems cuts the list at each separator; ParseErrorItem reads the numbers after the "Line
 * " and "Task " labels through NumberAfter.
 */
#include "language/error_items.h"

#include "language/checker.h"

QStringList ErrorListItems(const QString &errorList)
{
    if (errorList == kCorrect)
        return {kNoErrorsItem};
    QStringList items;
    qsizetype start = 0;
    for (qsizetype i = errorList.indexOf(kErrorSeparator); i >= 0;
         i = errorList.indexOf(kErrorSeparator, start)) {
        // The character just before each separator is dropped, so "Bad power." gives "Bad power";
        // text after the last separator becomes no item.
        items << errorList.mid(start, qMax<qsizetype>(0, i - start - 1));
        start = i + 1;
    }
    return items;
}

namespace
{
// The decimal number that starts right after `label` and runs up to `terminator`.
std::optional<int> NumberAfter(const QString &item, QLatin1String label, qsizetype end)
{
    const qsizetype at = item.indexOf(label);
    if (at < 0 || end < 0)
        return std::nullopt;
    const qsizetype from = at + label.size();
    bool isNumber = false;
    const int value = item.mid(from, end - from).toInt(&isNumber);
    if (!isNumber)
        return std::nullopt;
    return value;
}
} // namespace

std::optional<ErrorLocation> ParseErrorItem(const QString &item)
{
    const QLatin1String lineLabel("Line ");
    const QLatin1String taskLabel("Task ");
    const qsizetype lineAt = item.indexOf(lineLabel);
    const auto line =
        NumberAfter(item, lineLabel,
                    lineAt < 0 ? -1 : item.indexOf(QLatin1Char(','), lineAt + lineLabel.size()));
    // The line number ends at the first comma after its label, but the task number ends at the
    // item's first colon.
    const auto task = NumberAfter(item, taskLabel, item.indexOf(QLatin1Char(':')));
    if (!line || !task)
        return std::nullopt;
    return ErrorLocation{*line, *task};
}
