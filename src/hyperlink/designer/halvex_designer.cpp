/*
 * Puts the Halvex control into Qt Designer. createWidget registers the library that ships with the
 * plugin, makes the control through a ComponentHost and keeps an Instance for each widget. The
 * Instance is the control's property-change sink and ties changes back to the form and the
 * property editor. initialize registers a task-menu factory whose "Property Pages..." entry
 * reaches openPropertyPages through controlOf, so it only appears on widgets found in m_instances.
 * Errors the control raises come back through reportError as message boxes.
 */
#include "hyperlink/designer/halvex_designer.h"

#include "hyperlink/property_page_frame.h"
#include "platform/component_host.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerFormWindowInterface>
#include <QtDesigner/QDesignerPropertyEditorInterface>
#include <QtDesigner/QDesignerPropertySheetExtension>
#include <QtDesigner/QDesignerTaskMenuExtension>
#include <QtDesigner/QExtensionFactory>
#include <QtDesigner/QExtensionManager>

#include <dlfcn.h>

namespace
{
// The folder this plugin was loaded from.
QDir PluginFolder()
{
    // dladdr looks up an address inside this plugin, here PluginFolder itself, and reports the
    // file the loader mapped it from. On failure an empty QDir is returned and the caller's
    // relative path resolves against it.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&PluginFolder), &info) || !info.dli_fname)
        return QDir();
    return QFileInfo(QFile::decodeName(info.dli_fname)).absoluteDir();
}

// "Property Pages..." on a Halvex control's context menu.
class HalvexTaskMenu : public QObject, public QDesignerTaskMenuExtension
{
    Q_OBJECT
    Q_INTERFACES(QDesignerTaskMenuExtension)
  public:
    // The QPointer turns null if the designer destroys the widget, so a late trigger opens
    // nothing. The plugin is captured by reference.
    HalvexTaskMenu(HalvexDesignerPlugin &plugin, QWidget *widget, QObject *parent)
        : QObject(parent), m_pages(new QAction(QStringLiteral("Property &Pages..."), this))
    {
        connect(m_pages, &QAction::triggered, this, [&plugin, widget = QPointer(widget)] {
            if (widget)
                plugin.openPropertyPages(widget);
        });
    }
    // The same action serves as the double-click edit action and as the single menu entry.
    QAction *preferredEditAction() const override { return m_pages; }
    QList<QAction *> taskActions() const override { return {m_pages}; }

  private:
    QAction *m_pages;
};

class HalvexTaskMenuFactory : public QExtensionFactory
{
  public:
    HalvexTaskMenuFactory(HalvexDesignerPlugin &plugin, QExtensionManager *manager)
        : QExtensionFactory(manager), m_plugin(plugin)
    {
    }

  protected:
    // Returns nullptr for any other extension kind, for objects that are not widgets and for
    // widgets this plugin did not make. Designer then builds no Halvex menu for them.
    QObject *createExtension(QObject *object, const QString &iid, QObject *parent) const override
    {
        auto *widget = qobject_cast<QWidget *>(object);
        if (iid != QLatin1String(Q_TYPEID(QDesignerTaskMenuExtension)) || !widget ||
            !m_plugin.controlOf(widget))
            return nullptr;
        return new HalvexTaskMenu(m_plugin, widget, parent);
    }

  private:
    HalvexDesignerPlugin &m_plugin;
};
} // namespace

// A control made for a form, and the designer's side of its change notifications: a set
// through the property page marks the form changed and shows in the property editor.
struct HalvexDesignerPlugin::Instance : PropertyNotifySink {
    // Keeps the control object alive for as long as the Instance lives.
    ComponentPtr<HalvexControl> control;
    // Goes null once the designer destroys the widget, which OnChanged checks first.
    QPointer<QWidget> widget;
    QDesignerFormEditorInterface *core = nullptr;

    // Does nothing when the widget is gone, is not on a form, or no core was given. Otherwise it
    // flags the property as changed in the widget's property sheet, marks the form modified, and
    // refreshes the property editor only when it is showing this very widget.
    void OnChanged(const QString &name) override
    {
        QDesignerFormWindowInterface *form =
            widget ? QDesignerFormWindowInterface::findFormWindow(widget) : nullptr;
        if (!form || !core)
            return;
        if (auto *sheet = qt_extension<QDesignerPropertySheetExtension *>(core->extensionManager(),
                                                                          widget.data())) {
            // A name the sheet does not know gives index -1. The form is still marked dirty below.
            if (const int index = sheet->indexOf(name); index >= 0)
                sheet->setChanged(index, true);
        }
        form->setDirty(true);
        if (core->propertyEditor() && core->propertyEditor()->object() == widget)
            core->propertyEditor()->setPropertyValue(name, widget->property(name.toLatin1()), true);
    }
};

HalvexDesignerPlugin::HalvexDesignerPlugin(QObject *parent) : QObject(parent) {}

HalvexDesignerPlugin::~HalvexDesignerPlugin()
{
    // Clears both sinks given to Advise in createWidget, so no control calls OnChanged on an
    // Instance that m_instances is about to release.
    for (const std::shared_ptr<Instance> &instance : std::as_const(m_instances))
        instance->control->Advise(nullptr, nullptr);
}

QString HalvexDesignerPlugin::name() const
{
    return QStringLiteral("Halvex");
}

QString HalvexDesignerPlugin::group() const
{
    return QStringLiteral("Ximora2");
}

QString HalvexDesignerPlugin::toolTip() const
{
    return QStringLiteral("Hyperlink label");
}

QString HalvexDesignerPlugin::whatsThis() const
{
    return QStringLiteral("An underlined text that opens a web or e-mail address when clicked.");
}

QString HalvexDesignerPlugin::includeFile() const
{
    return QStringLiteral("halvex.h");
}

QIcon HalvexDesignerPlugin::icon() const
{
    return {};
}

bool HalvexDesignerPlugin::isContainer() const
{
    return false;
}

bool HalvexDesignerPlugin::isInitialized() const
{
    // Set once by initialize. A null core leaves the plugin uninitialized.
    return m_core != nullptr;
}

void HalvexDesignerPlugin::initialize(QDesignerFormEditorInterface *core)
{
    // Repeated calls are ignored, so the task-menu factory is registered only once.
    if (m_core || !core)
        return;
    m_core = core;
    if (QExtensionManager *manager = core->extensionManager())
        manager->registerExtensions(new HalvexTaskMenuFactory(*this, manager),
                                    Q_TYPEID(QDesignerTaskMenuExtension));
}

QString HalvexDesignerPlugin::domXml() const
{
    // The form gets one Halvex element named "halvex", which Designer numbers when more are added.
    return QStringLiteral("<ui language=\"c++\"><widget class=\"Halvex\" name=\"halvex\"/></ui>");
}

QWidget *HalvexDesignerPlugin::createWidget(QWidget *parent)
{
    // The library installed with this plugin, found from its folder first (the install's own
    // layout), then at the configured place, rather than whatever was registered before.
    RegisterOwnLibrary(
        m_registry, kHalvexClassId, kHalvexProgId,
        {QDir::cleanPath(PluginFolder().filePath(QStringLiteral(HALVEX_LIBRARY_FROM_PLUGIN))),
         QStringLiteral(HALVEX_INSTALLED_LIBRARY)});
    // The host resolves the class through m_registry, which RegisterOwnLibrary has just filled.
    ComponentHost host(m_registry);
    auto control = host.create<HalvexControl>(kHalvexClassId);
    // If creation fails, the form still receives a widget: a label that shows the host's reason.
    if (!control)
        return new QLabel(QStringLiteral("Halvex: ") + host.why(), parent);

    auto instance = std::make_shared<Instance>();
    instance->control = control;
    instance->core = m_core;
    QWidget *widget = control->Widget();
    instance->widget = widget;
    // The control's own window is moved under the form's parent widget.
    widget->setParent(parent);
    // The Instance becomes the notify sink, so the control's property setters reach OnChanged.
    control->Advise(nullptr, instance.get());
    // Uses a string-based connection to the control's errorRaised signal.
    connect(widget, SIGNAL(errorRaised(qint32, QString)), this, SLOT(reportError(qint32, QString)));
    m_instances.insert(widget, instance);
    // The form destroyed the window: the object goes once that is over.
    connect(widget, &QObject::destroyed, this, [this, widget] {
        if (const std::shared_ptr<Instance> gone = m_instances.take(widget))
            QTimer::singleShot(0, this, [gone] {});
    });
    return widget;
}

HalvexControl *HalvexDesignerPlugin::controlOf(QWidget *widget) const
{
    // An unknown widget gives an empty pointer and so a null result.
    const std::shared_ptr<Instance> instance = m_instances.value(widget);
    return instance ? instance->control.get() : nullptr;
}

void HalvexDesignerPlugin::openPropertyPages(QWidget *widget)
{
    HalvexControl *control = controlOf(widget);
    ComponentHost host(m_registry);
    auto page = host.create<PropertyPage>(kMainPageClassId);
    // If either object is missing, a warning shows the host's reason and no frame opens.
    if (!control || !page) {
        QMessageBox::warning(widget->window(), QStringLiteral("Halvex"), host.why());
        return;
    }
    // The frame edits the one control with the one page, parented to the widget's window.
    PropertyPageFrame frame({page}, {control}, QStringLiteral("Halvex Properties"),
                            widget->window());
    // Blocks until the frame closes, and the frame is destroyed on return.
    frame.exec();
}

void HalvexDesignerPlugin::reportError(qint32 number, const QString &description)
{
    // The sender is the emitting widget. Called with no sender, the box has no parent window.
    auto *widget = qobject_cast<QWidget *>(sender());
    QMessageBox::critical(widget ? widget->window() : nullptr, QStringLiteral("Halvex"),
                          QStringLiteral("Error %1: %2").arg(number).arg(description));
}

#include "halvex_designer.moc"
