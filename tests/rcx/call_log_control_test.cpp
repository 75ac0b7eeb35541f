/*
 * Tests CallLogControl, an RcxControl that records each call as a number followed by its
 * arguments, gives back query results preset through setters, and emits its signals only on
 * request. The answer-presetting setters and the emit helpers add nothing to the log, while each
 * query in the second test adds one entry. clear() empties the log.
 */
#include "rcx/call_log_control.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

TEST(CallLogControl, LogsEveryCallAsMemberAndArguments)
{
    CallLogControl control;
    control.setSerialPortNumber(3);
    control.selectProgramSlot(2);
    control.beginTask(0);
    control.setForward(u"1"_s);
    control.setReverse(u"012"_s);
    control.motorsOn(u"1"_s);
    // In the log kSourceConstant shows up as 2, placed before its value, as in "59 2 100".
    control.wait(kSourceConstant, 100);
    // The motor string comes first, then source and value, giving "21 0 2 7".
    control.setPower(u"0"_s, kSourceConstant, 7);
    control.beginLoop(kSourceConstant, 3);
    control.endLoop();
    control.playSound(5);
    control.startTask(4);
    control.stopAllTasks();
    control.switchOff();
    control.motorsOff(u"012"_s);
    control.endTask();
    control.closeCommunication();
    // A path containing a space is logged whole after the number, neither quoted nor split.
    control.downloadFirmware(u"/tmp/firm 0309.lgo"_s);
    EXPECT_EQ(
        control.calls(),
        (QStringList{u"1 3"_s, u"48 2"_s, u"39 0"_s, u"19 1"_s, u"20 012"_s, u"17 1"_s,
                     u"59 2 100"_s, u"21 0 2 7"_s, u"60 2 3"_s, u"53"_s, u"24 5"_s, u"14 4"_s,
                     u"16"_s, u"38"_s, u"18 012"_s, u"6"_s, u"85"_s, u"31 /tmp/firm 0309.lgo"_s}));
    EXPECT_EQ(control.serialPortNumber(), 3);
    control.clear();
    EXPECT_TRUE(control.calls().isEmpty());
}

TEST(CallLogControl, QueriesGiveWhatWasSetAndAreLogged)
{
    CallLogControl control;
    control.setVersionText(u"ROM 03.01 / FW 00.00"_s);
    control.setOpenResult(false);
    control.setTowerConnected(true);
    control.setTowerWorking(false);
    control.setRcxFound(true);
    control.setBattery(7800);
    control.setUnlockResult(u"Unlock failed"_s);
    EXPECT_EQ(control.versionText(), u"ROM 03.01 / FW 00.00");
    EXPECT_FALSE(control.openCommunication());
    EXPECT_TRUE(control.towerConnected());
    EXPECT_FALSE(control.towerWorking());
    EXPECT_TRUE(control.rcxFound());
    EXPECT_EQ(control.batteryLevel(), 7800);
    // unlockFirmware returns the preset text and logs the phrase it was given.
    EXPECT_EQ(control.unlockFirmware(u"phrase"_s), u"Unlock failed");
    EXPECT_EQ(control.calls(),
              (QStringList{u"5"_s, u"22"_s, u"77"_s, u"79"_s, u"37"_s, u"36"_s, u"73 phrase"_s}));
}

TEST(CallLogControl, EmitsTheEventsOnRequest)
{
    CallLogControl control;
    QSignalSpy done(&control, &RcxControl::downloadDone);
    QSignalSpy error(&control, &RcxControl::errorOccurred);
    QSignalSpy time(&control, &RcxControl::downloadTime);
    control.emitDownloadDone();
    control.emitError(7, u"No reply"_s);
    control.emitDownloadTime(1500);
    ASSERT_EQ(done.size(), 1);
    ASSERT_EQ(error.size(), 1);
    EXPECT_EQ(error.first().at(0).toInt(), 7);
    EXPECT_EQ(error.first().at(1).toString(), u"No reply");
    ASSERT_EQ(time.size(), 1);
    EXPECT_EQ(time.first().at(0).toInt(), 1500);
    // Emitting signals on request does not count as a logged call.
    EXPECT_TRUE(control.calls().isEmpty());
}

} // namespace
