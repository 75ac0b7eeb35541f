// Helpers for document tests: files in a scratch folder.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <ostream>

using namespace Qt::StringLiterals;

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
inline QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Succeeds only if the open works and every byte is written; WriteOnly truncates an existing file
// first.
inline bool WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QString FixturePath(const char *name)
{
    // The macro must be a string literal, since it is joined onto the next one at compile time.
    return QStringLiteral(XIMORA_SOURCE_DIR "/tests/fixtures/document/") + QLatin1StringView(name);
}
