#include "platform/app_settings.h"
#include "platform/settings_store.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

TEST(SettingsStore, ReadsWhatWasWrittenAndDefaultsOtherwise)
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath(u"s.ini"_s));
    EXPECT_EQ(store.ReadSetting(u"ComPort"_s, u"!!!"_s), u"!!!");
    EXPECT_EQ(store.ReadSetting(u"AutoInitialize"_s), u"");
    store.WriteSetting(u"ComPort"_s, u"3"_s);
    EXPECT_EQ(SettingsStore(store.path()).ReadSetting(u"ComPort"_s, u"!!!"_s), u"3");
}

TEST(MotorWiring, ComesFromTheStoreWithItsDefaults)
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath(u"s.ini"_s));
    const MotorWiring defaults = AppSettings(store).motorWiring();
    EXPECT_EQ(defaults.BaseMotor, u"0");
    EXPECT_EQ(defaults.ArmMotor, u"1");
    EXPECT_EQ(defaults.ClawMotor, u"2");
    EXPECT_FALSE(defaults.BaseInv || defaults.ArmInv || defaults.ClawInv);

    store.WriteSetting(u"ArmMotor"_s, u"X"_s);
    store.WriteSetting(u"ClawInv"_s, u"True"_s);
    store.WriteSetting(u"BaseInv"_s, u"yes"_s); // no Boolean: not inverted
    store.WriteSetting(u"ArmInv"_s, u"true"_s);
    const MotorWiring stored = AppSettings(store).motorWiring();
    EXPECT_EQ(stored.ArmMotor, u"X");
    EXPECT_TRUE(stored.ClawInv);
    EXPECT_FALSE(stored.BaseInv);
    EXPECT_TRUE(stored.ArmInv);
}

} // namespace
