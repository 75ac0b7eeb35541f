// The Halvex class of the library: the control window behind the protocol's interfaces.
#include "hyperlink/halvex.h"
#include "hyperlink/module.h"
#include "hyperlink/objects.h"

namespace
{
// Plain function pointers in a constant table: nothing for the library's unload to destroy,
// so an object still alive then (a host that leaks one) never reads a freed table.
struct PropertyAccess {
    // Compared exactly, case included, with the name a host passes to GetProperty or SetProperty.
    const char *name;
    // Returns quint32 for colours, bool for switches and QString for texts, matching the by-name
    // rules of HalvexControl.
    QVariant (*get)(const Halvex &);
    // False when the value has the wrong type; `error` gets a raised error.
    bool (*set)(Halvex &, const QVariant &, std::optional<ComponentError> &);
};

// Builds a colour entry whose set accepts whatever ColorArgument accepts, so a qint32 of -1 is
// stored as 0xFFFFFFFF.
template <auto Get, auto Set> constexpr PropertyAccess ColorProperty(const char *name)
{
    return {name, [](const Halvex &c) { return QVariant((c.*Get)()); },
            [](Halvex &c, const QVariant &v, std::optional<ComponentError> &) {
                const std::optional<quint32> color = ColorArgument(v);
                // A value ColorArgument rejects leaves the colour unchanged and makes SetProperty
                // answer InvalidArgument.
                if (color)
                    (c.*Set)(*color);
                return color.has_value();
            }};
}

template <auto Get, auto Set> constexpr PropertyAccess SwitchProperty(const char *name)
{
    return {name, [](const Halvex &c) { return QVariant((c.*Get)()); },
            [](Halvex &c, const QVariant &v, std::optional<ComponentError> &) {
                // Only an exact bool is taken: an int 1 or the string "true" is refused rather
                // than converted.
                if (v.typeId() != QMetaType::Bool)
                    return false;
                (c.*Set)(v.toBool());
                return true;
            }};
}

// Entries follow the order of kHalvexProperties; FindProperty returns the first name match, so
// each name must appear once.
constexpr PropertyAccess kProperties[] = {
    ColorProperty<&Halvex::ActiveColor, &Halvex::SetActiveColor>("ActiveColor"),
    SwitchProperty<&Halvex::AutoSize, &Halvex::SetAutoSize>("AutoSize"),
    ColorProperty<&Halvex::BackColor, &Halvex::SetBackColor>("BackColor"),
    ColorProperty<&Halvex::InactiveColor, &Halvex::SetInactiveColor>("InactiveColor"),
    SwitchProperty<&Halvex::Enabled, &Halvex::SetEnabled>("Enabled"),
    {"LinkPath", [](const Halvex &c) { return QVariant(c.LinkPath()); },
     [](Halvex &c, const QVariant &v, std::optional<ComponentError> &error) {
         if (v.typeId() != QMetaType::QString)
             return false;
         // Returns true even when SetLinkPath raises error 9999, because the address is stored
         // anyway; the error travels out through `error` and becomes Exception.
         error = c.SetLinkPath(v.toString());
         return true;
     }},
    {"LinkText", [](const Halvex &c) { return QVariant(c.LinkText()); },
     [](Halvex &c, const QVariant &v, std::optional<ComponentError> &) {
         if (v.typeId() != QMetaType::QString)
             return false;
         c.SetLinkText(v.toString());
         return true;
     }},
    ColorProperty<&Halvex::NormalColor, &Halvex::SetNormalColor>("NormalColor"),
};

// A linear search over the eight entries, returning a pointer into the constant table, or null for
// an unknown name.
const PropertyAccess *FindProperty(const QString &name)
{
    for (const PropertyAccess &property : kProperties) {
        if (name == QLatin1String(property.name))
            return &property;
    }
    return nullptr;
}

class HalvexObject final : public HalvexControl,
                           public PersistPropertyBag,
                           public ModuleObject<HalvexObject>
{
  public:
    ComponentResult queryInterface(const QUuid &iid, void **object) override
    {
        return AnswerQuery<HalvexControl, PersistPropertyBag>(this, iid, object);
    }
    quint32 addRef() override { return addReference(); }
    quint32 release() override { return releaseReference(); }

    // Each typed get and set forwards to the window; among the typed sets, only SetLinkPath can
    // return anything but Ok.
    quint32 ActiveColor() override { return control().ActiveColor(); }
    ComponentResult SetActiveColor(quint32 value) override
    {
        control().SetActiveColor(value);
        return ComponentResult::Ok;
    }
    bool AutoSize() override { return control().AutoSize(); }
    ComponentResult SetAutoSize(bool value) override
    {
        control().SetAutoSize(value);
        return ComponentResult::Ok;
    }
    quint32 BackColor() override { return control().BackColor(); }
    ComponentResult SetBackColor(quint32 value) override
    {
        control().SetBackColor(value);
        return ComponentResult::Ok;
    }
    quint32 InactiveColor() override { return control().InactiveColor(); }
    ComponentResult SetInactiveColor(quint32 value) override
    {
        control().SetInactiveColor(value);
        return ComponentResult::Ok;
    }
    bool Enabled() override { return control().Enabled(); }
    ComponentResult SetEnabled(bool value) override
    {
        control().SetEnabled(value);
        return ComponentResult::Ok;
    }
    QString LinkPath() override { return control().LinkPath(); }
    ComponentResult SetLinkPath(const QString &value, ComponentError *error) override
    {
        return raised(control().SetLinkPath(value), error);
    }
    QString LinkText() override { return control().LinkText(); }
    ComponentResult SetLinkText(const QString &value) override
    {
        control().SetLinkText(value);
        return ComponentResult::Ok;
    }
    quint32 NormalColor() override { return control().NormalColor(); }
    ComponentResult SetNormalColor(quint32 value) override
    {
        control().SetNormalColor(value);
        return ComponentResult::Ok;
    }

    ComponentResult GetProperty(const QString &name, QVariant &value) override
    {
        const PropertyAccess *property = FindProperty(name);
        // An unknown name returns InvalidArgument and leaves `value` as the caller passed it.
        if (!property)
            return ComponentResult::InvalidArgument;
        value = property->get(control());
        return ComponentResult::Ok;
    }
    ComponentResult SetProperty(const QString &name, const QVariant &value,
                                ComponentError *error) override
    {
        const PropertyAccess *property = FindProperty(name);
        std::optional<ComponentError> raisedError;
        // An unknown name and a wrongly typed value both return InvalidArgument before anything is
        // stored, so no error can be raised on that path.
        if (!property || !property->set(control(), value, raisedError))
            return ComponentResult::InvalidArgument;
        return raised(raisedError, error);
    }

    void Advise(HalvexEvents *events, PropertyNotifySink *notify) override
    {
        // The sinks are kept by the window itself; HalvexControl requires them to outlive the
        // control or be replaced by null first.
        control().setSinks(events, notify);
    }
    // The window remains owned by m_control; the container only places it.
    QWidget *Widget() override { return &control(); }

    ComponentResult Load(PropertyBag &bag) override
    {
        // Returns Ok whatever ReadProperties finds in the bag.
        control().ReadProperties(bag);
        return ComponentResult::Ok;
    }
    ComponentResult Save(PropertyBag &bag) override
    {
        control().WriteProperties(bag);
        return ComponentResult::Ok;
    }

  private:
    Halvex &control() { return m_control.get(); }

    // No raised error gives Ok; otherwise the result is Exception even when `error` is null, and
    // the description is copied only when a destination was given.
    static ComponentResult raised(const std::optional<ComponentError> &raisedError,
                                  ComponentError *error)
    {
        if (!raisedError)
            return ComponentResult::Ok;
        if (error)
            *error = *raisedError;
        return ComponentResult::Exception;
    }

    OwnedWindow<Halvex> m_control;
};
} // namespace

ComponentResult CreateHalvexObject(const QUuid &iid, void **object)
{
    // CreateObject receives the interface the host asked for, so the host gets the new object
    // through that interface.
    return CreateObject<HalvexObject>(iid, object);
}
