/*
 * Decides whether a file may be run or loaded. It resolves the path's links, then requires a
 * regular file with an acceptable owner and no group or other write bit, and applies the same
 * owner and write checks to every folder above it up to "/". Problem does the whole walk. The two
 * public entry points differ only in the TrustRule they pass: a system program must be root's
 * throughout, while a library may also be the running user's and may sit in a sticky shared
 * folder. Every fact comes through FileFacts, so tests can answer in its place.
 */
#include "platform/trusted_files.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Who may own the file and the folders above it, and whether a sticky folder that others
// may write is good enough (it lets no one rename or remove what they do not own).
struct TrustRule {
    bool userMayOwn;
    bool stickyFoldersPass;
};

QString ParentFolder(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A slash at index 0 or no slash at all both give "/": "/usr/lib/x.so" gives "/usr/lib", and
    // "/usr" gives "/".
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString Problem(const QString &path, const FileFacts &facts, TrustRule rule)
{
    // The checks apply to the canonical target, not to the link. An empty result means the path is
    // missing and is reported as not a file.
    const QString file = facts.resolved(path);
    const std::optional<PathStatus> own = file.isEmpty() ? std::nullopt : facts.status(file);
    if (!own || !S_ISREG(own->mode))
        return QStringLiteral("%1 is not a file.").arg(path);
    const auto ownedRight = [&](const PathStatus &status) {
        return status.owner == 0 || (rule.userMayOwn && status.owner == facts.user());
    };
    const auto othersWrite = [](const PathStatus &status) {
        return (status.mode & (S_IWGRP | S_IWOTH)) != 0;
    };
    if (!ownedRight(*own))
        return QStringLiteral("%1 belongs to another user.").arg(file);
    if (othersWrite(*own))
        return QStringLiteral("Other users can change %1.").arg(file);
    QString folder = file;
    // A do-while, so a file directly under "/" still checks "/" itself. For "/opt/a" this checks
    // "/opt" and then "/", and stops after "/".
    do {
        folder = ParentFolder(folder);
        const std::optional<PathStatus> status = facts.status(folder);
        if (!status || !S_ISDIR(status->mode))
            return QStringLiteral("The folder %1 cannot be checked.").arg(folder);
        if (!ownedRight(*status))
            return QStringLiteral("The folder %1 belongs to another user.").arg(folder);
        // Only folders get the sticky-bit exception, and only when the rule allows it; the file
        // itself never does.
        if (othersWrite(*status) && !(rule.stickyFoldersPass && (status->mode & S_ISVTX)))
            return QStringLiteral("Other users can change the folder %1.").arg(folder);
    } while (folder != QLatin1String("/"));
    // An empty string means nothing was found wrong.
    return {};
}

} // namespace

std::optional<PathStatus> FileFacts::status(const QString &path) const
{
    struct stat st {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return PathStatus{uint(st.st_uid), uint(st.st_mode)};
}

QString FileFacts::resolved(const QString &path) const
{
    return QFileInfo(path).canonicalFilePath();
}

uint FileFacts::user() const
{
    return uint(::geteuid());
}

QString SystemProgramProblem(const QString &path, const FileFacts &facts)
{
    return Problem(path, facts, {.userMayOwn = false, .stickyFoldersPass = false});
}

QString LibraryProblem(const QString &path, const FileFacts &facts)
{
    return Problem(path, facts, {.userMayOwn = true, .stickyFoldersPass = true});
}
