// The Virtual Arm window: live from the built-in virtual RCX while a program runs, following
// a trace file as it grows and when it is replaced, pausing the timeline, the exports, and
// sound that stays silent without an audio device.
#include "arm/brick_sounds.h"
#include "arm/ui/arm_view.h"
#include "arm/ui/frm_arm.h"
#include "arm/ui/sound_player.h"
#include "arm/ui/timeline_view.h"
#include "platform/settings_store.h"
#include "rcx/infrared_control.h"
#include "shell/app_state.h"
#include "shell/frm_main.h"
#include "shell/startup.h"
#include "modal_answer.h"
#include "virtual_port.h"

#include <QAction>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMediaDevices>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

using arm::FrmArm;

void Write(const QString &path, const QByteArray &bytes, QIODevice::OpenMode mode)
{
    QFile file(path);
    ASSERT_TRUE(file.open(mode));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class VirtualArm : public testing::Test
{
  protected:
    QTemporaryDir m_dir;
    SettingsStore m_settings{m_dir.filePath(QStringLiteral("settings.ini"))};
};

TEST_F(VirtualArm, DrawsTheArmRisingWhileAProgramRunsOnTheBuiltInRcx)
{
    registerVirtualPort();
    m_settings.WriteSetting("ComPort", "4"); // COM4 is the built-in virtual RCX
    m_settings.WriteSetting("AutoInitialize", "False");
    AppState state;
    InfraredControl control;
    FrmMain window(state, control, m_settings);
    LoadMainWindow(window, state, control, m_settings);
    window.runMenuCommand("mnuViewArm");
    auto *arm = window.findChild<FrmArm *>("frmArm");
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->windowTitle(), "Virtual Arm");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(arm));
    EXPECT_EQ(arm->armView()->drawnPose().arm, 0);

    window.runMenuCommand("mnuPortInitialize");
    ASSERT_EQ(window.statusText(), "Port initialized (COM4) with firmware");
    const QString program = "STARTPROG\r\nARM;U;100\r\nBEEP\r\nENDPROG";
    state.program.Tasks(1).Text = program;
    window.loadEditor(program);
    window.runMenuCommand("mnuProgramDownloadRun");
    // Raising for a second at power 7 takes the arm to 30 degrees.
    EXPECT_TRUE(QTest::qWaitFor([&] { return arm->armView()->drawnPose().arm > 25; }, 60000))
        << arm->armView()->drawnPose().arm;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !arm->run().sounds.empty(); }, 10000));
    EXPECT_FALSE(arm->run().outputs[1].empty()); // the arm's output B

    // The same menu item brings the same window back.
    window.runMenuCommand("mnuViewArm");
    EXPECT_EQ(window.findChildren<FrmArm *>().size(), 1);
    window.runMenuCommand("mnuPortClose");
}

TEST_F(VirtualArm, FollowsATraceFileAsItGrowsAndWhenItIsReplaced)
{
    const QString path = m_dir.filePath("run.trace");
    Write(path, "0 task 0 started\n0 motor A on fwd 7\n1000 motor A off fwd 7\n",
          QIODevice::WriteOnly);
    FrmArm arm(m_settings);
    arm.show();
    QString error;
    ASSERT_TRUE(arm.followTrace(path, &error)) << error.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return arm.armView()->drawnPose().base == 60; }, 5000))
        << arm.armView()->drawnPose().base;

    Write(path, "1000 motor B on fwd 7\n1500 motor B of", QIODevice::Append);
    Write(path, "f fwd 7\n", QIODevice::Append);
    EXPECT_TRUE(QTest::qWaitFor([&] { return arm.armView()->drawnPose().arm == 15; }, 5000))
        << arm.armView()->drawnPose().arm;

    // A new run writes a new file: the arm starts again from its rest pose.
    QFile::remove(path);
    Write(path, "0 motor C on rev 7\n2000 motor C off rev 7\n", QIODevice::WriteOnly);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const arm::Pose p = arm.armView()->drawnPose();
            return p.base == 0 && p.arm == 0 && p.claw == 0;
        },
        5000));

    // A file that is no trace is refused and the view stays as it was.
    const QString bad = m_dir.filePath("bad.trace");
    Write(bad, "[Task1]\r\n", QIODevice::WriteOnly);
    EXPECT_FALSE(arm.followTrace(bad, &error));
    EXPECT_TRUE(error.contains("line 1")) << error.toStdString();
    EXPECT_TRUE(arm.sourceText().contains("run.trace")) << arm.sourceText().toStdString();
}

TEST_F(VirtualArm, AClickPausesTheTimelineAndLiveResumes)
{
    const QString path = m_dir.filePath("run.trace");
    Write(path, "0 motor B on fwd 7\n2000 motor B off fwd 7\n", QIODevice::WriteOnly);
    FrmArm arm(m_settings);
    arm.resize(700, 520);
    arm.show();
    ASSERT_TRUE(arm.followTrace(path, nullptr));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&arm));
    // A click 1 s into the run (100 px a second after the labels) shows the pose then.
    arm::TimelineView *timeline = arm.timelineView();
    QTest::mouseClick(timeline, Qt::LeftButton, {}, QPoint(110 + 100, timeline->height() / 2));
    EXPECT_TRUE(arm.paused());
    EXPECT_NEAR(arm.armView()->pose().arm, 30, 1);
    auto *live = arm.findChild<QPushButton *>("cmdLive");
    ASSERT_TRUE(live && live->isEnabled());
    live->click();
    EXPECT_FALSE(arm.paused());
    EXPECT_EQ(arm.armView()->pose().arm, 60);
}

TEST_F(VirtualArm, ExportsTheWholeRunAsSvgAndPng)
{
    const QString path = m_dir.filePath("run.trace");
    Write(path, "0 motor A on rev 3\n3000 motor A float rev 3\n3100 sound 4\n",
          QIODevice::WriteOnly);
    FrmArm arm(m_settings);
    ASSERT_TRUE(arm.followTrace(path, nullptr));
    QString error;
    ASSERT_TRUE(arm.exportSvg(m_dir.filePath("t.svg"), &error)) << error.toStdString();
    ASSERT_TRUE(arm.exportPng(m_dir.filePath("t.png"), &error)) << error.toStdString();
    QFile svg(m_dir.filePath("t.svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    EXPECT_TRUE(svg.readAll().contains(R"(data-from="0" data-to="3000" data-state="on rev 3")"));
    const QImage png(m_dir.filePath("t.png"));
    EXPECT_FALSE(png.isNull());
    EXPECT_GT(png.width(), 300); // 3.1 s at 100 pixels a second, and the labels
    EXPECT_FALSE(arm.exportSvg(m_dir.filePath("no/such/folder/t.svg"), &error));
    EXPECT_TRUE(error.contains("no/such/folder")) << error.toStdString();
}

// The export dialog starts in the user's home, then where the last export went, also in a
// new window; a name without an extension gets the chosen filter's, and the file holds the
// format its name says.
TEST_F(VirtualArm, ExportDialogAddsTheFiltersExtensionAndWritesWhatTheNameSays)
{
    const struct {
        const char *menuItem;
        const char *typed;
        bool chooseSvg; // the user switches to the SVG filter
        const char *written;
        bool png;
    } cases[] = {
        {"mnuArmExportPng", "timeline1", false, "timeline1.png", true},
        {"mnuArmExportSvg", "timeline2", false, "timeline2.svg", false},
        {"mnuArmExportPng", "timeline3", true, "timeline3.svg", false},
        {"mnuArmExportPng", "drawing.svg", false, "drawing.svg", false},
        {"mnuArmExportSvg", "picture.PNG", false, "picture.PNG", true},
    };
    const QString folder = QFileInfo(m_dir.path()).absoluteFilePath();
    QString startedIn = QDir::homePath();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        FrmArm arm(m_settings);
        QString directory;
        ModalAnswer answer([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            ASSERT_NE(dialog, nullptr);
            directory = dialog->directory().absolutePath();
            if (c.chooseSvg)
                dialog->selectNameFilter(dialog->nameFilters().value(1));
            auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
            (void)QTest::qWaitFor(
                [&] {
                    name->setText(m_dir.filePath(QLatin1String(c.typed)));
                    static_cast<QDialog *>(dialog)->accept(); // QFileDialog hides accept()
                    return !dialog->isVisible();
                },
                5000);
        });
        arm.findChild<QAction *>(QLatin1String(c.menuItem))->trigger();
        ASSERT_TRUE(answer.answered());
        EXPECT_EQ(directory, startedIn);
        startedIn = folder;
        QFile file(m_dir.filePath(QLatin1String(c.written)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.written;
        const QByteArray bytes = file.read(64);
        EXPECT_EQ(bytes.startsWith("\x89PNG"), c.png) << bytes.left(8).toHex().toStdString();
        EXPECT_EQ(bytes.contains("<svg") || bytes.startsWith("<?xml"), !c.png);
    }
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("timeline1")));
}

// File > Open Trace starts in the user's home, then in the folder of the last trace opened,
// also in a new window; the chosen trace is followed, a cancelled dialog changes nothing.
TEST_F(VirtualArm, OpenTraceFollowsTheChosenFileAndRemembersItsFolder)
{
    const QString traces = QDir(m_dir.path()).absoluteFilePath("traces");
    ASSERT_TRUE(QDir().mkpath(traces));
    Write(traces + "/run.trace", "0 task 0 started\n0 motor A on fwd 7\n1000 motor A off fwd 7\n",
          QIODevice::WriteOnly);
    const struct {
        const char *step;
        QString answer; // empty: cancel
        QString startedIn;
    } steps[] = {
        {"first open", traces + "/run.trace", QDir::homePath()},
        {"cancelled, in a new window", {}, traces},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        FrmArm arm(m_settings);
        arm.show();
        const QString before = arm.sourceText();
        QString directory;
        ModalAnswer answer([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            ASSERT_NE(dialog, nullptr);
            directory = dialog->directory().absolutePath();
            ChooseFile(step.answer)(modal);
        });
        QAction *open = arm.findChild<QAction *>("mnuArmOpenTrace");
        ASSERT_NE(open, nullptr);
        open->trigger();
        ASSERT_TRUE(answer.answered());
        EXPECT_EQ(directory, step.startedIn);
        if (step.answer.isEmpty()) {
            EXPECT_EQ(arm.sourceText(), before);
            continue;
        }
        EXPECT_TRUE(arm.sourceText().contains("run.trace")) << arm.sourceText().toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return arm.armView()->drawnPose().base == 60; }, 5000))
            << arm.armView()->drawnPose().base;
    }
}

TEST_F(VirtualArm, SoundCanBeSwitchedOffAndStaysOff)
{
    {
        FrmArm arm(m_settings);
        QAction *sound = arm.findChild<QAction *>("mnuArmSound");
        ASSERT_NE(sound, nullptr);
        EXPECT_TRUE(sound->isChecked());
        EXPECT_TRUE(arm.soundPlayer()->enabled());
        sound->trigger();
        EXPECT_FALSE(arm.soundPlayer()->enabled());
        EXPECT_FALSE(arm.soundPlayer()->play(1));
    }
    FrmArm again(m_settings);
    EXPECT_FALSE(again.findChild<QAction *>("mnuArmSound")->isChecked());
    EXPECT_FALSE(again.soundPlayer()->enabled());
}

TEST(SoundPlayer, PlaysEverySoundOrStaysSilentWithoutFailing)
{
    // Each sound is heard exactly when this machine has an audio output that takes 16-bit
    // mono; without one every play returns at once with false. No number past the six plays.
    QAudioFormat format;
    format.setSampleRate(22050);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    const bool audible = !device.isNull() && device.isFormatSupported(format);
    arm::SoundPlayer player;
    for (int sound = 0; sound < arm::kSystemSounds; ++sound)
        EXPECT_EQ(player.play(sound), audible) << sound;
    EXPECT_FALSE(player.play(-1));
    EXPECT_FALSE(player.play(arm::kSystemSounds));
    player.setEnabled(false);
    EXPECT_FALSE(player.play(0));
}

TEST(SystemSounds, LastAsLongAsTheirTones)
{
    for (int sound = 0; sound < arm::kSystemSounds; ++sound) {
        int ms = 0;
        for (const arm::Tone &tone : arm::SystemSoundTones(sound))
            ms += tone.ms;
        const QByteArray pcm = arm::SystemSoundPcm(sound, 8000);
        EXPECT_EQ(pcm.size(), 2 * ms * 8); // 16-bit samples at 8 kHz
        EXPECT_NE(pcm.count('\0'), pcm.size()) << sound;
    }
    EXPECT_TRUE(arm::SystemSoundPcm(6, 8000).isEmpty());
}

} // namespace
