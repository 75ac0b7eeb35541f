/*
 * Writes the NQC source into a temporary directory, runs the nqc found on the search path with
 * -TRCX -L, and reads its listing. Inside the section of the wanted task, the hex bytes at the end
 * of each instruction line are appended in listing order. For task 0 the leading prefix bytes are
 * then removed.
 */
#include "nqc_listing.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace
{

// Removed only from the front of task 0's code; fromHex skips the space inside the hex string.
const QByteArray kTaskZeroPrefix = QByteArray::fromHex("130702 07e187");

QString nqcPath()
{
    // Empty when nqc is not on the search path, which is what nqcAvailable tests.
    return QStandardPaths::findExecutable(QStringLiteral("nqc"));
}

} // namespace

bool nqcAvailable()
{
    return !nqcPath().isEmpty();
}

std::optional<QByteArray> nqcTaskCode(const QString &source, int task, QString *error)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("case.nqc"));
    QFile file(path);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return std::nullopt;
    }
    file.write(source.toUtf8());
    // Closing flushes the source to disk before nqc reads it; the directory and file are deleted
    // when the function returns.
    file.close();

    QProcess nqc;
    nqc.start(nqcPath(), {QStringLiteral("-TRCX"), QStringLiteral("-L"), path});
    // A timeout and a non-zero exit both count as failure; the process is killed and briefly
    // waited for, and `error` gets both of its output streams.
    if (!nqc.waitForFinished(20000) || nqc.exitCode() != 0) {
        nqc.kill();
        nqc.waitForFinished(2000);
        *error = QString::fromUtf8(nqc.readAllStandardOutput() + nqc.readAllStandardError());
        return std::nullopt;
    }

    // Listing lines end in the instruction's bytes: "009 loopc    34      37 18 ".
    static const QRegularExpression bytesAtEnd(QStringLiteral("((?: [0-9a-f]{2})+) *$"));
    // The trailing space keeps task 1 from matching a "*** Task 10" header.
    const QString header = QStringLiteral("*** Task %1 ").arg(task);
    QByteArray code;
    bool inTask = false;
    for (const QString &line : QString::fromUtf8(nqc.readAllStandardOutput()).split('\n')) {
        // Every "***" line starts a new section, so the next task's header ends collection for the
        // wanted task.
        if (line.startsWith(QLatin1String("***"))) {
            inTask = line.startsWith(header);
            continue;
        }
        // Instruction lines start with their address digits; headers, blanks and other text are
        // skipped.
        if (!inTask || line.isEmpty() || !line[0].isDigit())
            continue;
        const QRegularExpressionMatch match = bytesAtEnd.match(line);
        if (match.hasMatch())
            code += QByteArray::fromHex(match.captured(1).toLatin1());
    }
    if (task == 0 && code.startsWith(kTaskZeroPrefix))
        code.remove(0, kTaskZeroPrefix.size());
    return code;
}
