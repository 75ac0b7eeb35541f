/*
 * Loads the Halvex Qt Designer plugin and drives it as Designer would: it checks the plugin's
 * identity, initializes it with a bare form editor core, and creates the control on a form. It
 * then sets properties as the property editor does and opens the control's property page through
 * the task menu extension. The extension is looked up in the manager of the core handed to
 * initialize, so initialize must come before that lookup.
 */
#include "halvex_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPluginLoader>
#include <QPushButton>
#include <QTabWidget>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerTaskMenuExtension>
#include <QtDesigner/QExtensionManager>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

namespace
{

// A bare form editor core with an extension manager, as Qt Designer gives its plugins.
struct FormEditor : QDesignerFormEditorInterface {
    // The manager is a QObject child of the core, so it lives exactly as long as the core does.
    FormEditor() { setExtensionManager(new QExtensionManager(this)); }
};

TEST_F(HalvexTest, DesignerPluginPlacesTheControlAndOpensItsPropertyPage)
{
    QPluginLoader loader(QStringLiteral(HALVEX_DESIGNER_PLUGIN));
    auto *plugin = qobject_cast<QDesignerCustomWidgetInterface *>(loader.instance());
    // Printing errorString shows why a plugin file failed to load or lacked the interface.
    ASSERT_TRUE(plugin) << loader.errorString().toStdString();
    EXPECT_EQ(plugin->name(), "Halvex");
    // The XML has to name the class so that forms built from it refer to the Halvex control.
    EXPECT_TRUE(plugin->domXml().contains("class=\"Halvex\""));

    FormEditor core;
    plugin->initialize(&core);
    EXPECT_TRUE(plugin->isInitialized());

    QWidget form;
    QWidget *control = plugin->createWidget(&form);
    ASSERT_TRUE(control);
    EXPECT_STREQ(control->metaObject()->className(), "Halvex");
    EXPECT_EQ(control->parentWidget(), &form);
    EXPECT_TRUE(control->property("LinkText").isValid());

    // Properties as the property editor sets them; a bad address is reported and kept.
    EXPECT_TRUE(control->setProperty("LinkText", QStringLiteral("Designed")));
    EXPECT_TRUE(control->setProperty("NormalColor", QColor(0, 128, 0)));
    EXPECT_EQ(control->property("NormalColor").value<QColor>(), QColor(0, 128, 0));
    {
        // Answers the error box with Ok and keeps its text; the scope ends the answering before
        // the next step.
        auto told = AnswerMessageBox(QMessageBox::Ok);
        control->setProperty("LinkPath", QStringLiteral("ximora2.example.org"));
        EXPECT_EQ(told->text(), "Error 9999: Link path must be start with a protocol or mailto:");
    }
    // The path is kept even though it was reported as bad.
    EXPECT_EQ(control->property("LinkPath").toString(), "ximora2.example.org");

    auto *menu = qt_extension<QDesignerTaskMenuExtension *>(core.extensionManager(), control);
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->taskActions().size(), 1);
    EXPECT_EQ(menu->taskActions().first()->text(), "Property &Pages...");
    // The form is not a Halvex control, so it gets no task menu.
    EXPECT_FALSE(qt_extension<QDesignerTaskMenuExtension *>(core.extensionManager(), &form));

    QString tab;
    // Runs while the property page is open modally: it checks the current text, edits the path and
    // Enabled, then clicks Ok so that the edits are applied.
    ModalAnswer answer([&](QWidget *frame) {
        tab = frame->findChild<QTabWidget *>()->tabText(0);
        EXPECT_EQ(frame->findChild<QLineEdit *>("txtLinkText")->text(), "Designed");
        frame->findChild<QLineEdit *>("txtLinkPath")->setText("http://ximora2.example.org/");
        frame->findChild<QCheckBox *>("chkEnabled")->setChecked(false);
        frame->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    // Triggering the action opens the page modally and returns once the handler has closed it.
    menu->taskActions().first()->trigger();
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(tab, "Main");
    EXPECT_EQ(control->property("LinkPath").toString(), "http://ximora2.example.org/");
    EXPECT_FALSE(control->property("Enabled").toBool());
    // Deleting the control now also removes it from the form's children before the form is
    // destroyed.
    delete control;
}

} // namespace
