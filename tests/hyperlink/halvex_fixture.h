// A scratch registry per test with libHalvex.so registered in it, controls and pages made
// through the library's entry points, and recorders for what a control raises and opens.
#pragma once

#include "hyperlink/halvex_interfaces.h"
#include "modal_answer.h"
#include "platform/component_host.h"
#include "platform/registry.h"
#include "qt_printers.h"

#include <QDesktopServices>
#include <QLabel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

// What a control raised: events with their arguments, and the names of changed properties.
struct EventLog : HalvexEvents, PropertyNotifySink {
    QStringList events;
    QStringList changed;

    void Click() override { events << QStringLiteral("Click"); }
    void MouseUp(qint16 &b, qint16 &s, float &x, float &y) override { log("MouseUp", b, s, x, y); }
    void MouseMove(qint16 &b, qint16 &s, float &x, float &y) override
    {
        log("MouseMove", b, s, x, y);
    }
    void MouseDown(qint16 &b, qint16 &s, float &x, float &y) override
    {
        log("MouseDown", b, s, x, y);
    }
    void OnChanged(const QString &name) override { changed << name; }

  private:
    void log(const char *event, qint16 &button, qint16 &shift, float &x, float &y)
    {
        events << QStringLiteral("%1 %2 %3 %4 %5")
                      .arg(QLatin1String(event))
                      .arg(button)
                      .arg(shift)
                      .arg(qRound(x))
                      .arg(qRound(y));
        // Written back by the container: must change nothing.
        button = 99;
        x = -1;
    }
};

// Takes every address handed to the desktop's opener instead of the desktop.
class OpenedUrls : public QObject
{
    Q_OBJECT
  public:
    OpenedUrls()
    {
        for (const QString &scheme : schemes())
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~OpenedUrls() override
    {
        for (const QString &scheme : schemes())
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QStringList urls;
    QList<QByteArray> encoded; // as they go out, escapes and all

  public slots:
    void open(const QUrl &url)
    {
        urls << url.toString();
        encoded << url.toEncoded();
    }

  private:
    static QStringList schemes()
    {
        return {"http", "https", "ftp", "gopher", "mailto", "file", ""};
    }
};

class HalvexTest : public ::testing::Test
{
  protected:
    // The library finds the user's roots under XDG_CONFIG_HOME, as the program does.
    HalvexTest()
    {
        QStandardPaths::setTestModeEnabled(false);
        qputenv("XDG_CONFIG_HOME", scratch.filePath(QStringLiteral("config")).toUtf8());
    }
    ~HalvexTest() override { QStandardPaths::setTestModeEnabled(true); }

    void SetUp() override
    {
        ASSERT_EQ(RegisterComponentLibrary(QStringLiteral(HALVEX_LIBRARY)), QString());
    }

    ComponentPtr<HalvexControl> makeControl()
    {
        auto control = host.create<HalvexControl>(kHalvexClassId);
        EXPECT_TRUE(control) << host.why().toStdString();
        return control;
    }

    static QLabel *labelOf(HalvexControl &control)
    {
        return control.Widget()->findChild<QLabel *>(QStringLiteral("lblLink"));
    }
    static QRgb labelColor(HalvexControl &control)
    {
        return labelOf(control)->palette().color(QPalette::WindowText).rgb();
    }

    QTemporaryDir scratch;
    Registry registry{scratch.filePath(QStringLiteral("config/Ximora/registry")),
                      scratch.filePath(QStringLiteral("machine"))};
    ComponentHost host{registry};
};

// The screen colour of a 0x00BBGGRR value.
inline QRgb Rgb(quint32 value)
{
    return qRgb(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}
