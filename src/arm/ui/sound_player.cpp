/*
 * Plays one brick system sound at a time as 16-bit mono PCM at kSampleRate. The output device and
 * format are chosen on the first play, and the sink and buffer are then reused. A new sound stops
 * the sink, refills the buffer and starts again. Turning the player off stops any sound that is
 * playing.
 */
#include "sound_player.h"

#include "arm/brick_sounds.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

namespace arm
{

namespace
{
// Used both for the format and for generating the PCM, so the two always agree.
constexpr int kSampleRate = 22050;
} // namespace

struct SoundPlayer::Output {
    QAudioFormat format;
    QAudioDevice device;
    std::unique_ptr<QAudioSink> sink;
    QBuffer buffer;
};

SoundPlayer::SoundPlayer(QObject *parent) : QObject(parent) {}

SoundPlayer::~SoundPlayer()
{
    if (m_output && m_output->sink)
        m_output->sink->stop();
}

void SoundPlayer::setEnabled(bool on)
{
    m_enabled = on;
    if (!on && m_output && m_output->sink)
        m_output->sink->stop();
}

bool SoundPlayer::play(int sound)
{
    // A disabled player, or a number outside the system sounds, plays nothing.
    if (!m_enabled || sound < 0 || sound >= kSystemSounds)
        return false;
    if (!m_output) {
        // The device is looked up once, on the first sound, so a window that plays nothing
        // never touches the audio system.
        m_output = std::make_unique<Output>();
        m_output->device = QMediaDevices::defaultAudioOutput();
        m_output->format.setSampleRate(kSampleRate);
        m_output->format.setChannelCount(1);
        m_output->format.setSampleFormat(QAudioFormat::Int16);
    }
    Output &out = *m_output;
    // Without a device or a supported format, every call returns false and plays nothing.
    if (out.device.isNull() || !out.device.isFormatSupported(out.format))
        return false;
    // The sink reads from the buffer, so it is stopped and the buffer closed before the data is
    // replaced.
    if (out.sink)
        out.sink->stop();
    out.buffer.close();
    out.buffer.setData(SystemSoundPcm(sound, kSampleRate));
    out.buffer.open(QIODevice::ReadOnly);
    if (!out.sink)
        out.sink = std::make_unique<QAudioSink>(out.device, out.format);
    out.sink->start(&out.buffer);
    return out.sink->error() == QAudio::NoError;
}

} // namespace arm
