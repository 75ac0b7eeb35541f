// Plays the brick's system sounds through the desktop's audio output. Without an audio
// device, or when switched off, it stays silent: never an error, never a wait.
#pragma once

#include <QObject>

#include <memory>

namespace arm
{

class SoundPlayer : public QObject
{
    Q_OBJECT
  public:
    explicit SoundPlayer(QObject *parent = nullptr);
    ~SoundPlayer() override;

    void setEnabled(bool on);
    bool enabled() const { return m_enabled; }
    // Starts the sound (a newer sound cuts the one still playing); false when nothing is heard.
    bool play(int sound);

  private:
    struct Output;
    bool m_enabled = true;
    std::unique_ptr<Output> m_output;
};

} // namespace arm
