// The direct control panel: its design, what each button and bar makes the control do and in
// which order, what the recorder writes (with a hand-driven clock for the 50 ms move timers),
// faults on the link, and a recording that downloads and replays on the virtual RCX.
#include "language/checker.h"
#include "modal_answer.h"
#include "tool_panel_fixture.h"
#include "tools/frm_control.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QThread>
#include <QToolButton>

#include <atomic>
#include <functional>
#include <memory>

namespace
{

const QString kStartup = QStringLiteral("STARTPROG\r\n");
// Every recording states the power of each connected motor first.
#define FULL_POWER "ARM;P;7\r\nBASE;P;7\r\nCLAW;P;7\r\n"

class ControlPanelTest : public ToolPanelTest
{
  protected:
    FrmControl &open(RcxControl &control)
    {
        loadWindow(control);
        log.clear();
        panel = std::make_unique<FrmControl>(*window, state.wiring, control, &clock);
        panel->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        return *panel;
    }

    // The panel over the real control, communication open to a fresh virtual RCX.
    VirtualBrick &openOnBrick()
    {
        VirtualBrick &rcx = brick();
        EXPECT_TRUE(rcx.started);
        EXPECT_TRUE(rcx.control.openCommunication());
        open(rcx.control);
        state.program.ProgramSaved = true;
        return rcx;
    }

    template <typename T = QWidget> T *child(const QString &name)
    {
        T *widget = panel->findChild<T *>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }

    // Runs a script of user actions, blank-separated: "+N" lets N ms pass; "Raise", "Lower",
    // "Left", "Right", "Open", "Close" and "ArmStop", "BaseStop", "ClawStop" click an option;
    // "ArmP3" moves a power bar; "Record", "StopRecord", "Beep", "TurnOff", "CloseButton",
    // "CloseBox" and "Esc" use the panel's buttons and window.
    void run(const QString &script)
    {
        static const QHash<QString, QString> options{
            {"Raise", "optArm_0"}, {"ArmStop", "optArm_1"},   {"Lower", "optArm_2"},
            {"Left", "optBase_0"}, {"BaseStop", "optBase_1"}, {"Right", "optBase_2"},
            {"Open", "optClaw_0"}, {"ClawStop", "optClaw_1"}, {"Close", "optClaw_2"}};
        static const QHash<QString, QString> buttons{{"Record", "cmdRecord"},
                                                     {"StopRecord", "cmdStop"},
                                                     {"Beep", "cmdBeep"},
                                                     {"TurnOff", "cmdTurnOff"},
                                                     {"CloseButton", "cmdClose"}};
        static const QRegularExpression power("^(Arm|Base|Claw)P([0-7])$");
        for (const QString &step : script.split(' ', Qt::SkipEmptyParts)) {
            if (step.startsWith('+')) {
                clock.advance(step.mid(1).toInt());
            } else if (options.contains(step)) {
                child<QAbstractButton>(options[step])->click();
            } else if (buttons.contains(step)) {
                QPushButton *button = child<QPushButton>(buttons[step]);
                ASSERT_TRUE(button->isVisible()) << step.toStdString();
                button->click();
            } else if (const auto m = power.match(step); m.hasMatch()) {
                child<QScrollBar>("hsc" + m.captured(1) + "Power")->setValue(m.captured(2).toInt());
            } else if (step == "CloseBox") {
                panel->close();
            } else if (step == "Esc") {
                QTest::keyClick(panel.get(), Qt::Key_Escape);
            } else {
                FAIL() << "unknown step " << step.toStdString();
            }
        }
    }

    QString program() const { return state.program.Tasks(1).Text; }

    std::unique_ptr<FrmControl> panel;
};

TEST_F(ControlPanelTest, DesignNamesCaptionsButtonsAndOpeningCalls)
{
    open(log);
    EXPECT_EQ(panel->windowTitle(), "RCX Direct Control");
    const QStringList frames{"Arm", "Base", "Claw"};
    const QStringList captions{"Raise", "Stop", "Lower", "Left", "Stop",
                               "Right", "Open", "Stop",  "Close"};
    for (int g = 0; g < 3; ++g) {
        EXPECT_EQ(child<QGroupBox>("fra" + frames[g])->title(), frames[g]);
        for (int i = 0; i < 3; ++i) {
            auto *option = child<QToolButton>(QStringLiteral("opt%1_%2").arg(frames[g]).arg(i));
            EXPECT_EQ(option->text(), captions[g * 3 + i]);
            EXPECT_TRUE(option->isCheckable());
            EXPECT_FALSE(option->icon().pixmap(16, 16).isNull()) << "bundled picture";
            EXPECT_EQ(option->isChecked(), i == 1) << "every group opens at Stop";
        }
        auto *bar = child<QScrollBar>("hsc" + frames[g] + "Power");
        EXPECT_EQ(bar->orientation(), Qt::Horizontal);
        EXPECT_EQ(QList<int>({bar->minimum(), bar->maximum(), bar->pageStep(), bar->singleStep(),
                              bar->value()}),
                  QList<int>({0, 7, 3, 1, 7}));
        EXPECT_EQ(child<QLabel>("lbl" + frames[g] + "Power")->text(), "Power: 7");
        EXPECT_EQ(child<PanelTimer>("tmr" + frames[g])->interval(), 50);
        EXPECT_FALSE(child<PanelTimer>("tmr" + frames[g])->isEnabled());
    }
    EXPECT_TRUE(child<QPushButton>("cmdClose")->isDefault());
    EXPECT_EQ(child<QPushButton>("cmdClose")->text(), "&Close");
    EXPECT_TRUE(child<QPushButton>("cmdRecord")->isVisible());
    EXPECT_FALSE(child<QPushButton>("cmdStop")->isVisible());
    EXPECT_EQ(child<QPushButton>("cmdStop")->geometry(),
              child<QPushButton>("cmdRecord")->geometry());
    EXPECT_FALSE(panel->Recording());
    // Default wiring: arm on B ("1"), base on A ("0"), claw on C ("2").
    EXPECT_EQ(log.calls(), QStringList({"18 012", "18 1", "18 0", "18 2", "21 012 2 7"}));
    EXPECT_EQ(program(), window->editorText()) << "opening records nothing";
}

struct RecorderCase {
    const char *name;
    const char *script;
    const char *lines; // after STARTPROG, CR LF separated; null: the program is left as it was
    QStringList calls; // after opening
    MotorWiring wiring = {};
};

void PrintTo(const RecorderCase &c, std::ostream *os)
{
    *os << c.name;
}

class RecorderTest : public ControlPanelTest, public ::testing::WithParamInterface<RecorderCase>
{
};

TEST_P(RecorderTest, RecordsLinesAndDrivesTheControlInOrder)
{
    const RecorderCase &c = GetParam();
    state.program.ProgramSaved = true;
    loadWindow(log);
    state.wiring = c.wiring;
    const QString before = window->editorText();
    panel = std::make_unique<FrmControl>(*window, state.wiring, log, &clock);
    panel->show();
    log.clear();
    run(c.script);
    if (c.lines) {
        EXPECT_EQ(program(), kStartup + QString::fromLatin1(c.lines));
        EXPECT_EQ(program(), window->editorText()) << "slot 1 holds the editor's text";
        EXPECT_FALSE(state.program.ProgramSaved);
        EXPECT_EQ(state.program.CurrentTask, 1);
    } else {
        EXPECT_EQ(program(), before);
        EXPECT_TRUE(state.program.ProgramSaved);
    }
    EXPECT_EQ(log.calls(), c.calls);
}

const QStringList kRecord{"18 012", "21 012 2 7"};

INSTANTIATE_TEST_SUITE_P(
    Panel, RecorderTest,
    ::testing::Values(
        RecorderCase{"RaiseLowerStop", "Record Raise +500 Lower +1000 ArmStop StopRecord",
                     FULL_POWER "ARM;U;50\r\nARM;D;100\r\nENDPROG\r\n",
                     kRecord + QStringList{"19 1", "17 1", "20 1", "17 1", "18 1"}},
        RecorderCase{"OddTimesCountWholeTicks", "Record Raise +1037 ArmStop",
                     FULL_POWER "ARM;U;100\r\n", kRecord + QStringList{"19 1", "17 1", "18 1"}},
        RecorderCase{"StopWithinTheFirstTick", "Record Raise +30 ArmStop",
                     FULL_POWER "ARM;U;0\r\nARM;S\r\n",
                     kRecord + QStringList{"19 1", "17 1", "18 1"}},
        RecorderCase{"PowerLineBeforeTheMove", "Record Raise +300 ArmP3 +700 ArmStop",
                     FULL_POWER "ARM;P;3\r\nARM;U;100\r\n",
                     kRecord + QStringList{"19 1", "17 1", "21 1 2 3", "18 1"}},
        RecorderCase{"LeftThenRightRecordsEachMove", "Record Left +400 Right +250 BaseStop",
                     FULL_POWER "BASE;L;40\r\nBASE;R;25\r\n",
                     kRecord + QStringList{"19 0", "17 0", "20 0", "17 0", "18 0"}},
        RecorderCase{"InvertedClawSwapsDirections", "Record Close +200 ClawStop Open +100 ClawStop",
                     FULL_POWER "CLAW;C;20\r\nCLAW;O;10\r\n",
                     kRecord + QStringList{"19 2", "17 2", "18 2", "20 2", "17 2", "18 2"},
                     MotorWiring{"1", "0", "2", false, false, true}},
        RecorderCase{"RecordWhileTheBaseTurns",
                     "Right +800 Record +100 Beep",
                     FULL_POWER "BASE;R;80\r\nBEEP\r\n",
                     {"20 0", "17 0", "18 012", "18 0", "21 012 2 7", "24 0"}},
        // The powers the running move was made at come first, then full power.
        RecorderCase{"RecordWhileTheArmRunsAtPower4",
                     "ArmP4 Raise +500 Record",
                     "ARM;P;4\r\nBASE;P;7\r\nCLAW;P;7\r\nARM;U;50\r\nARM;P;7\r\n",
                     {"21 1 2 4", "19 1", "17 1", "18 012", "18 1", "21 012 2 7"}},
        RecorderCase{"ClickOnTheSelectedOptionDoesNothing", "Record Raise +100 Raise +100 ArmStop",
                     FULL_POWER "ARM;U;20\r\n", kRecord + QStringList{"19 1", "17 1", "18 1"}},
        RecorderCase{"LongMoveSplitsIntoLinesAProgramHolds", "Record Raise +330000 ArmStop",
                     FULL_POWER "ARM;U;32767\r\nARM;U;233\r\n",
                     kRecord + QStringList{"19 1", "17 1", "18 1"}},
        RecorderCase{"MoveOfExactlyFiveLongestLinesRecordsThemAlone",
                     "Record Raise +1638350 ArmStop",
                     FULL_POWER "ARM;U;32767\r\nARM;U;32767\r\nARM;U;32767\r\nARM;U;32767\r\nARM;U;32767\r\n",
                     kRecord + QStringList{"19 1", "17 1", "18 1"}},
        RecorderCase{"TurnOffEndsTheRecording", "Record Beep TurnOff Beep",
                     FULL_POWER "BEEP\r\nOFF\r\nENDPROG\r\n",
                     kRecord + QStringList{"24 0", "38", "24 0"}},
        // A move running when the recording ends is recorded up to then, and goes on; the
        // next recording counts it from there.
        RecorderCase{"MoveRunningAtStopRecordIsRecordedUpToThen",
                     "Record Raise +600 StopRecord +400 ArmStop",
                     FULL_POWER "ARM;U;60\r\nENDPROG\r\n",
                     kRecord + QStringList{"19 1", "17 1", "18 1"}},
        RecorderCase{"MoveRunningAtTurnOffComesBeforeOff", "Record Raise +300 TurnOff",
                     FULL_POWER "ARM;U;30\r\nOFF\r\nENDPROG\r\n",
                     kRecord + QStringList{"19 1", "17 1", "38"}},
        RecorderCase{"CloseWhileRecording", "Record Raise +100 CloseButton",
                     FULL_POWER "ARM;U;10\r\nENDPROG\r\n",
                     kRecord + QStringList{"19 1", "17 1", "18 012"}},
        RecorderCase{"CloseBoxWhileRecording", "Record Beep CloseBox",
                     FULL_POWER "BEEP\r\nENDPROG\r\n", kRecord + QStringList{"24 0", "18 012"}},
        RecorderCase{"EscWhileRecording", "Record Esc", FULL_POWER "ENDPROG\r\n",
                     kRecord + QStringList{"18 012"}},
        RecorderCase{"CloseWhileNotRecording",
                     "Raise +100 ArmP2 CloseButton",
                     nullptr,
                     {"19 1", "17 1", "21 1 2 2", "18 012"}},
        RecorderCase{"StopRecordThenMoreMovesRecordNothing",
                     "Record Beep StopRecord Raise +100 ArmStop TurnOff CloseButton",
                     FULL_POWER "BEEP\r\nENDPROG\r\n",
                     kRecord + QStringList{"24 0", "19 1", "17 1", "18 1", "38", "18 012"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ControlPanelTest, UnconnectedMotorIsPassedOnButItsGroupIsGreyed)
{
    loadWindow(log);
    log.clear();
    state.wiring.ClawMotor = "X";
    panel = std::make_unique<FrmControl>(*window, state.wiring, log, &clock);
    panel->show();
    EXPECT_EQ(log.calls(), QStringList({"18 012", "18 1", "18 0", "18 X", "21 012 2 7"}));
    EXPECT_FALSE(child<QGroupBox>("fraClaw")->isEnabled());
    EXPECT_TRUE(child<QGroupBox>("fraArm")->isEnabled());
    log.clear();
    run("Record Open +100 ClawStop StopRecord");
    EXPECT_EQ(program(), kStartup + "ARM;P;7\r\nBASE;P;7\r\nENDPROG\r\n");
    EXPECT_EQ(log.calls(), kRecord);
}

TEST_F(ControlPanelTest, RecordResetsThePowerBarsToTheFullPowerItSends)
{
    open(log);
    run("ArmP2 BaseP5 Record");
    for (const char *group : {"Arm", "Base", "Claw"}) {
        EXPECT_EQ(child<QScrollBar>(QStringLiteral("hsc%1Power").arg(group))->value(), 7);
        EXPECT_EQ(child<QLabel>(QStringLiteral("lbl%1Power").arg(group))->text(), "Power: 7");
    }
    EXPECT_EQ(program(), kStartup + FULL_POWER) << "the recording states the power it sends";
}

TEST_F(ControlPanelTest, RecordAsksBeforeUnsavedChangesAreLost)
{
    open(log);
    window->appendToEditor("BEEP\r\n");
    const QString unsaved = program();
    {
        const ModalAnswer cancel([](QWidget *box) {
            qobject_cast<QMessageBox *>(box)->button(QMessageBox::Cancel)->click();
        });
        run("Record");
    }
    EXPECT_FALSE(panel->Recording());
    EXPECT_EQ(program(), unsaved);
    {
        const ModalAnswer no([](QWidget *box) {
            qobject_cast<QMessageBox *>(box)->button(QMessageBox::No)->click();
        });
        run("Record");
    }
    EXPECT_TRUE(panel->Recording());
    EXPECT_EQ(program(), kStartup + FULL_POWER);
    EXPECT_EQ(window->windowTitle(), "*" + kUnnamedTitle); // a recording is unsaved
}

// A move that went on after Stop Record was recorded up to it: the next recording counts the
// move from there, not from its start.
TEST_F(ControlPanelTest, TheNextRecordingCountsARunningMoveFromStopRecord)
{
    open(log);
    state.program.ProgramSaved = true;
    run("Record Raise +600 StopRecord +400");
    EXPECT_EQ(program(), kStartup + FULL_POWER "ARM;U;60\r\nENDPROG\r\n");
    const ModalAnswer no(
        [](QWidget *box) { qobject_cast<QMessageBox *>(box)->button(QMessageBox::No)->click(); });
    run("Record");
    EXPECT_EQ(program(), kStartup + FULL_POWER "ARM;U;40\r\n");
}

TEST_F(ControlPanelTest, DrivesTheVirtualRcxAsItsTraceShows)
{
    VirtualBrick &rcx = openOnBrick();
    run("Raise");
    ASSERT_TRUE(rcx.traceShows("motor B on fwd 7"));
    run("ArmP4 Lower Right Open Beep");
    for (const char *line : {"motor B on fwd 4", "motor B on rev 4", "motor A on rev 7",
                             "motor C on fwd 7", "sound 0"})
        EXPECT_TRUE(rcx.traceShows(line)) << line << "\n" << rcx.trace().toStdString();
    const qsizetype mark = rcx.trace().size();
    run("CloseButton");
    for (const char *line : {"motor A off", "motor B off", "motor C off"})
        EXPECT_TRUE(rcx.traceShows(line, mark)) << line;
    EXPECT_EQ(child<QLabel>("lblStatus")->text(), "");
}

// The panel and a brick that keeps time as a real one does, on one clock the test moves: each
// recorded move is the motor's time on, in whole ticks: never longer, and less than one 50 ms
// tick shorter, however long the link takes to carry the direction before the motor goes on.
TEST_F(ControlPanelTest, RecordedTimesAreTheMotorsTimeOn)
{
    // Read on the brick's thread, and after this test's end while the brick stops.
    const auto brickNow = std::make_shared<std::atomic<qint64>>(0);
    SimOptions options;
    options.clock = [brickNow] { return double(brickNow->load()); };
    VirtualBrick &rcx = brick(options, true);
    ASSERT_TRUE(rcx.started);
    ASSERT_TRUE(rcx.control.openCommunication());
    loadWindow(rcx.control);
    state.program.ProgramSaved = true;
    panel = std::make_unique<FrmControl>(*window, state.wiring, rcx.control, &clock);
    panel->show();
    // Lets `ms` pass a millisecond at a time, the link and the window going on meanwhile.
    const auto pass = [&](qint64 ms) {
        for (qint64 i = 0; i < ms; ++i) {
            clock.advance(1);
            *brickNow = clock.now();
            QCoreApplication::processEvents();
            QThread::usleep(1000);
        }
    };
    // Lets time pass until `done`, at most a minute of it.
    const auto passUntil = [&](const std::function<bool()> &done) {
        for (int i = 0; i < 60000 && !done(); ++i)
            pass(1);
        return done();
    };
    run("Record");
    ASSERT_TRUE(passUntil([&] { return !rcx.control.isBusy(); }));
    const qsizetype mark = rcx.trace().size();
    run("Raise");
    pass(700);
    run("Lower");
    pass(500);
    run("ArmStop");
    ASSERT_TRUE(passUntil([&] { return rcx.trace().indexOf("motor B off", mark) >= 0; }))
        << rcx.trace().toStdString();

    // The brick's times of on forward, on reverse and off, and the two recorded moves.
    QList<qint64> at;
    static const QRegularExpression change(R"(^(\d+) motor B (on fwd|on rev|off))",
                                           QRegularExpression::MultilineOption);
    for (auto it = change.globalMatch(rcx.trace().mid(mark)); it.hasNext();)
        at << it.next().captured(1).toLongLong();
    ASSERT_EQ(at.size(), 3) << rcx.trace().mid(mark).toStdString();
    static const QRegularExpression move(R"(ARM;[UD];(\d+))");
    QList<qint64> recorded;
    for (auto it = move.globalMatch(program()); it.hasNext();)
        recorded << it.next().captured(1).toLongLong() * 10;
    ASSERT_EQ(recorded.size(), 2) << program().toStdString();
    for (int i = 0; i < 2; ++i) {
        const qint64 on = at[i + 1] - at[i];
        SCOPED_TRACE(QStringLiteral("move %1: recorded %2 ms, on %3 ms")
                         .arg(i)
                         .arg(recorded[i])
                         .arg(on)
                         .toStdString());
        // 10 ms for a command's way over the link, which the clock goes on through.
        EXPECT_LE(recorded[i], on + 10);
        EXPECT_GT(recorded[i], on - 50 - 10);
    }
}

// Faults while recording: each shows a clear text on the panel, the panel goes on working,
// and the recording ends whole with one ENDPROG.
struct FaultCase {
    const char *name;
    std::function<void(VirtualBrick &)> fault;
    const char *error;
};

void PrintTo(const FaultCase &c, std::ostream *os)
{
    *os << c.name;
}

class ControlFaultTest : public ControlPanelTest, public ::testing::WithParamInterface<FaultCase>
{
};

TEST_P(ControlFaultTest, PanelStaysUsableAndTheRecordingWhole)
{
    VirtualBrick &rcx = openOnBrick();
    run("Record Raise");
    // The user sees the arm move: the link has sent the motor on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rcx.control.isBusy(); }, 10000));
    QCoreApplication::processEvents();
    run("+200");
    GetParam().fault(rcx);
    run("ArmStop Beep");
    auto *status = child<QLabel>("lblStatus");
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->text().contains(GetParam().error); }, 15000))
        << status->text().toStdString();
    EXPECT_TRUE(panel->isVisible());
    run("Left +100 BaseStop StopRecord");
    EXPECT_EQ(program(), kStartup + FULL_POWER "ARM;U;20\r\nBEEP\r\nBASE;L;10\r\nENDPROG\r\n");
    run("TurnOff CloseButton");
    EXPECT_EQ(program().count("ENDPROG"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Panel, ControlFaultTest,
    ::testing::Values(FaultCase{"TowerUnpluggedDuringAMove",
                                [](VirtualBrick &rcx) { rcx.host->stop(); }, "Error #"},
                      FaultCase{"PortClosedWhileOpen",
                                [](VirtualBrick &rcx) { rcx.control.closeCommunication(); },
                                "Port not open"},
                      FaultCase{"BrickSilent",
                                [](VirtualBrick &rcx) {
                                    rcx.control.switchOff();
                                    ASSERT_TRUE(rcx.traceShows("power-off"));
                                },
                                "No reply from RCX"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ControlPanelTest, BrickSwitchedOffThenPressedOnAnswersAgain)
{
    VirtualBrick &rcx = openOnBrick();
    run("Record Raise +100 TurnOff");
    EXPECT_EQ(program(), kStartup + FULL_POWER "ARM;U;10\r\nOFF\r\nENDPROG\r\n");
    ASSERT_TRUE(rcx.traceShows("power-off"));
    EXPECT_TRUE(child<QPushButton>("cmdRecord")->isVisible());

    rcx.host->pressOnButton();
    ASSERT_TRUE(rcx.traceShows("power-on"));
    const qsizetype mark = rcx.trace().size();
    run("ArmStop Beep");
    EXPECT_TRUE(rcx.traceShows("sound 0", mark)) << rcx.trace().toStdString();
}

// A recording is a real program: it passes the check, downloads through the control, and the
// brick replays every move within one timer tick of what the user did.
TEST_F(ControlPanelTest, RecordedProgramReplaysTheMovesOnTheVirtualRcx)
{
    VirtualBrick &rcx = brick();
    ASSERT_TRUE(rcx.started);
    loadWindow(rcx.control);
    window->runMenuCommand("mnuPortInitialize");
    ASSERT_EQ(window->statusText(), "Port initialized (COM1) with firmware");
    state.wiring.BaseInv = true;
    panel = std::make_unique<FrmControl>(*window, state.wiring, rcx.control, &clock);
    panel->show();
    state.program.ProgramSaved = true;

    struct Move {
        QString motor, direction;
        qint64 ms;
    };
    // The user's moves as the brick should replay them (arm B, base A inverted, claw C).
    const QList<Move> moves{{"B", "fwd", 730},
                            {"A", "rev", 1260},
                            {"A", "fwd", 480},
                            {"C", "rev", 370},
                            {"B", "rev", 1015}};
    run("Record Raise +730 ArmStop +300 Left +1260 Right +480 BaseStop ClawP5 Close +370 "
        "ClawStop Lower +1015 ArmStop StopRecord CloseButton");
    panel.reset();
    // The brick forgets the panel's power: the program has to set it again.
    rcx.control.setPower("012", kSourceConstant, 7);
    ASSERT_EQ(CheckProgram(state.program, state.wiring), kCorrect) << program().toStdString();

    // Link commands are held while the link is busy, as with the power just set.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rcx.control.isBusy(); }, 10000));
    const qsizetype mark = rcx.trace().size();
    window->runMenuCommand("mnuProgramDownloadRun");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return window->statusText() == "Port initialized (COM1): program downloaded"; },
        60000))
        << window->statusText().toStdString();
    ASSERT_TRUE(rcx.traceShows("task 0 ended", mark, 30000)) << rcx.trace().toStdString();

    // Runs of each motor while the program ran: a run starts at "on" and ends at the next
    // line of that motor that is not the same run.
    const QString replay = rcx.trace().mid(rcx.trace().indexOf("task 0 started", mark));
    QList<Move> replayed;
    QHash<QString, std::pair<QString, qint64>> running;
    static const QRegularExpression motorLine(
        R"(^(\d+) motor ([ABC]) (on|off|float) (fwd|rev) (\d))",
        QRegularExpression::MultilineOption);
    int claWPower = -1;
    for (auto it = motorLine.globalMatch(replay); it.hasNext();) {
        const auto m = it.next();
        const qint64 at = m.captured(1).toLongLong();
        const QString motor = m.captured(2);
        if (running.contains(motor)) {
            const auto [direction, since] = running.take(motor);
            replayed.append({motor, direction, at - since});
        }
        if (m.captured(3) == "on") {
            running.insert(motor, {m.captured(4), at});
            if (motor == "C")
                claWPower = m.captured(5).toInt();
        }
    }
    ASSERT_EQ(replayed.size(), moves.size()) << replay.toStdString();
    for (int i = 0; i < moves.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(replayed[i].motor, moves[i].motor);
        EXPECT_EQ(replayed[i].direction, moves[i].direction);
        EXPECT_LE(qAbs(replayed[i].ms - moves[i].ms), 50) << replayed[i].ms;
    }
    EXPECT_EQ(claWPower, 5) << "the power line comes before the move";
}

} // namespace
