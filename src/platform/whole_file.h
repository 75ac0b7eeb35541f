// Whole files read and written safely: a read takes only a regular file, never blocks on a
// pipe or device and stops past a size cap; a write replaces the old file only once every
// byte reached the disk.
#pragma once

#include <QByteArray>
#include <QString>

// Reads the regular file `path` from `offset` on into `bytes`. The file is opened without
// blocking and checked on the opened descriptor; one larger than `cap` bytes is refused, and
// at most cap + 1 bytes are read. On failure returns false and a reason such as "it is not
// a regular file", naming what the file should be (`what`, e.g. "a trace").
bool ReadWholeFile(const QString &path, qint64 cap, const QString &what, QByteArray *bytes,
                   QString *reason, qint64 offset = 0);

// Writes `bytes` to `path` through a QSaveFile: the old file stays whole unless the write,
// the flush and the commit all succeeded. On failure returns false and the system's reason.
bool WriteWholeFile(const QString &path, const QByteArray &bytes, QString *reason);
