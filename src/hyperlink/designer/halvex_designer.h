// The Halvex control in Qt Designer: a widget-box entry that makes the control through the
// library's entry points, its properties in the property editor, and "Property Pages..." on
// the control's context menu opening the Main page in a frame with OK, Cancel and Apply.
#pragma once

#include "hyperlink/halvex_interfaces.h"
#include "platform/registry.h"

#include <QHash>
#include <QObject>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <memory>

class QDesignerFormEditorInterface;

class HalvexDesignerPlugin : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetInterface")
    Q_INTERFACES(QDesignerCustomWidgetInterface)

  public:
    explicit HalvexDesignerPlugin(QObject *parent = nullptr);
    ~HalvexDesignerPlugin() override;

    QString name() const override;
    QString group() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QString includeFile() const override;
    QIcon icon() const override;
    bool isContainer() const override;
    QWidget *createWidget(QWidget *parent) override;
    bool isInitialized() const override;
    void initialize(QDesignerFormEditorInterface *core) override;
    QString domXml() const override;

    // The control object behind a widget this plugin made.
    HalvexControl *controlOf(QWidget *widget) const;
    // Opens the control's property pages over the widget; modal.
    void openPropertyPages(QWidget *widget);

  private slots:
    void reportError(qint32 number, const QString &description);

  private:
    struct Instance;
    Registry m_registry;
    QDesignerFormEditorInterface *m_core = nullptr;
    QHash<QWidget *, std::shared_ptr<Instance>> m_instances;
};
