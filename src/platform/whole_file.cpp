#include "platform/whole_file.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace
{

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why the opened `fd` is not a file to read whole, empty when it is one.
QString KindFault(int fd, qint64 cap, const QString &what)
{
    struct stat info {
    };
    if (::fstat(fd, &info) != 0)
        return SystemReason(errno);
    if (S_ISDIR(info.st_mode))
        return u"it is a folder, not %1"_s.arg(what);
    // A pipe or a device could block the read forever or never end.
    if (!S_ISREG(info.st_mode))
        return u"it is not a regular file"_s;
    if (info.st_size > cap)
        return u"it is too large for %1 (%2 bytes)"_s.arg(what).arg(qint64(info.st_size));
    return {};
}

} // namespace

bool ReadWholeFile(const QString &path, qint64 cap, const QString &what, QByteArray *bytes,
                   QString *reason, qint64 offset)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *reason = SystemReason(errno);
        return false;
    }
    *reason = KindFault(fd, cap, what);
    QByteArray read;
    // The file may grow after the check: never take more than one byte past the cap.
    const qint64 limit = qMax<qint64>(0, cap + 1 - offset);
    while (reason->isEmpty() && read.size() < limit) {
        char chunk[65536];
        const size_t want = size_t(qMin<qint64>(qint64(sizeof chunk), limit - read.size()));
        const ssize_t n = ::pread(fd, chunk, want, off_t(offset + read.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            *reason = SystemReason(errno);
        if (n <= 0)
            break;
        read.append(chunk, n);
    }
    ::close(fd);
    if (reason->isEmpty() && offset + read.size() > cap)
        *reason = u"it is too large for %1"_s.arg(what);
    if (!reason->isEmpty())
        return false;
    *bytes = read;
    return true;
}

bool WriteWholeFile(const QString &path, const QByteArray &bytes, QString *reason)
{
    QSaveFile file(path);
    // flush() before commit(): a short write (disk full, file size limit) only shows there,
    // and commit() would otherwise put the cut-off file in place of the old one.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() &&
        file.error() == QFileDevice::NoError && file.commit())
        return true;
    *reason = file.errorString();
    return false;
}
