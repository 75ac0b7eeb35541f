// How a checker error list reads as items, beside the checker that words them: one item per
// message, and the line and task an item points at. The error console and the editor's live
// check show them.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

inline const QString kNoErrorsItem = QStringLiteral("No errors");

// "No errors" for a clean list, otherwise each message without its separator and without
// its last character (the closing period).
QStringList ErrorListItems(const QString &errorList);

struct ErrorLocation {
    int line = 0;
    int task = 0; // task number: slot minus one
};

// Reads the "Line n," and "Task n:" of an item built by the checker; empty for "No errors"
// or an item without them.
std::optional<ErrorLocation> ParseErrorItem(const QString &item);
