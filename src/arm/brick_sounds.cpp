#include "arm/brick_sounds.h"

#include <QtEndian>

#include <array>

namespace arm
{

namespace
{

// The brick's piezo speaker plays square waves; keep them soft.
constexpr double kAmplitude = 0.18 * 32767;

const std::array<std::vector<Tone>, kSystemSounds> kTones = {{
    {{1760, 40}},
    {{1047, 110}, {0, 60}, {1047, 110}},
    {{1568, 70}, {1319, 70}, {1047, 70}, {784, 70}, {523, 120}},
    {{523, 70}, {784, 70}, {1047, 70}, {1319, 70}, {1568, 120}},
    {{110, 600}},
    {{523, 35}, {659, 35}, {784, 35}, {1047, 35}, {1319, 35}, {1568, 60}},
}};

} // namespace

const std::vector<Tone> &SystemSoundTones(int sound)
{
    static const std::vector<Tone> none;
    return sound >= 0 && sound < kSystemSounds ? kTones[size_t(sound)] : none;
}

QByteArray SystemSoundPcm(int sound, int sampleRate)
{
    QByteArray pcm;
    for (const Tone &tone : SystemSoundTones(sound)) {
        const int samples = tone.ms * sampleRate / 1000;
        const qsizetype at = pcm.size();
        pcm.resize(at + 2 * samples);
        char *out = pcm.data() + at;
        for (int i = 0; i < samples; ++i) {
            // Square wave; a few samples of fade at both ends keep the edges from clicking.
            const bool high = tone.hertz > 0 && (2LL * i * tone.hertz / sampleRate) % 2 == 0;
            const int edge = std::min({i, samples - 1 - i, 64});
            const double level = tone.hertz > 0 ? (high ? kAmplitude : -kAmplitude) * edge / 64 : 0;
            qToLittleEndian<qint16>(qint16(level), out + 2 * i);
        }
    }
    return pcm;
}

} // namespace arm
