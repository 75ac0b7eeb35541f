// The Main property page class of the library.
#include "hyperlink/main_page.h"

#include "hyperlink/halvex_interfaces.h"
#include "hyperlink/module.h"
#include "hyperlink/objects.h"
#include "hyperlink/control_twips.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

using hyperlink::PixelsPerTwip;
using hyperlink::Twips;

// The four fields are public so the page object can fill and read them. The two labels stay
// private and serve only as captions and focus targets.
Main::Main(QWidget *parent)
    : QWidget(parent), txtLinkPath(new QLineEdit(this)), txtLinkText(new QLineEdit(this)),
      chkAutoSize(new QCheckBox(QStringLiteral("&AutoSize"), this)),
      chkEnabled(new QCheckBox(QStringLiteral("&Enabled"), this)),
      lblLinkPath(new QLabel(QStringLiteral("Link&Path:"), this)),
      lblLinkText(new QLabel(QStringLiteral("Link&Text:"), this))
{
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QStringLiteral("Main"));
    // The page size and every field's place below are given in twips and passed through Twips, so
    // the whole layout is set in one unit.
    setFixedSize(Twips(3924), Twips(2796));
    const struct {
        QWidget *widget;
        const char *name;
        int left, top, width, height;
    } places[] = {
        {lblLinkPath, "lblLinkPath", 96, 120, 2700, 240},
        {txtLinkPath, "txtLinkPath", 96, 360, 3636, 330},
        {lblLinkText, "lblLinkText", 96, 840, 2700, 240},
        {txtLinkText, "txtLinkText", 96, 1080, 3636, 330},
        {chkAutoSize, "chkAutoSize", 96, 1560, 2700, 285},
        {chkEnabled, "chkEnabled", 96, 1920, 2700, 285},
    };
    // Each entry gives its widget an object name equal to its member name and places it.
    for (const auto &place : places) {
        place.widget->setObjectName(QLatin1String(place.name));
        place.widget->setGeometry(Twips(place.left), Twips(place.top), Twips(place.width),
                                  Twips(place.height));
    }
    // With a buddy, the label's mnemonic (Alt+P for Link&Path, Alt+T for Link&Text) moves focus to
    // its line edit.
    lblLinkPath->setBuddy(txtLinkPath);
    lblLinkText->setBuddy(txtLinkText);
    // textChanged and toggled also fire when setText or setChecked changes a value from code. So
    // filling the fields in SetObjects emits edited, and the page reports itself dirty.
    connect(txtLinkPath, &QLineEdit::textChanged, this, &Main::edited);
    connect(txtLinkText, &QLineEdit::textChanged, this, &Main::edited);
    connect(chkAutoSize, &QCheckBox::toggled, this, &Main::edited);
    connect(chkEnabled, &QCheckBox::toggled, this, &Main::edited);
}

namespace
{
// The component behind the page. ModuleObject starts its reference count at 1, and queryInterface
// answers for PropertyPage and ComponentObject.
class MainPageObject final : public PropertyPage, public ModuleObject<MainPageObject>
{
  public:
    ComponentResult queryInterface(const QUuid &iid, void **object) override
    {
        return AnswerQuery<PropertyPage>(this, iid, object);
    }
    quint32 addRef() override { return addReference(); }
    quint32 release() override { return releaseReference(); }

    QString Title() override { return QStringLiteral("Main"); }
    // Creates the page on the first call, or again after it was destroyed, through page().
    QWidget *Widget() override { return &page(); }
    void SetPageSite(PropertyPageSite *site) override { m_site = site; }
    // Set by changed() and cleared only by an Apply in which every set succeeded.
    bool IsPageDirty() override { return m_changed; }

    // Selection changed: only the first control counts.
    ComponentResult SetObjects(const QList<ComponentObject *> &objects) override
    {
        // On an empty list value(0) is null. When no control results, an empty selection is Ok,
        // anything else is NoInterface, and the fields keep their old contents.
        m_control = ComponentPtr<HalvexControl>::query(objects.value(0));
        if (!m_control)
            return objects.isEmpty() ? ComponentResult::Ok : ComponentResult::NoInterface;
        Main &fields = page();
        fields.txtLinkText->setText(text(QStringLiteral("LinkText")));
        fields.txtLinkPath->setText(text(QStringLiteral("LinkPath")));
        fields.chkEnabled->setChecked(switchValue(QStringLiteral("Enabled")));
        fields.chkAutoSize->setChecked(switchValue(QStringLiteral("AutoSize")));
        return ComponentResult::Ok;
    }

    // In this order; an error raised by a set ends the apply there.
    ComponentResult Apply(ComponentError *error) override
    {
        // With no control, Apply sets nothing and leaves the dirty flag as it is.
        if (!m_control)
            return ComponentResult::Ok;
        Main &fields = page();
        // If a set fails, properties earlier in this list stay set and m_changed stays true, so
        // the frame keeps Apply enabled.
        const std::pair<QString, QVariant> steps[] = {
            {QStringLiteral("LinkText"), fields.txtLinkText->text()},
            {QStringLiteral("LinkPath"), fields.txtLinkPath->text()},
            {QStringLiteral("Enabled"), fields.chkEnabled->isChecked()},
            {QStringLiteral("AutoSize"), fields.chkAutoSize->isChecked()},
        };
        for (const auto &[name, value] : steps) {
            const ComponentResult result = m_control->SetProperty(name, value, error);
            if (result != ComponentResult::Ok)
                return result;
        }
        m_changed = false;
        return ComponentResult::Ok;
    }

  private:
    Main &page()
    {
        // Runs once per new window. The page is the connection's context, so the connection goes
        // with the window.
        return m_page.get([this](Main &fields) {
            QObject::connect(&fields, &Main::edited, &fields, [this] { changed(); });
        });
    }
    void changed()
    {
        m_changed = true;
        // m_site is null until the frame sets it, and null again after the frame's destructor
        // clears it.
        if (m_site)
            m_site->OnStatusChange(true);
    }
    QString text(const QString &name)
    {
        QVariant value;
        // The result of GetProperty is not checked. A QVariant it leaves untouched reads as an
        // empty string here, and as false in switchValue.
        m_control->GetProperty(name, value);
        return value.toString();
    }
    bool switchValue(const QString &name)
    {
        QVariant value;
        m_control->GetProperty(name, value);
        return value.toBool();
    }

    OwnedWindow<Main> m_page;
    ComponentPtr<HalvexControl> m_control;
    PropertyPageSite *m_site = nullptr;
    bool m_changed = false;
};
} // namespace

ComponentResult CreateMainPageObject(const QUuid &iid, void **object)
{
    // Makes the page object and hands out `iid`. When that interface is refused, the object is
    // released at once.
    return CreateObject<MainPageObject>(iid, object);
}
