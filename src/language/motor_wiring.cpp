#include "language/motor_wiring.h"

#include "platform/app_settings.h"
#include "platform/settings_store.h"

using namespace Qt::StringLiterals;

MotorWiring ReadMotorWiring(const SettingsStore &store)
{
    // Only "True" and "False" are ever written; a text that is no Boolean reads as not inverted.
    const auto flag = [&store](const QString &key) {
        return ParseBoolean(store.ReadSetting(key, u"False"_s)).value_or(false);
    };
    MotorWiring wiring;
    wiring.BaseMotor = store.ReadSetting(u"BaseMotor"_s, u"0"_s);
    wiring.BaseInv = flag(u"BaseInv"_s);
    wiring.ArmMotor = store.ReadSetting(u"ArmMotor"_s, u"1"_s);
    wiring.ArmInv = flag(u"ArmInv"_s);
    wiring.ClawMotor = store.ReadSetting(u"ClawMotor"_s, u"2"_s);
    wiring.ClawInv = flag(u"ClawInv"_s);
    return wiring;
}
