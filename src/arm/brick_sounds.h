// The RCX's six system sounds as tone sequences, and as sound samples for the desktop's
// audio output: 16-bit signed mono PCM.
#pragma once

#include <QByteArray>

#include <vector>

namespace arm
{

constexpr int kSystemSounds = 6;

struct Tone {
    int hertz; // 0 = a pause
    int ms;
};

// 0 key click, 1 beep beep, 2 sweep down, 3 sweep up, 4 error buzz, 5 fast sweep up.
const std::vector<Tone> &SystemSoundTones(int sound);
// The sound's samples; empty for a number that is not a system sound.
QByteArray SystemSoundPcm(int sound, int sampleRate);

} // namespace arm
