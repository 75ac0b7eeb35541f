// The program on a Wayland desktop, run by under-weston in a headless compositor: it starts
// and names its desktop file, opens and saves through the file dialog, downloads to the
// built-in virtual RCX, shows the reference sheet as a panel that leaves the editor its room
// and gives the keyboard back, and exits. Elsewhere (offscreen) these tests are skipped.
#include "modal_answer.h"
#include "platform/settings_store.h"
#include "rcx/infrared_control.h"
#include "shell/app_state.h"
#include "shell/frm_main.h"
#include "shell/frm_ref.h"
#include "shell/startup.h"
#include "virtual_port.h"

#include <QDockWidget>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

bool OnWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

class WaylandSession : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!OnWayland())
            GTEST_SKIP() << "not on a Wayland compositor (run by under-weston)";
    }

    QTemporaryDir scratch;
};

// The installed-style program itself: it comes up on the compositor under its desktop file's
// name, so the shell shows its icon.
TEST_F(WaylandSession, TheProgramStartsUnderItsDesktopFileName)
{
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("WAYLAND_DEBUG", "client");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray said;
    QObject::connect(&program, &QProcess::readyRead, [&] { said += program.readAll(); });
    program.start(QStringLiteral(XIMORA_BINARY_DIR "/ximora2"),
                  {QStringLiteral(XIMORA_SOURCE_DIR "/examples/arm-dance.obx")});
    ASSERT_TRUE(program.waitForStarted(10000));
    const bool named = QTest::qWaitFor(
        [&] { return said.contains(R"(set_app_id("org.ximora.Ximora2"))"); }, 30000);
    EXPECT_TRUE(named) << said.right(4000).toStdString();
    EXPECT_EQ(program.state(), QProcess::Running) << said.right(4000).toStdString();
    program.kill();
    program.waitForFinished(10000);
}

// A day's work on the built-in virtual RCX (COM4): Open, Save As, Download, the reference
// sheet, Exit.
TEST_F(WaylandSession, OpenSaveAsDownloadReferenceSheetAndExit)
{
    registerVirtualPort();
    SettingsStore settings(scratch.filePath("settings.ini"));
    settings.WriteSetting("ComPort", "4");
    settings.WriteSetting("AutoInitialize", "False");
    AppState state;
    InfraredControl control;
    FrmMain window(state, control, settings);
    LoadMainWindow(window, state, control, settings);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 20000));
    // Wayland tells a program no lock key state: no CAPS, NUM or SCRL panel pretends to.
    for (const char *panel : {"sbTextInfoPanel4", "sbTextInfoPanel5", "sbTextInfoPanel7"})
        EXPECT_TRUE(window.findChild<QLabel *>(panel)->isHidden()) << panel;

    const QString opened = scratch.filePath("dance.obx");
    ASSERT_TRUE(QFile::copy(XIMORA_SOURCE_DIR "/examples/arm-dance.obx", opened));
    {
        ModalAnswer answer(ChooseFile(opened));
        window.runMenuCommand("mnuFileOpen");
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_EQ(state.program.FileName, opened);
    const QString saved = scratch.filePath("copy.obx");
    {
        ModalAnswer answer(ChooseFile(saved));
        window.runMenuCommand("mnuFileSaveAs");
        EXPECT_TRUE(answer.answered());
    }
    EXPECT_EQ(state.program.FileName, saved);
    EXPECT_TRUE(QFile::exists(saved));

    window.runMenuCommand("mnuPortInitialize");
    ASSERT_TRUE(window.statusText().startsWith("Port initialized (COM4)"))
        << window.statusText().toStdString();
    window.runMenuCommand("mnuProgramDownload");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return window.statusText().endsWith("program downloaded"); }, 60000))
        << window.statusText().toStdString();

    // The sheet is a panel beside the editor, which keeps its width, and has the keyboard;
    // Esc closes it and gives the width back; a click in the editor takes the keyboard.
    auto *editor = window.findChild<QPlainTextEdit *>("txtProgram");
    ASSERT_NE(editor, nullptr);
    const QRect editorPlace(editor->mapTo(&window, QPoint(0, 0)), editor->size());
    const int width = window.width();
    window.runMenuCommand("mnuToolsRef");
    FrmRef *sheet = window.referenceSheet();
    auto *dock = window.findChild<QDockWidget *>("dockRef");
    ASSERT_NE(dock, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->isVisible(); }, 5000));
    EXPECT_EQ(sheet->window(), &window);
    // The window has grown; once the layout has taken in the panel, the panel has the room.
    EXPECT_GT(window.width(), width);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(editor->width(), editorPlace.width());
    const QRect sheetPlace(sheet->mapTo(&window, QPoint(0, 0)), sheet->size());
    EXPECT_FALSE(sheetPlace.intersects(editorPlace));
    auto *text = sheet->findChild<QPlainTextEdit *>("Text1");
    EXPECT_EQ(window.focusWidget(), text);
    QTest::keyClick(text, Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.width() == width; }, 5000)) << window.width();
    window.runMenuCommand("mnuToolsRef");
    EXPECT_TRUE(sheet->isVisible());
    QTest::mouseClick(editor->viewport(), Qt::LeftButton);
    EXPECT_EQ(window.focusWidget(), editor);

    state.program.ProgramSaved = true;
    window.runMenuCommand("mnuFileExit");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 10000));
}

} // namespace
