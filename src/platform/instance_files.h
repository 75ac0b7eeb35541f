// Files of one running instance of the program in the user's cache folder. The first instance
// keeps the plain names (virtual-rcx.trace); one started while it runs gets its own
// (virtual-rcx-2.trace), so two windows, or a window and obri, never truncate or remove each
// other's files. An instance holds its number by a lock in the folder while it runs.
#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

class InstanceFiles
{
  public:
    explicit InstanceFiles(QString folder);
    // A later instance removes the files it named: nothing else reads them after it ends. The
    // first instance leaves its own to be looked at, and replaced by the next one.
    ~InstanceFiles();
    InstanceFiles(const InstanceFiles &) = delete;
    InstanceFiles &operator=(const InstanceFiles &) = delete;

    // 1 for the first instance, 2 for one that runs beside it, and so on.
    int number() const { return m_number; }
    // This instance's file of that name: "name.ext" for the first, "name-2.ext" for the second.
    QString path(const QString &fileName);

    // This program's files in ~/.cache/ximora2, numbered once a run.
    static InstanceFiles &ofThisProgram();

  private:
    QString m_folder;
    int m_number = 0;
    int m_lock = -1;
    QMutex m_mutex;
    QStringList m_named;
};
