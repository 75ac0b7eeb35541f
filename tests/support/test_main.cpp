// Test entry: a QApplication (offscreen unless told otherwise) so that window tests and
// event-loop tests run headless, with a scratch settings folder per run.
#include <QApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QTemporaryDir scratch;
    // XIMORA_TEST_DPI=144: the screen's logical resolution without Qt's own scaling, as on
    // a desktop set to larger fonts, so windows lay out in more pixels.
    // XIMORA_TEST_SCREEN=1280x800 (or 1280x800@144, with that resolution): the offscreen
    // screen's size, else one of a desktop's size.
    QByteArray size = qgetenv("XIMORA_TEST_SCREEN");
    QByteArray dpi = qgetenv("XIMORA_TEST_DPI");
    if (const qsizetype at = size.indexOf('@'); at >= 0) {
        dpi = size.mid(at + 1);
        size.truncate(at);
    }
    if (!dpi.isEmpty()) {
        qputenv("QT_FONT_DPI", dpi);
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    }
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        if (size.isEmpty())
            size = "1920x1200";
        const QList<QByteArray> sides = size.split('x');
        QFile config(scratch.filePath("screen.json"));
        if (sides.size() == 2 && config.open(QIODevice::WriteOnly)) {
            config.write(R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": )" +
                         sides[0] + R"(, "height": )" + sides[1] + R"(, "logicalDpi": )" +
                         (dpi.isEmpty() ? QByteArray("96") : dpi) + "}]}");
            config.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toUtf8());
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
    qputenv("XDG_CONFIG_HOME", scratch.filePath("config").toUtf8());
    qputenv("XDG_CACHE_HOME", scratch.filePath("cache").toUtf8());
    // Test mode puts the cache (the built-in virtual RCX's trace) under $HOME/.qttest; a home
    // of its own keeps test programs that run side by side out of each other's files.
    qputenv("HOME", scratch.path().toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
