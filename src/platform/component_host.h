// Hosting components: finds a class's library through the registry, loads it at run time
// and creates objects through its class factory. Libraries stay loaded for the rest of the
// run once loaded, so no window they made can outlive their code.
#pragma once

#include "platform/component.h"
#include "platform/registry.h"

#include <QString>
#include <QStringList>
#include <QUuid>

class ComponentHost
{
  public:
    explicit ComponentHost(const Registry &registry) : m_registry(registry) {}

    // The library registered for a class, or empty.
    QString libraryOf(const QUuid &classId) const;
    // The class registered under a programmatic identifier, or a null id.
    QUuid classOf(const QString &progId) const;

    // Creates an object of the class and asks it for `Interface`. Empty on failure, with
    // the reason in why().
    template <class Interface> ComponentPtr<Interface> create(const QUuid &classId)
    {
        return ComponentPtr<Interface>::adopt(
            static_cast<Interface *>(createObject(classId, Interface::Id)));
    }

    // Asks a library whether none of its objects is alive (true when it has not been loaded).
    bool canUnloadNow(const QUuid &classId);

    QString why() const { return m_why; }

  private:
    void *createObject(const QUuid &classId, const QUuid &iid);
    // An entry point of the class's library, loading it as needed; null with a reason.
    void *entryPoint(const QUuid &classId, const char *name);

    const Registry &m_registry;
    QString m_why;
};

// Loads the library at `path` and has it register itself. Empty on success, else why not.
QString RegisterComponentLibrary(const QString &path);

// Has the class registered to the running program's own library: the first of `ownLibraries`
// (beside the program, under its prefix) that is there. A registration naming another file,
// such as a staging tree that is gone or was made again by someone else, is made anew; a
// program without a library of its own keeps a registration that is safe to load. Empty when
// the class is registered to a library that may be loaded, else why not.
QString RegisterOwnLibrary(const Registry &registry, const QUuid &classId, const QString &progId,
                           const QStringList &ownLibraries);
