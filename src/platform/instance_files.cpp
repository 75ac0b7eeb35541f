/*
 * Gives each running copy of the program a small number and builds that copy's file names from it.
 * The number comes from the first of up to 64 lock files in the folder that can be flock'ed
 * exclusively. The descriptor stays open until destruction, so the lock lasts exactly as long as
 * the process holds it. path() records every name it hands out, under a mutex, so the destructor
 * of a non-first instance can remove them.
 */
#include "platform/instance_files.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
// More programs than this at once share the numbers of their process ids instead.
constexpr int kNumbers = 64;
} // namespace

InstanceFiles::InstanceFiles(QString folder) : m_folder(std::move(folder))
{
    QDir().mkpath(m_folder);
    // The loop ends at the first lock won. An open that fails ends the search early and leaves the
    // fallback below.
    for (int number = 1; number <= kNumbers && m_lock < 0; ++number) {
        const QByteArray lockPath = QFile::encodeName(
            QDir(m_folder).filePath(QStringLiteral("instance-%1.lock").arg(number)));
        const int fd =
            ::open(lockPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            break;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_lock = fd;
            m_number = number;
        } else {
            ::close(fd);
        }
    }
    // When every lock is taken, the number is past the 64 lock numbers: for example, process 1234
    // numbers its files 1298.
    if (m_lock < 0)
        m_number = int(::getpid()) + kNumbers;
}

InstanceFiles::~InstanceFiles()
{
    if (m_number > 1) {
        for (const QString &path : std::as_const(m_named))
            QFile::remove(path);
    }
    if (m_lock >= 0)
        ::close(m_lock);
}

QString InstanceFiles::path(const QString &fileName)
{
    QString name = fileName;
    if (m_number > 1) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // The suffix goes before the last dot, or at the end of a name without a dot: "log"
        // becomes "log-3" for number 3.
        name.insert(dot < 0 ? name.size() : dot, QStringLiteral("-%1").arg(m_number));
    }
    const QString path = QDir(m_folder).filePath(name);
    const QMutexLocker lock(&m_mutex);
    if (!m_named.contains(path))
        m_named << path;
    return path;
}

InstanceFiles &InstanceFiles::ofThisProgram()
{
    static InstanceFiles files([] {
        QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        if (cache.isEmpty())
            cache = QDir::homePath() + QStringLiteral("/.cache");
        return cache + QStringLiteral("/ximora2");
    }());
    return files;
}
