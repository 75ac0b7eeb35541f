// What the diagnostics panel tells beyond Yes and No: the battery's unit, how to switch the
// brick on again after Turn Off RCX, and that the built-in virtual RCX has no real tower.
#include "tool_panel_fixture.h"
#include "tools/frm_diagnostic.h"

#include <QLabel>
#include <QPushButton>

namespace
{

class DiagnosticNotesTest : public ToolPanelTest
{
  protected:
    void open(RcxControl &control)
    {
        panel = std::make_unique<FrmDiagnostic>(
            control, [] { return false; }, nullptr, &clock);
        panel->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return text("lblRCXFound") != "---"; }, 10000));
    }
    QString text(const char *name)
    {
        auto *label = panel->findChild<QLabel *>(QLatin1String(name));
        EXPECT_NE(label, nullptr) << name;
        return label ? label->text() : QString();
    }
    void turnOff() { panel->findChild<QPushButton *>("cmdTurnRCXOff")->click(); }

    std::unique_ptr<FrmDiagnostic> panel;
};

TEST_F(DiagnosticNotesTest, BatteryLevelShowsItsUnit)
{
    log.setBattery(8200);
    open(log);
    EXPECT_EQ(text("lblBatteryLevel"), "8200 mV");
}

// After Turn Off RCX the panel says how to switch the brick on, until it answers again.
TEST_F(DiagnosticNotesTest, AfterTurnOffSaysHowToSwitchTheBrickOnAgain)
{
    VirtualPortLog virtualLog;
    const struct {
        const char *name;
        CallLogControl &control;
        const char *before, *after;
    } cases[] = {
        {"tower", log, "", "The RCX is off. Press its On-Off button to switch it on again."},
        {"virtual", virtualLog,
         "The tower is virtual: this port leads to the built-in virtual RCX.",
         "The virtual RCX is off. Switch it on again with Tools > Switch On Virtual RCX."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.control);
        EXPECT_EQ(text("lblNote"), c.before);
        turnOff();
        EXPECT_EQ(text("lblNote"), c.after);
        c.control.setRcxFound(false);
        clock.advance(2000);
        EXPECT_EQ(text("lblNote"), c.after) << "still off";
        c.control.setRcxFound(true);
        clock.advance(2000);
        EXPECT_EQ(text("lblNote"), c.before) << "switched on again";
        panel.reset();
    }
}

} // namespace
