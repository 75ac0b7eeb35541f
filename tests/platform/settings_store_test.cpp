/*
 * Checks that a SettingsStore backed by an ini file gives back written values and a caller's
 * default otherwise, and that AppSettings turns raw stored strings into motor wiring and a COM
 * port number. Each test works in its own temporary folder, so no case sees another's file. A
 * fresh AppSettings is built over the store after the writes it is meant to read.
 */
#include "platform/app_settings.h"
#include "platform/settings_store.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

TEST(SettingsStore, ReadsWhatWasWrittenAndDefaultsOtherwise)
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath(u"s.ini"_s));
    // A key that was never written returns the default passed in.
    EXPECT_EQ(store.ReadSetting(u"ComPort"_s, u"!!!"_s), u"!!!");
    // With no default argument, a missing key reads as an empty string.
    EXPECT_EQ(store.ReadSetting(u"AutoInitialize"_s), u"");
    store.WriteSetting(u"ComPort"_s, u"3"_s);
    // A second store opened on the same path can only see the value if the write reached the file.
    EXPECT_EQ(SettingsStore(store.path()).ReadSetting(u"ComPort"_s, u"!!!"_s), u"3");
}

TEST(MotorWiring, ComesFromTheStoreWithItsDefaults)
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath(u"s.ini"_s));
    // Over an empty file every motor gets its default slot (base 0, arm 1, claw 2) and none is
    // inverted.
    const MotorWiring defaults = AppSettings(store).motorWiring();
    EXPECT_EQ(defaults.BaseMotor, u"0");
    EXPECT_EQ(defaults.ArmMotor, u"1");
    EXPECT_EQ(defaults.ClawMotor, u"2");
    EXPECT_FALSE(defaults.BaseInv || defaults.ArmInv || defaults.ClawInv);

    store.WriteSetting(u"ArmMotor"_s, u"X"_s);
    store.WriteSetting(u"ClawInv"_s, u"True"_s);
    store.WriteSetting(u"BaseInv"_s, u"yes"_s); // no Boolean: not inverted
    store.WriteSetting(u"ArmInv"_s, u"true"_s);
    // Both True and true set an inversion, so case does not matter, while yes is no Boolean and
    // leaves the motor not inverted.
    const MotorWiring stored = AppSettings(store).motorWiring();
    EXPECT_EQ(stored.ArmMotor, u"X");
    EXPECT_TRUE(stored.ClawInv);
    EXPECT_FALSE(stored.BaseInv);
    EXPECT_TRUE(stored.ArmInv);
}

// One rule for every stored motor value: X, 0, 1 or 2, anything else the motor's default.
TEST(MotorWiring, StoredValuesOutsideXAnd0To2ReadAsTheDefault)
{
    // The same text is written for all three motors, so the arm's expected value also says whether
    // the stored text was accepted.
    const struct {
        const char *stored;
        const char *arm; // read back; the arm's default is "1"
    } cases[] = {{"X", "X"}, {"0", "0"},   {"2", "2"}, {"", "1"},   {"0,1", "1"},
                 {"7", "1"}, {"abc", "1"}, {"x", "1"}, {"012", "1"}};
    for (const auto &c : cases) {
        QTemporaryDir dir;
        QFile ini(dir.filePath(u"s.ini"_s));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // Written by hand, as a user editing the file would, lists included.
        ini.write(QByteArray("[Settings]\nArmMotor=") + c.stored + "\nBaseMotor=" + c.stored +
                  "\nClawMotor=" + c.stored + "\n");
        ini.close();
        SettingsStore store(ini.fileName());
        const MotorWiring wiring = AppSettings(store).motorWiring();
        // The stored text is streamed into the message, so a failure names the case that caused
        // it.
        EXPECT_EQ(wiring.ArmMotor, QString::fromLatin1(c.arm)) << c.stored;
        // A case counts as valid when the arm reads something other than its default 1, or when 1
        // itself was stored. For example, stored "7" reads "1", so base and claw must fall back to
        // 0 and 2.
        const bool valid = QString::fromLatin1(c.arm) != u"1" || QByteArray(c.stored) == "1";
        EXPECT_EQ(wiring.BaseMotor, valid ? QString::fromLatin1(c.stored) : u"0"_s) << c.stored;
        EXPECT_EQ(wiring.ClawMotor, valid ? QString::fromLatin1(c.stored) : u"2"_s) << c.stored;
    }
}

TEST(ComPort, NumbersOutside0To4ReadAsTheAutomaticSearch)
{
    const struct {
        const char *stored;
        int port;
    } cases[] = {{"0", 0}, {"1", 1}, {"4", 4}, {"5", 0}, {"7", 0}, {"-1", 0}, {"abc", 0}};
    for (const auto &c : cases) {
        QTemporaryDir dir;
        SettingsStore store(dir.filePath(u"s.ini"_s));
        store.WriteSetting(u"ComPort"_s, QString::fromLatin1(c.stored));
        // Out-of-range and non-numeric text such as 5, -1 or abc still yields an optional holding
        // 0, the automatic search, not an empty optional.
        EXPECT_EQ(AppSettings(store).comPort(), std::optional<int>(c.port)) << c.stored;
    }
}

} // namespace
