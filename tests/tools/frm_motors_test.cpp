/*
 * Tests the motor-settings dialog through its widgets alone: each test builds a fresh FrmMotors
 * over the fixture's wiring and scratch settings file, drives its radio buttons, check boxes and
 * keys, then reads back what the dialog selected, stored and signalled. The wiring strings map to
 * options by position: "X" selects option 0 (None), and "0", "1", "2" select options 1 to 3. Any
 * other string, including lower-case "x" or an empty one, selects nothing. OK writes all six keys
 * and updates the wiring in place; every other way out writes nothing.
 */
#include "platform/settings_store.h"
#include "tools/frm_motors.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

const char *const kMotors[] = {"Arm", "Base", "Claw"};
// Key order for stored(), which differs from the Arm Base Claw order of kMotors.
const char *const kKeys[] = {"BaseMotor", "BaseInv", "ArmMotor", "ArmInv", "ClawMotor", "ClawInv"};

class MotorSettingsTest : public ::testing::Test
{
  protected:
    // Each call replaces the dialog and both spies, so signal counts start at zero for every case
    // in a loop.
    void open()
    {
        dialog = std::make_unique<FrmMotors>(wiring, settings);
        okSpy = std::make_unique<QSignalSpy>(dialog.get(), &FrmMotors::okChosen);
        cancelSpy = std::make_unique<QSignalSpy>(dialog.get(), &FrmMotors::cancelChosen);
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }

    QRadioButton *option(const char *motor, int i)
    {
        return dialog->findChild<QRadioButton *>(QStringLiteral("opt%1_%2").arg(motor).arg(i));
    }
    QCheckBox *inverted(const char *motor)
    {
        return dialog->findChild<QCheckBox *>(QStringLiteral("chk%1Inv").arg(motor));
    }
    // The selected option per frame, "-" when none: "Arm Base Claw".
    QString selected()
    {
        QStringList picks;
        for (const char *motor : kMotors) {
            QString pick = "-";
            for (int i = 0; i < 4; ++i)
                if (option(motor, i)->isChecked())
                    pick = QString::number(i);
            picks << pick;
        }
        return picks.join(' ');
    }
    // A key that was never written reads back as "absent", so six "absent" values prove nothing
    // was stored.
    QStringList stored()
    {
        QStringList values;
        for (const char *key : kKeys)
            values << settings.ReadSetting(key, "absent");
        return values;
    }

    QTemporaryDir dir;
    // A fresh temporary file per test, so nothing carries over between tests. Within one test's
    // loop the same file is reused, which is why only nothing-stored cases share it.
    SettingsStore settings{dir.filePath("settings.ini")};
    MotorWiring wiring;
    std::unique_ptr<FrmMotors> dialog;
    std::unique_ptr<QSignalSpy> okSpy, cancelSpy;
};

// Wiring fields run Arm, Base, Claw, then the three inversions. For example, {"X","0","2",...}
// selects option 0 for Arm, 1 for Base and 3 for Claw, giving "0 1 3".
TEST_F(MotorSettingsTest, OpeningShowsTheWiring)
{
    const struct {
        MotorWiring wiring;
        QString selected;
        QString inverted;
    } cases[] = {
        {MotorWiring{}, "2 1 3", "000"},
        {MotorWiring{"X", "0", "2", true, false, true}, "0 1 3", "101"},
        {MotorWiring{"7", "x", "", false, true, false}, "- - -", "010"},
    };
    for (const auto &c : cases) {
        wiring = c.wiring;
        open();
        EXPECT_EQ(dialog->windowTitle(), "Change Motor Settings");
        EXPECT_EQ(selected(), c.selected);
        QString ticks;
        for (const char *motor : kMotors)
            ticks += inverted(motor)->isChecked() ? '1' : '0';
        EXPECT_EQ(ticks, c.inverted);
        EXPECT_EQ(option("Arm", 1)->text(), "Output A");
        EXPECT_TRUE(dialog->findChild<QPushButton *>("cmdOK")->isDefault());
    }
}

TEST_F(MotorSettingsTest, OkStoresTheSixKeysUpdatesTheWiringAndCloses)
{
    open();
    option("Arm", 1)->click();  // Output A
    option("Base", 1)->click(); // Output A as well: no warning
    // Option 0 stores "X", and option 1 (Output A) stores "0". That gives Arm "0", Base "0" and
    // Claw "X" in the expected list.
    option("Claw", 0)->click(); // None
    inverted("Arm")->click();
    dialog->findChild<QPushButton *>("cmdOK")->click();
    EXPECT_EQ(stored(), QStringList({"0", "False", "0", "True", "X", "False"}));
    EXPECT_EQ(wiring.ArmMotor, "0");
    EXPECT_EQ(wiring.BaseMotor, "0");
    EXPECT_EQ(wiring.ClawMotor, "X");
    EXPECT_TRUE(wiring.ArmInv);
    EXPECT_EQ(okSpy->count(), 1);
    EXPECT_EQ(cancelSpy->count(), 0);
    EXPECT_FALSE(dialog->isVisible());
}

// Arm's "7" matches no option, yet OK writes it back unchanged. Claw's "9" is replaced because
// option 3 was picked, which stores "2".
TEST_F(MotorSettingsTest, UnknownOutputIsKeptUnlessTheUserPicksOne)
{
    wiring.ArmMotor = "7";
    wiring.ClawMotor = "9";
    open();
    option("Claw", 3)->click();
    dialog->findChild<QPushButton *>("cmdOK")->click();
    EXPECT_EQ(wiring.ArmMotor, "7");
    EXPECT_EQ(settings.ReadSetting("ArmMotor"), "7");
    EXPECT_EQ(wiring.ClawMotor, "2");
}

TEST_F(MotorSettingsTest, CancelEscapeAndTheCloseBoxStoreNothing)
{
    const struct {
        const char *how;
        int cancelSignals;
    } cases[] = {{"cancel", 1}, {"escape", 1}, {"close box", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        wiring = MotorWiring{};
        open();
        option("Arm", 0)->click();
        inverted("Claw")->click();
        const QString how = c.how;
        if (how == "cancel")
            dialog->findChild<QPushButton *>("cmdCancel")->click();
        else if (how == "escape")
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        else
            dialog->close();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(cancelSpy->count(), c.cancelSignals);
        EXPECT_EQ(okSpy->count(), 0);
        EXPECT_EQ(stored(), QStringList(6, "absent"));
        // MotorWiring{} has ArmMotor "1" and ClawInv false, so these checks show the clicks above
        // never reached the wiring.
        EXPECT_EQ(wiring.ArmMotor, "1");
        EXPECT_FALSE(wiring.ClawInv);
    }
}

// Tab enters each group on its checked option (the first when none is), so Space on the way
// through changes nothing; the arrows move within the group.
TEST_F(MotorSettingsTest, TabLandsOnTheCheckedOptionAndArrowsMoveWithinTheGroup)
{
    // Starts on Cancel, the last control, so eight Tabs wrap round through every stop and end on
    // Cancel again.
    const auto tabChain = [this] {
        dialog->findChild<QWidget *>("cmdCancel")->setFocus(Qt::TabFocusReason);
        QStringList chain;
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            chain << QApplication::focusWidget()->objectName();
        }
        return chain.join(' ');
    };
    const struct {
        MotorWiring wiring;
        const char *chain;
    } cases[] = {
        {MotorWiring{},
         "optArm_2 chkArmInv optBase_1 chkBaseInv optClaw_3 chkClawInv cmdOK cmdCancel"},
        {MotorWiring{"7", "X", "x", false, false, false},
         "optArm_0 chkArmInv optBase_0 chkBaseInv optClaw_0 chkClawInv cmdOK cmdCancel"},
    };
    for (const auto &c : cases) {
        wiring = c.wiring;
        open();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        EXPECT_EQ(tabChain(), c.chain);
    }
    // Down from Output B moves to Output C and picks it; Tab then enters there.
    wiring = MotorWiring{};
    open();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    option("Arm", 2)->setFocus(Qt::TabFocusReason);
    // Arrow keys move the check along with the focus, so the selection changes here without a
    // click.
    QTest::keyClick(option("Arm", 2), Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), option("Arm", 3));
    EXPECT_EQ(selected(), "3 1 3");
    EXPECT_TRUE(tabChain().startsWith("optArm_3 chkArmInv"));
}

// Enter presses the focused button; with the focus on an option or a check box it presses OK.
TEST_F(MotorSettingsTest, EnterPressesTheFocusedButton)
{
    const struct {
        const char *focus;
        int ok, cancel;
    } cases[] = {{"cmdOK", 1, 0}, {"cmdCancel", 0, 1}, {"optArm_1", 1, 0}, {"chkClawInv", 1, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.focus);
        open();
        auto *target = dialog->findChild<QWidget *>(c.focus);
        ASSERT_NE(target, nullptr);
        dialog->activateWindow();
        (void)QTest::qWaitForWindowActive(dialog.get());
        target->setFocus(Qt::TabFocusReason);
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_EQ(okSpy->count(), c.ok);
        EXPECT_EQ(cancelSpy->count(), c.cancel);
        EXPECT_FALSE(dialog->isVisible());
    }
}

} // namespace
