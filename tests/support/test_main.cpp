// Test entry: a QApplication (offscreen unless told otherwise) so that window tests and
// event-loop tests run headless, with a scratch settings folder per run.
#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // XIMORA_TEST_DPI=144: the screen's logical resolution without Qt's own scaling, as on
    // a desktop set to larger fonts, so windows lay out in more pixels.
    if (const QByteArray dpi = qgetenv("XIMORA_TEST_DPI"); !dpi.isEmpty()) {
        qputenv("QT_FONT_DPI", dpi);
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    }
    QTemporaryDir scratch;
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
