// On the built-in virtual RCX, a brick that stays silent may just be switched off: every
// error for an answer that never came says so, in the status bar and in Direct Control,
// including one for a command that must not be sent twice.
#include "tool_panel_fixture.h"
#include "tools/frm_control.h"

#include <QLabel>

namespace
{

class VirtualRcxHintTest : public ToolPanelTest
{
};

TEST_F(VirtualRcxHintTest, SilentBrickErrorsSayTheVirtualRcxMayBeSwitchedOff)
{
    const QString hint =
        " - the built-in virtual RCX may be switched off: Tools > Switch On Virtual RCX";
    const struct {
        int number;
        const char *text;
        bool hinted;
    } cases[] = {
        {1002, "No reply from RCX", true},
        {1011, "No reply from RCX to Play sound: it may or may not have played", true},
        {1003, "Tower disconnected", false},
    };
    for (bool onVirtual : {true, false}) {
        VirtualPortLog virtualLog;
        CallLogControl &control = onVirtual ? virtualLog : log;
        loadWindow(control);
        {
            FrmControl panel(*window, state.wiring, control, &clock);
            panel.show();
            for (const auto &c : cases) {
                SCOPED_TRACE(std::to_string(c.number) + (onVirtual ? " virtual" : " tower"));
                control.emitError(c.number, c.text);
                const QString expected = QStringLiteral("Error #%1: %2").arg(c.number).arg(c.text) +
                                         (c.hinted && onVirtual ? hint : QString());
                EXPECT_EQ(window->statusText(), expected);
                EXPECT_EQ(panel.findChild<QLabel *>("lblStatus")->text(), expected);
            }
        }
        window.reset(); // before the control it talks to
    }
}

} // namespace
