// The diagnostics panel against the in-process virtual RCX: the states it shows for an
// unplugged tower, a switched-off brick and a working one, the battery bar's growing maximum,
// communication opened and closed only when the port is not initialized, and refreshes that
// leave the window answering.
#include "modal_answer.h"
#include "rcx/rcx_transport.h"
#include "tool_panel_fixture.h"
#include "tools/frm_diagnostic.h"

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace
{

class DiagnosticPanelTest : public ToolPanelTest
{
  protected:
    // Opens the panel as the main window does; `initializeEnabled` stands for the state of
    // the main window's Initialize command.
    FrmDiagnostic &open(RcxControl &control, bool initializeEnabled = true)
    {
        panel = std::make_unique<FrmDiagnostic>(
            control, [initializeEnabled] { return initializeEnabled; }, nullptr, &clock);
        panel->show();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return text("lblRCXFound") != "---" && !panel->refreshUnderWay(); }, 10000))
            << "the opening refresh";
        return *panel;
    }

    template <typename T = QWidget> T *child(const QString &name)
    {
        T *widget = panel->findChild<T *>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    QString text(const QString &label) { return child<QLabel>(label)->text(); }

    // "Yes" black regular, "No" red bold; anything else is reported as it stands.
    QString states()
    {
        QStringList shown;
        for (const char *name : {"lblTowerConnected", "lblTowerWorking", "lblRCXFound"}) {
            const QLabel *label = child<QLabel>(QLatin1String(name));
            const QColor colour = label->palette().color(QPalette::WindowText);
            const bool bold = label->font().bold();
            if (label->text() == "Yes" && colour == QColor(0, 0, 0) && !bold)
                shown << "Yes";
            else if (label->text() == "No" && colour == QColor(255, 0, 0) && bold)
                shown << "No";
            else
                shown << label->text() + (bold ? " bold " : " regular ") + colour.name();
        }
        return shown.join(' ');
    }
    // Battery row: enabled or greyed, label's number, bar value of maximum, button state. The
    // label's unit has a test of its own.
    QString battery()
    {
        const auto *bar = child<QProgressBar>("pgbBatteryLevel");
        const bool on = child<QLabel>("lblBatteryLevel")->isEnabled();
        EXPECT_EQ(child<QLabel>("lblBatteryLevelCaption")->isEnabled(), on);
        EXPECT_EQ(bar->isEnabled(), on);
        EXPECT_EQ(child<QPushButton>("cmdTurnRCXOff")->isEnabled(), on);
        return QStringLiteral("%1 %2 %3/%4")
            .arg(on ? "on" : "greyed", text("lblBatteryLevel").remove(" mV"))
            .arg(bar->value())
            .arg(bar->maximum());
    }
    void tick() { clock.advance(2000); }

    std::unique_ptr<FrmDiagnostic> panel;
};

TEST_F(DiagnosticPanelTest, Design)
{
    open(log);
    EXPECT_EQ(panel->windowTitle(), "RCX Diagnostics");
    EXPECT_EQ(text("lblTowerConnectedCaption"), "Tower connected:");
    EXPECT_EQ(text("lblTowerWorkingCaption"), "Tower working:");
    EXPECT_EQ(text("lblRCXFoundCaption"), "RCX found:");
    EXPECT_EQ(text("lblBatteryLevelCaption"), "Battery level:");
    EXPECT_EQ(child<QPushButton>("cmdTurnRCXOff")->text(), "&Turn Off RCX");
    EXPECT_EQ(child<QPushButton>("cmdOK")->text(), "&OK");
    EXPECT_TRUE(child<QPushButton>("cmdOK")->isDefault());
    EXPECT_EQ(child<PanelTimer>("tmrUpdate")->interval(), 2000);
    EXPECT_TRUE(child<PanelTimer>("tmrUpdate")->isEnabled());
    EXPECT_EQ(child<QProgressBar>("pgbBatteryLevel")->minimum(), 0);
    // The sunken line parts the three states from the battery row.
    const int line = child<QWidget>("linSeparator")->geometry().center().y();
    EXPECT_GT(line, child<QLabel>("lblRCXFound")->geometry().bottom());
    EXPECT_LT(line, child<QLabel>("lblBatteryLevel")->geometry().top());
}

struct StateCase {
    const char *name;
    bool connected, working, found;
    const char *states;
    const char *battery;
};

void PrintTo(const StateCase &c, std::ostream *os)
{
    *os << c.name;
}

class DiagnosticStateTest : public DiagnosticPanelTest,
                            public ::testing::WithParamInterface<StateCase>
{
};

TEST_P(DiagnosticStateTest, ShowsWhatTheControlReports)
{
    const StateCase &c = GetParam();
    log.setBattery(8200);
    open(log);
    ASSERT_EQ(battery(), "on 8200 8200/9000");
    log.setTowerConnected(c.connected);
    log.setTowerWorking(c.working);
    log.setRcxFound(c.found);
    log.clear();
    tick();
    EXPECT_EQ(states(), c.states);
    EXPECT_EQ(battery(), c.battery) << "a lost RCX keeps its last number, greyed";
    // Each question only when the answer before it allows it.
    QStringList asked{"77"};
    if (c.connected)
        asked << "79";
    if (c.connected && c.working)
        asked << "37";
    if (c.connected && c.working && c.found)
        asked << "36";
    EXPECT_EQ(log.calls(), asked);
}

INSTANTIATE_TEST_SUITE_P(
    Panel, DiagnosticStateTest,
    ::testing::Values(
        StateCase{"TowerUnplugged", false, true, true, "No No No", "greyed 8200 0/9000"},
        StateCase{"TowerNotWorking", true, false, true, "Yes No No", "greyed 8200 0/9000"},
        StateCase{"RcxSwitchedOff", true, true, false, "Yes Yes No", "greyed 8200 0/9000"},
        StateCase{"AllWell", true, true, true, "Yes Yes Yes", "on 8200 8200/9000"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DiagnosticPanelTest, BatteryBarMaximumGrowsAndNeverShrinks)
{
    VirtualBrick &rcx = brick();
    ASSERT_TRUE(rcx.started);
    rcx.host->setBatteryMillivolts(8200);
    open(rcx.control);
    EXPECT_EQ(states(), "Yes Yes Yes");
    EXPECT_EQ(battery(), "on 8200 8200/9000");
    const struct {
        int millivolts;
        const char *shown;
    } readings[] = {{9400, "on 9400 9400/9400"},
                    {8200, "on 8200 8200/9400"},
                    {9500, "on 9500 9500/9500"},
                    {9200, "on 9200 9200/9500"}};
    for (const auto &r : readings) {
        rcx.host->setBatteryMillivolts(r.millivolts);
        tick();
        EXPECT_EQ(battery(), QLatin1String(r.shown)) << r.millivolts;
    }

    // Each opening starts again from 9000.
    panel->accept();
    rcx.host->setBatteryMillivolts(8200);
    open(rcx.control);
    EXPECT_EQ(battery(), "on 8200 8200/9000");
}

TEST_F(DiagnosticPanelTest, TurnOffRcxThenTheBrickPressedOnAgain)
{
    VirtualBrick &rcx = brick();
    ASSERT_TRUE(rcx.started);
    open(rcx.control);
    ASSERT_EQ(states(), "Yes Yes Yes");
    child<QPushButton>("cmdTurnRCXOff")->click();
    EXPECT_EQ(states(), "Yes Yes No");
    EXPECT_EQ(battery(), "greyed 9000 0/9000");
    ASSERT_TRUE(rcx.traceShows("power-off"));
    // A refresh waits while the link still sees to the switch-off; each is awaited whole.
    tick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->refreshUnderWay(); }, 10000));
    EXPECT_EQ(states(), "Yes Yes No") << "a switched-off brick stays silent";
    rcx.host->pressOnButton();
    ASSERT_TRUE(rcx.traceShows("power-on"));
    tick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->refreshUnderWay(); }, 10000));
    EXPECT_EQ(states(), "Yes Yes Yes");
    EXPECT_EQ(battery(), "on 9000 9000/9000");
}

TEST_F(DiagnosticPanelTest, RefreshWaitsForTheLinkWhileItIsBusy)
{
    VirtualBrick &rcx = brick();
    ASSERT_TRUE(rcx.started);
    open(rcx.control);
    rcx.host->setBatteryMillivolts(8500);
    rcx.control.wait(kSourceConstant, 50); // the link is busy for half a second
    ASSERT_TRUE(rcx.control.isBusy());
    clock.advance(2000);
    EXPECT_TRUE(panel->refreshUnderWay());
    EXPECT_EQ(text("lblBatteryLevel"), "9000 mV");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->refreshUnderWay(); }, 10000));
    EXPECT_EQ(text("lblBatteryLevel"), "8500 mV");
}

TEST_F(DiagnosticPanelTest, UnpluggedTowerOnTheRealControl)
{
    VirtualBrick &rcx = brick();
    ASSERT_TRUE(rcx.started);
    rcx.control.setDeviceOverride(scratch.filePath("no-tower"));
    open(rcx.control);
    EXPECT_EQ(states(), "No No No");
    EXPECT_EQ(battery(), "greyed --- 0/9000");
}

// With the port not initialized the panel opens communication for its own lifetime; with the
// port initialized it leaves the port's communication alone. The main window's menus, toolbar
// and status stay as they were either way.
TEST_F(DiagnosticPanelTest, OpensAndClosesCommunicationOnlyWhenThePortIsNotInitialized)
{
    VirtualBrick &rcx = brick();
    ASSERT_TRUE(rcx.started);
    loadWindow(rcx.control);
    const auto snapshot = [&] {
        QStringList shown{window->statusText()};
        for (QAction *action : window->findChildren<QAction *>())
            if (!action->objectName().isEmpty())
                shown << action->objectName() + (action->isEnabled() ? "+" : "-") +
                             (action->isChecked() ? "*" : "");
        shown.sort();
        return shown;
    };
    for (const bool initialized : {false, true}) {
        SCOPED_TRACE(initialized ? "port initialized" : "port not initialized");
        if (initialized)
            window->runMenuCommand("mnuPortInitialize");
        const QStringList before = snapshot();
        const bool initializeEnabled = window->action("mnuPortInitialize")->isEnabled();
        EXPECT_EQ(initializeEnabled, !initialized);
        open(rcx.control, initializeEnabled);
        EXPECT_EQ(states(), "Yes Yes Yes");
        panel->close();
        panel.reset();
        EXPECT_EQ(rcx.control.towerConnected(), initialized)
            << "closed again only when the panel opened it";
        EXPECT_EQ(snapshot(), before);
    }
}

// The panel closes the communication it opened only when the port is still not initialized
// as it closes: a port initialized meanwhile keeps its communication.
TEST_F(DiagnosticPanelTest, ClosesWhatItOpenedOnlyWhileThePortIsStillNotInitialized)
{
    const struct {
        bool enabledAtOpen, enabledAtClose, closes;
    } cases[] = {
        {true, true, true}, {true, false, false}, {false, true, false}, {false, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << "Initialize enabled at open " << c.enabledAtOpen
                                          << ", at close " << c.enabledAtClose);
        bool initializeEnabled = c.enabledAtOpen;
        log.clear();
        panel = std::make_unique<FrmDiagnostic>(
            log, [&initializeEnabled] { return initializeEnabled; }, nullptr, &clock);
        panel->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.calls().contains("36"); }, 10000));
        EXPECT_EQ(log.calls().contains("22"), c.enabledAtOpen);
        initializeEnabled = c.enabledAtClose;
        panel->accept();
        panel.reset();
        EXPECT_EQ(log.calls().contains("85"), c.closes);
    }
}

TEST_F(DiagnosticPanelTest, OpensOverTheMainWindowFromMenuToolbarAndKeyAsThePortAllows)
{
    loadWindow(log);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    struct Way {
        const char *name;
        const char *window;
        std::function<void()> open;
    };
    const QList<Way> ways{
        {"menu", "frmDiagnostic", [&] { window->action("mnuToolsDiagnostics")->trigger(); }},
        {"toolbar", "frmDiagnostic", [&] { window->toolButton("Diagnostics")->click(); }},
        {"F9", "frmDiagnostic", [&] { QTest::keyClick(window.get(), Qt::Key_F9); }},
        {"menu", "frmControl", [&] { window->action("mnuToolsControl")->trigger(); }},
        {"toolbar", "frmControl", [&] { window->toolButton("Control")->click(); }},
        {"F11", "frmControl", [&] { QTest::keyClick(window.get(), Qt::Key_F11); }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(std::string(way.window) + " by " + way.name);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QString opened;
        const ModalAnswer answer([&](QWidget *modal) {
            opened = modal->objectName();
            EXPECT_EQ(modal->parentWidget(), window.get());
            EXPECT_TRUE(modal->isModal());
            modal->close();
        });
        way.open();
        EXPECT_EQ(opened, way.window);
    }
    // After a failed port command neither opens: a window that did would fail the answer.
    window->SetupNoRCX();
    for (const Way &way : ways) {
        SCOPED_TRACE(std::string(way.window) + " by " + way.name);
        const ModalAnswer none(QList<ModalHandler>{});
        way.open();
        QTest::qWait(50);
    }
}

TEST_F(DiagnosticPanelTest, SilentBrickRefreshEndsAfterItsAttemptsAndTheWindowAnswers)
{
    SimOptions silent;
    silent.muteAfter = 0;
    VirtualBrick &rcx = brick(silent);
    ASSERT_TRUE(rcx.started);
    open(rcx.control);
    EXPECT_EQ(states(), "Yes Yes No");

    int answered = 0;
    QTimer click;
    click.setInterval(20);
    QObject::connect(&click, &QTimer::timeout, [&] {
        ++answered;
        if (answered == 3)
            clock.advance(2000); // a tick inside the refresh is skipped, not stacked
    });
    click.start();
    const int before = rcx.host->requestsReceived();
    panel->refresh();
    EXPECT_GT(answered, 3) << "events ran while the refresh waited";
    EXPECT_EQ(states(), "Yes Yes No");
    // One Alive whose echo shows the tower works, then the brick asked as often as the link
    // tries and no more: the refresh's time is bounded by its attempts, and the tick that
    // came inside it started no second one.
    const int expected = 1 + rcx::RcxTransport::kAttempts;
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return rcx.host->requestsReceived() - before >= expected; }, 5000));
    EXPECT_EQ(rcx.host->requestsReceived() - before, expected);
}

} // namespace
