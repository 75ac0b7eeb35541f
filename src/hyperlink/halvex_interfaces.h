// What the Halvex library hands out, as its hosts see it: the class identifiers, the
// control's programming interface (one get and one set per property, and the same by name),
// its events, and the property page protocol. Header only: hosts load the library at run
// time and never link against it.
#pragma once

#include "platform/component.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <QVariant>

class QWidget;

inline constexpr QUuid kHalvexClassId{0x7a1e0c55, 0x3b2d, 0x4f18, 0x8e, 0x6a, 0x41,
                                      0x0b,       0x9d,   0x2c,   0x70, 0x01};
inline constexpr QUuid kMainPageClassId{0x7a1e0c55, 0x3b2d, 0x4f18, 0x8e, 0x6a, 0x41,
                                        0x0b,       0x9d,   0x2c,   0x70, 0x02};
inline constexpr QUuid kHalvexTypeLibraryId{0x7a1e0c55, 0x3b2d, 0x4f18, 0x8e, 0x6a, 0x41,
                                            0x0b,       0x9d,   0x2c,   0x70, 0x00};
inline const QString kHalvexProgId = QStringLiteral("prjHalvex.Halvex");

// The control's properties in the order of its programming interface, with the
// descriptions its type library carries (none for BackColor).
struct HalvexPropertyInfo {
    const char *name;
    const char *description;
};
inline constexpr HalvexPropertyInfo kHalvexProperties[] = {
    {"ActiveColor", "Returns/sets the text color shown when the hyperlink is being clicked."},
    {"AutoSize",
     "Determines whether a control is automatically resized to display its entire contents."},
    {"BackColor", nullptr},
    {"InactiveColor", "Returns/set the text color shown when the hyperlink is disabled."},
    {"Enabled", "Returns/sets a value that determines whether an object can respond to "
                "user-generated events."},
    {"LinkPath", "Returns/set the Internet page/email address shown when clicked."},
    {"LinkText", "Returns/sets the text displayed on the hyperlink."},
    {"NormalColor", "Returns/sets the text color shown by default."},
};
// The events in declaration order.
inline constexpr const char *kHalvexEvents[] = {"Click", "MouseUp", "MouseMove", "MouseDown"};

// Error raised by a LinkPath set whose address has no accepted prefix.
inline constexpr qint32 kLinkPathError = 9999;

// The control's events (the event interface `__Halvex`), raised on the container's thread.
// Mouse arguments are the label's: button, Shift/Ctrl/Alt state, position in twips. What the
// container writes back into them has no effect.
class HalvexEvents
{
  public:
    virtual void Click() = 0;
    virtual void MouseUp(qint16 &Button, qint16 &Shift, float &X, float &Y) = 0;
    virtual void MouseMove(qint16 &Button, qint16 &Shift, float &X, float &Y) = 0;
    virtual void MouseDown(qint16 &Button, qint16 &Shift, float &X, float &Y) = 0;

  protected:
    ~HalvexEvents() = default;
};

// Told the name of every property that a set changed, so a designer marks its form changed.
class PropertyNotifySink
{
  public:
    virtual void OnChanged(const QString &name) = 0;

  protected:
    ~PropertyNotifySink() = default;
};

// The control's programming interface (`_Halvex`). Colours are 32-bit: 0x00BBGGRR, or
// 0x80000000 + a system colour index. A set that raises an error returns
// ComponentResult::Exception and describes it in `error`.
class HalvexControl : public ComponentObject
{
  public:
    static constexpr QUuid Id{0x7a1e0c55, 0x3b2d, 0x4f18, 0x8e, 0x6a, 0x41,
                              0x0b,       0x9d,   0x2c,   0x71, 0x01};
    virtual quint32 ActiveColor() = 0;
    virtual ComponentResult SetActiveColor(quint32 value) = 0;
    virtual bool AutoSize() = 0;
    virtual ComponentResult SetAutoSize(bool value) = 0;
    virtual quint32 BackColor() = 0;
    virtual ComponentResult SetBackColor(quint32 value) = 0;
    virtual quint32 InactiveColor() = 0;
    virtual ComponentResult SetInactiveColor(quint32 value) = 0;
    virtual bool Enabled() = 0;
    virtual ComponentResult SetEnabled(bool value) = 0;
    virtual QString LinkPath() = 0;
    virtual ComponentResult SetLinkPath(const QString &value, ComponentError *error) = 0;
    virtual QString LinkText() = 0;
    virtual ComponentResult SetLinkText(const QString &value) = 0;
    virtual quint32 NormalColor() = 0;
    virtual ComponentResult SetNormalColor(quint32 value) = 0;

    // The same properties by name ("LinkPath", ...): colours as quint32, switches as bool,
    // texts as QString.
    virtual ComponentResult GetProperty(const QString &name, QVariant &value) = 0;
    virtual ComponentResult SetProperty(const QString &name, const QVariant &value,
                                        ComponentError *error) = 0;

    // The container's sinks; either may be null. They must outlive the control or be
    // replaced by null first.
    virtual void Advise(HalvexEvents *events, PropertyNotifySink *notify) = 0;
    // The control's window, for the container to place; the control object owns it.
    virtual QWidget *Widget() = 0;

  protected:
    ~HalvexControl() = default;
};

// The frame a property page sits in: told when the page's changed flag goes up.
class PropertyPageSite
{
  public:
    virtual void OnStatusChange(bool changed) = 0;

  protected:
    ~PropertyPageSite() = default;
};

// A property page: the frame gives it the designer's selection, shows its window, and asks
// it to apply its fields when the user presses OK or Apply.
class PropertyPage : public ComponentObject
{
  public:
    static constexpr QUuid Id{0x7a1e0c55, 0x3b2d, 0x4f18, 0x8e, 0x6a, 0x41,
                              0x0b,       0x9d,   0x2c,   0x71, 0x02};
    virtual QString Title() = 0;
    virtual QWidget *Widget() = 0;
    virtual void SetPageSite(PropertyPageSite *site) = 0;
    // Selection changed: the page fills its fields from the first object.
    virtual ComponentResult SetObjects(const QList<ComponentObject *> &objects) = 0;
    virtual bool IsPageDirty() = 0;
    // Writes the fields to the first selected object. An error the object raises ends the
    // apply there and comes back as ComponentResult::Exception with `error` filled in.
    virtual ComponentResult Apply(ComponentError *error) = 0;

  protected:
    ~PropertyPage() = default;
};
