// Whether a file another user could have put in place or changed is about to be run or loaded.
// On a shared machine a program started for every user must be root's alone, and a library the
// running user loads must be root's or the user's own; the folders above either must not let
// anyone else swap it.
#pragma once

#include <QString>

#include <optional>

// A path's owner and mode (type bits included), as lstat() tells them.
struct PathStatus {
    uint owner = 0;
    uint mode = 0;
};

// What the checks learn of the file system. Tests give fixed answers, so they come out alike
// whether they run as root or as a normal user.
class FileFacts
{
  public:
    virtual ~FileFacts() = default;
    // Owner and mode of the path itself (a link is not followed); none when it is missing.
    virtual std::optional<PathStatus> status(const QString &path) const;
    // The path with every link resolved; empty when it is missing.
    virtual QString resolved(const QString &path) const;
    // The user the checks run for.
    virtual uint user() const;
};

// Why the program at `path` may not be started for every user; empty when it may: it
// resolves to a regular file that root owns, in folders that root owns, and neither it nor
// any folder above it can be written by group or others.
QString SystemProgramProblem(const QString &path, const FileFacts &facts = FileFacts());

// Why the library at `path` may not be loaded; empty when it may: it resolves to a regular
// file owned by root or the running user, and no one else can write it or replace it in the
// folders above (a sticky folder lets no one replace what others own).
QString LibraryProblem(const QString &path, const FileFacts &facts = FileFacts());
