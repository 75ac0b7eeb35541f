// The library's bookkeeping: how many of its objects are alive and how many locks hold it,
// which decides whether it may be unloaded; and the reference counting its objects share.
#pragma once

#include "platform/component.h"

#include <QCoreApplication>
#include <QPointer>
#include <atomic>
#include <tuple>

namespace HalvexModule
{
void ObjectCreated();
void ObjectDestroyed();
void Lock(bool lock);
bool CanUnload();
} // namespace HalvexModule

// Reference counting for an object of the library; it counts as alive until the last
// release deletes it.
template <class Derived> class ModuleObject
{
  public:
    ModuleObject() { HalvexModule::ObjectCreated(); }
    ModuleObject(const ModuleObject &) = delete;
    ModuleObject &operator=(const ModuleObject &) = delete;
    virtual ~ModuleObject() { HalvexModule::ObjectDestroyed(); }

  protected:
    quint32 addReference() { return ++m_references; }
    quint32 releaseReference()
    {
        const quint32 left = --m_references;
        if (left == 0)
            delete static_cast<Derived *>(this);
        return left;
    }

  private:
    std::atomic<quint32> m_references{1};
};

// A window an object owns: made when first asked for, made again when the container
// destroyed it, deleted with the object.
template <class Window> class OwnedWindow
{
  public:
    OwnedWindow() = default;
    OwnedWindow(const OwnedWindow &) = delete;
    OwnedWindow &operator=(const OwnedWindow &) = delete;
    // A window still there after the application has ended (a host kept its control past
    // it, and lets it go while Qt unloads at exit) is left to the process's end: Qt's window
    // machinery is gone by then and deleting it would corrupt the heap.
    ~OwnedWindow()
    {
        if (QCoreApplication::instance())
            delete m_window.data();
    }
    // `made` runs on each new window, to connect it.
    template <class Made = void (*)(Window &)> Window &get(Made made = [](Window &) {})
    {
        if (!m_window) {
            m_window = new Window;
            made(*m_window);
        }
        return *m_window;
    }

  private:
    QPointer<Window> m_window;
};

// queryInterface for an object of the library: ComponentObject and each of `Interfaces`
// (the first one also answers for ComponentObject).
template <class... Interfaces, class Self>
ComponentResult AnswerQuery(Self *self, const QUuid &iid, void **object)
{
    if (!object)
        return ComponentResult::InvalidArgument;
    *object = nullptr;
    using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;
    if (iid == ComponentObject::Id)
        *object = static_cast<First *>(self);
    (void)((iid == Interfaces::Id && (*object = static_cast<Interfaces *>(self))) || ...);
    if (!*object)
        return ComponentResult::NoInterface;
    self->addRef();
    return ComponentResult::Ok;
}

// Makes an object and hands out the asked-for interface; the object goes when that fails.
template <class Object, class... Arguments>
ComponentResult CreateObject(const QUuid &iid, void **object, Arguments &&...arguments)
{
    auto *created = new Object(std::forward<Arguments>(arguments)...);
    const ComponentResult result = created->queryInterface(iid, object);
    created->release();
    return result;
}
