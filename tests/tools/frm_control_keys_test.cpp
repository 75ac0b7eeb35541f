// Direct Control's keys: every key on every button and power bar, against the motor commands
// it sends and where the focus goes. Only Space and Enter press; nothing else moves a motor.
#include "qt_printers.h"
#include "tool_panel_fixture.h"
#include "tools/frm_control.h"

#include <QApplication>
#include <QHash>

namespace
{

class ControlKeysTest : public ToolPanelTest
{
  protected:
    void SetUp() override { loadWindow(log); }

    FrmControl &open()
    {
        // A Record press earlier in a test leaves a changed program: Record would ask to save.
        state.program.ProgramSaved = true;
        panel = std::make_unique<FrmControl>(*window, state.wiring, log, &clock);
        panel->show();
        panel->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(panel.get()));
        log.clear();
        return *panel;
    }

    QWidget *widget(const QString &name)
    {
        auto *found = panel->findChild<QWidget *>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    std::unique_ptr<FrmControl> panel;
};

// The Tab chain, wrapping round: every button and power bar, groups left to right.
const QStringList kChain{"optArm_0",  "optArm_1",   "optArm_2",  "hscArmPower",
                         "optBase_0", "optBase_1",  "optBase_2", "hscBasePower",
                         "optClaw_0", "optClaw_1",  "optClaw_2", "hscClawPower",
                         "cmdBeep",   "cmdTurnOff", "cmdRecord", "cmdClose"};

// What a press sends, default wiring (arm on B "1", base on A "0", claw on C "2"). The
// panel opens at Stop in every group, so pressing Stop sends nothing.
const QHash<QString, QStringList> kPress{{"optArm_0", {"19 1", "17 1"}},
                                         {"optArm_1", {}},
                                         {"optArm_2", {"20 1", "17 1"}},
                                         {"optBase_0", {"19 0", "17 0"}},
                                         {"optBase_1", {}},
                                         {"optBase_2", {"20 0", "17 0"}},
                                         {"optClaw_0", {"19 2", "17 2"}},
                                         {"optClaw_1", {}},
                                         {"optClaw_2", {"20 2", "17 2"}},
                                         {"cmdBeep", {"24 0"}},
                                         {"cmdTurnOff", {"38"}},
                                         {"cmdRecord", {"18 012", "21 012 2 7"}},
                                         {"cmdClose", {"18 012"}}};

bool IsPress(Qt::Key key)
{
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

// What a key on a widget of the chain sends.
QStringList ExpectedCalls(const QString &name, Qt::Key key)
{
    if (!name.startsWith("hsc"))
        return IsPress(key) ? kPress[name] : QStringList();
    // A power bar: Enter goes to the panel's default button, Close; Left and Down lower the
    // power (it starts at full), which starts no motor.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return kPress["cmdClose"];
    if (key != Qt::Key_Left && key != Qt::Key_Down)
        return {};
    const QString motor = name == "hscArmPower" ? "1" : name == "hscBasePower" ? "0" : "2";
    return {QStringLiteral("21 %1 2 6").arg(motor)};
}

// Where the focus goes, or empty where the test does not care (a push button's arrows).
QString ExpectedFocus(qsizetype at, Qt::Key key)
{
    const QString &name = kChain[at];
    if (key == Qt::Key_Tab)
        return kChain[(at + 1) % kChain.size()];
    if (key == Qt::Key_Backtab)
        return kChain[(at + kChain.size() - 1) % kChain.size()];
    if (name.startsWith("hsc"))
        return IsPress(key) ? QString() : name;
    if (!name.startsWith("opt") || IsPress(key))
        return QString();
    // Within a group's three buttons, without wrapping round.
    const int step = key == Qt::Key_Left || key == Qt::Key_Up ? -1 : 1;
    const int option = name.back().digitValue() + step;
    return option < 0 || option > 2 ? name : name.chopped(1) + QString::number(option);
}

TEST_F(ControlKeysTest, OnlySpaceAndEnterPressAndArrowsAndTabOnlyMoveTheFocus)
{
    const struct {
        Qt::Key key;
        const char *name;
    } keys[] = {{Qt::Key_Left, "Left"},   {Qt::Key_Right, "Right"},   {Qt::Key_Up, "Up"},
                {Qt::Key_Down, "Down"},   {Qt::Key_Tab, "Tab"},       {Qt::Key_Backtab, "Backtab"},
                {Qt::Key_Space, "Space"}, {Qt::Key_Return, "Return"}, {Qt::Key_Enter, "Enter"}};
    for (qsizetype at = 0; at < kChain.size(); ++at) {
        const QString &name = kChain[at];
        for (const auto &k : keys) {
            SCOPED_TRACE(name.toStdString() + " " + k.name);
            open();
            QWidget *target = widget(name);
            target->setFocus(Qt::TabFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), target);
            QTest::keyClick(target, k.key);
            EXPECT_EQ(log.calls(), ExpectedCalls(name, k.key));
            if (const QString focus = ExpectedFocus(at, k.key); !focus.isEmpty()) {
                ASSERT_NE(QApplication::focusWidget(), nullptr);
                EXPECT_EQ(QApplication::focusWidget()->objectName(), focus);
            }
            panel.reset();
        }
    }
}

// Stop is one key from either move of a group, and a press on it stops that motor.
TEST_F(ControlKeysTest, StopIsOneKeyFromEveryMotorButton)
{
    const struct {
        const char *from;
        Qt::Key key;
        const char *stop;
        const char *motor;
    } cases[] = {
        {"optArm_0", Qt::Key_Right, "optArm_1", "1"},
        {"optArm_2", Qt::Key_Left, "optArm_1", "1"},
        {"optBase_0", Qt::Key_Tab, "optBase_1", "0"},
        {"optBase_2", Qt::Key_Backtab, "optBase_1", "0"},
        {"optClaw_0", Qt::Key_Down, "optClaw_1", "2"},
        {"optClaw_2", Qt::Key_Up, "optClaw_1", "2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from);
        open();
        QWidget *from = widget(c.from);
        from->setFocus(Qt::TabFocusReason);
        QTest::keyClick(from, Qt::Key_Space);
        QTest::keyClick(from, c.key);
        ASSERT_EQ(QApplication::focusWidget(), widget(c.stop));
        log.clear();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_EQ(log.calls(), QStringList{QStringLiteral("18 %1").arg(c.motor)});
        panel.reset();
    }
}

} // namespace
