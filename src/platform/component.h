// Our component protocol, shared by component libraries and the programs that host them:
// reference-counted objects that hand out their interfaces by identifier, class factories,
// property bags, and the four entry points a component library exports. Header only, so a
// library that speaks it links against nothing of the host.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <QtGlobal>
#include <utility>

enum class ComponentResult : qint32 {
    Ok = 0,
    False = 1,
    NoInterface = -1,
    ClassNotAvailable = -2,
    NoAggregation = -3,
    InvalidArgument = -4,
    Failed = -5,
    Exception = -6, // a numbered error, described by a ComponentError
};

// A numbered error raised to the caller of an operation.
struct ComponentError {
    qint32 number = 0;
    QString source;
    QString description;
};

// Every object of the protocol: reference counting and interfaces by identifier.
class ComponentObject
{
  public:
    static constexpr QUuid Id{0x5d3c2a10, 0x7e41, 0x4b6a, 0x9c, 0x21, 0x3f,
                              0x58,       0x0a,   0xd1,   0x6e, 0x01};
    // On success `object` holds the interface, with one reference added.
    virtual ComponentResult queryInterface(const QUuid &iid, void **object) = 0;
    virtual quint32 addRef() = 0;
    virtual quint32 release() = 0;

  protected:
    ~ComponentObject() = default;
};

class ClassFactory : public ComponentObject
{
  public:
    static constexpr QUuid Id{0x5d3c2a10, 0x7e41, 0x4b6a, 0x9c, 0x21, 0x3f,
                              0x58,       0x0a,   0xd1,   0x6e, 0x02};
    // `outer` is for aggregation, which no class of ours supports: it must be null.
    virtual ComponentResult createInstance(ComponentObject *outer, const QUuid &iid,
                                           void **object) = 0;
    // Keeps the library loaded while locked, with no object alive.
    virtual ComponentResult lockServer(bool lock) = 0;

  protected:
    ~ClassFactory() = default;
};

// Where a control saves its properties. WriteProperty stores nothing for a value equal to
// its default; ReadProperty gives the default for a key that is not stored.
class PropertyBag
{
  public:
    virtual QVariant ReadProperty(const QString &name, const QVariant &defaultValue) = 0;
    virtual void WriteProperty(const QString &name, const QVariant &value,
                               const QVariant &defaultValue) = 0;

  protected:
    ~PropertyBag() = default;
};

// A property bag in memory, keys in the order written.
class MemoryPropertyBag : public PropertyBag
{
  public:
    MemoryPropertyBag() = default;
    MemoryPropertyBag(QList<QPair<QString, QVariant>> entries) : m_entries(std::move(entries)) {}

    QVariant ReadProperty(const QString &name, const QVariant &defaultValue) override
    {
        for (const auto &[key, value] : std::as_const(m_entries)) {
            if (key == name)
                return value;
        }
        return defaultValue;
    }
    void WriteProperty(const QString &name, const QVariant &value,
                       const QVariant &defaultValue) override
    {
        m_entries.removeIf([&](const auto &entry) { return entry.first == name; });
        if (value != defaultValue)
            m_entries.append({name, value});
    }
    const QList<QPair<QString, QVariant>> &entries() const { return m_entries; }

  private:
    QList<QPair<QString, QVariant>> m_entries;
};

// Objects whose state lives in a property bag.
class PersistPropertyBag : public ComponentObject
{
  public:
    static constexpr QUuid Id{0x5d3c2a10, 0x7e41, 0x4b6a, 0x9c, 0x21, 0x3f,
                              0x58,       0x0a,   0xd1,   0x6e, 0x03};
    virtual ComponentResult Load(PropertyBag &bag) = 0;
    virtual ComponentResult Save(PropertyBag &bag) = 0;

  protected:
    ~PersistPropertyBag() = default;
};

// A reference to an interface of a component object; releases it when it goes.
template <class Interface> class ComponentPtr
{
  public:
    ComponentPtr() = default;
    // Takes over a reference the caller already holds.
    static ComponentPtr adopt(Interface *object)
    {
        ComponentPtr ptr;
        ptr.m_object = object;
        return ptr;
    }
    // Asks `object` for this interface.
    template <class Other> static ComponentPtr query(Other *object)
    {
        void *found = nullptr;
        if (!object || object->queryInterface(Interface::Id, &found) != ComponentResult::Ok)
            return {};
        return adopt(static_cast<Interface *>(found));
    }
    ComponentPtr(const ComponentPtr &other) : m_object(other.m_object)
    {
        if (m_object)
            m_object->addRef();
    }
    ComponentPtr(ComponentPtr &&other) noexcept : m_object(std::exchange(other.m_object, nullptr))
    {
    }
    ComponentPtr &operator=(ComponentPtr other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~ComponentPtr() { reset(); }

    void reset()
    {
        if (Interface *object = std::exchange(m_object, nullptr))
            object->release();
    }
    Interface *get() const { return m_object; }
    Interface *operator->() const { return m_object; }
    Interface &operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

  private:
    Interface *m_object = nullptr;
};

// The entry points of a component library, looked up by these names.
extern "C" {
using DllCanUnloadNowFunction = qint32 (*)();
using DllGetClassObjectFunction = qint32 (*)(const QUuid *classId, const QUuid *iid, void **object);
using DllRegisterServerFunction = qint32 (*)();
using DllUnregisterServerFunction = qint32 (*)();
}
