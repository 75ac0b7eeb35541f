// The "Virtual Arm" window: the arm drawn live from the built-in virtual RCX (programs and
// the direct control panel alike), or from a trace file that may still grow, with the
// motor timeline below it and the brick's sounds. The brick runs on its own thread; each
// frame only takes what arrived and asks the model for the pose.
#pragma once

#include "arm/arm_model.h"
#include "arm/run_sources.h"

#include <QElapsedTimer>
#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QPushButton;
class QScrollBar;
class QTimer;
class SettingsStore;

namespace arm
{

class ArmView;
class SoundPlayer;
class TimelineView;

class FrmArm : public QWidget
{
    Q_OBJECT
  public:
    explicit FrmArm(SettingsStore &settings, QWidget *parent = nullptr);
    ~FrmArm() override;

    // Follows the virtual bricks of this program (the default).
    void followBuiltIn();
    // Reads `path` and follows it as it grows; on failure keeps the current view and
    // returns false with `error` set.
    bool followTrace(const QString &path, QString *error);
    // Shows a predicted run's trace until the built-in virtual RCX drives something (the
    // next run, Direct Control): then the window follows the live brick again.
    bool showPrediction(const QString &path, QString *error);
    // Back to the live brick now, if a prediction is shown.
    void leavePrediction();
    bool showingPrediction() const { return m_prediction; }
    bool exportSvg(const QString &path, QString *error) const;
    bool exportPng(const QString &path, QString *error) const;
    // Stops following the clock and shows the run at `ms`; resume() goes back to live.
    void pauseAt(double ms);
    void resume();
    bool paused() const { return m_paused; }

    const BrickRun &run() const { return m_run; }
    ArmView *armView() const { return m_armView; }
    TimelineView *timelineView() const { return m_timeline; }
    SoundPlayer *soundPlayer() const { return m_sound; }
    QString sourceText() const;

  protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

  private:
    void buildMenus();
    void openTraceDialog();
    void exportDialog(bool png);
    void frame();
    void pollSource();
    void restart();
    void playNewSounds();
    double nowMs() const;
    void updateScrollBar();
    void readWiring();

    SettingsStore &m_settings;
    BrickRun m_run;
    ArmModel m_model;
    MotorWiring m_wiring;
    std::unique_ptr<LiveFeed> m_live;
    std::unique_ptr<TraceFollower> m_follower;
    bool m_prediction = false;
    BrickRun m_liveRun; // what the live brick did while a prediction is shown
    qint64 m_liveSeen = 0;
    ArmView *m_armView;
    TimelineView *m_timeline;
    QScrollBar *m_scroll;
    QPushButton *m_liveButton;
    QLabel *m_source;
    QAction *m_soundAction = nullptr;
    SoundPlayer *m_sound;
    QTimer *m_frameTimer;
    QElapsedTimer m_sincePoll;
    // Where a followed file's clock stood when it last grew, and when that was.
    double m_anchorMs = 0;
    QElapsedTimer m_sinceAnchor;
    bool m_anchored = false;
    size_t m_soundsHeard = 0;
    bool m_paused = false;
    unsigned m_frames = 0;
    double m_cursor = 0;
};

// Shows the one Virtual Arm window of `owner`, making it on first use.
FrmArm *ShowVirtualArm(QWidget *owner, SettingsStore &settings);

} // namespace arm
