// Asks Qt Designer's own form editor, as Designer builds it, whether it lists the Halvex
// control and places a real one on a form: the plugins come from Designer's plugin path
// (Qt's plugin folder and QT_PLUGIN_PATH), nothing is pointed at the plugin file.
//   designer_probe            list and place; prints the plugin's file
//   designer_probe --outlive  also leaves a control alive past the application's end
// Exit 0 when a real Halvex was placed, 1 when not (with the reason on stderr).
#include <QApplication>
#include <QWidget>
#include <QtDesigner/QDesignerComponents>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerWidgetDataBaseInterface>
#include <QtDesigner/QDesignerWidgetFactoryInterface>

#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
int Fail(const char *why)
{
    std::fprintf(stderr, "designer_probe: %s\n", why);
    return 1;
}

// A control from the form editor: the real one, not a placeholder standing in for it.
bool IsRealHalvex(const QWidget *widget)
{
    return widget && std::strcmp(widget->metaObject()->className(), "Halvex") == 0 &&
           widget->property("LinkPath").isValid();
}

int Probe(bool outlive)
{
    const std::unique_ptr<QDesignerFormEditorInterface> core(
        QDesignerComponents::createFormEditor(nullptr));
    QDesignerComponents::initializePlugins(core.get());
    QDesignerWidgetDataBaseInterface *widgets = core->widgetDataBase();
    const int index = widgets ? widgets->indexOfClassName(QStringLiteral("Halvex")) : -1;
    if (index < 0)
        return Fail("Qt Designer does not list Halvex");
    std::printf("Halvex from %s\n", qPrintable(widgets->item(index)->pluginPath()));

    QWidget form;
    QWidget *placed = core->widgetFactory()->createWidget(QStringLiteral("Halvex"), &form);
    if (!IsRealHalvex(placed))
        return Fail("the placed control is a placeholder, not a Halvex");
    std::printf("placed %s \"%s\"\n", placed->metaObject()->className(),
                qPrintable(placed->property("LinkText").toString()));
    // Not deleted on purpose: the library must cope with it at exit.
    if (outlive &&
        !IsRealHalvex(core->widgetFactory()->createWidget(QStringLiteral("Halvex"), nullptr)))
        return Fail("the second control is a placeholder");
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool outlive = argc > 1 && std::strcmp(argv[1], "--outlive") == 0;
    int result = 0;
    {
        QApplication app(argc, argv);
        result = Probe(outlive);
    }
    return result;
}
