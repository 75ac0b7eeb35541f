/*
 * Joins a source of motor changes to the arm drawing, the timeline and the sounds. A frame timer,
 * running while the window is shown, calls frame(). frame() polls the live feed or the trace
 * follower into m_run, feeds anything new to the model, plays the newest sound, and sets the pose
 * for the current clock unless the window is paused. While a prediction is shown, the live brick's
 * run is kept aside in m_liveRun, and a change in its count of changes plus sounds switches the
 * window back to live. Every replacement of m_run is followed by restart(), so the model, the
 * sound count and the clock anchor all match the new run.
 */
#include "frm_arm.h"

#include "arm/arm_settings.h"
#include "arm/timeline.h"
#include "arm_view.h"
#include "platform/app_settings.h"
#include "platform/whole_file.h"
#include "sound_player.h"
#include "timeline_view.h"

#include <QAction>
#include <QBuffer>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace arm
{

namespace
{
// How often a followed file is looked at.
constexpr int kPollMs = 100;

// A name without an extension gets the one of the filter in use as the name is taken, so
// the dialog's question whether to replace a file asks about the file that will be written.
class ExportDialog : public QFileDialog
{
  public:
    using QFileDialog::QFileDialog;
    // Set by exportDialog before the dialog runs; accept() calls it with the filter chosen at that
    // moment.
    std::function<QString(const QString &filter)> suffixOf;

    void accept() override
    {
        // Qt adds the default suffix only to a name without one, so a typed ".svg" is kept even
        // under the PNG filter.
        setDefaultSuffix(suffixOf(selectedNameFilter()));
        QFileDialog::accept();
    }
};
// An export is what its name's extension says (.png or .svg, any case), otherwise what the
// chosen filter says.
bool ExportAsPng(const QString &path, bool pngChosen)
{
    // For "run.PNG" the suffix is "PNG", which gives PNG whatever filter was chosen. For "run.txt"
    // neither extension matches, so the filter decides.
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(QLatin1String("png"), Qt::CaseInsensitive) == 0)
        return true;
    if (suffix.compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0)
        return false;
    return pngChosen;
}
} // namespace

FrmArm::FrmArm(SettingsStore &settings, QWidget *parent)
    : QWidget(parent, Qt::Window), m_settings(settings),
      m_model(AppSettings(settings).motorWiring()), m_wiring(AppSettings(settings).motorWiring()),
      m_armView(new ArmView(this)), m_timeline(new TimelineView(m_run, this)),
      m_scroll(new QScrollBar(Qt::Horizontal, this)),
      m_liveButton(new QPushButton(tr("&Live"), this)), m_source(new QLabel(this)),
      m_sound(new SoundPlayer(this)), m_frameTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("frmArm"));
    setWindowTitle(tr("Virtual Arm"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_scroll->setObjectName(QStringLiteral("hscTimeline"));
    m_scroll->setAccessibleName(tr("Timeline position"));
    m_armView->setAccessibleName(tr("Arm"));
    m_timeline->setAccessibleName(tr("Motor timeline"));
    m_liveButton->setObjectName(QStringLiteral("cmdLive"));
    m_liveButton->setToolTip(tr("Follow the run again"));
    m_source->setObjectName(QStringLiteral("lblSource"));
    // Gives the timeline the same wiring that the model was built from, so the row labels match
    // the poses.
    m_timeline->setWiring(m_wiring);

    auto *layout = new QVBoxLayout(this);
    buildMenus();
    layout->addWidget(m_source);
    layout->addWidget(m_armView, 3);
    layout->addWidget(m_timeline, 2);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_scroll, 1);
    bottom->addWidget(m_liveButton);
    layout->addLayout(bottom);

    // A click on the timeline freezes the arm and the timeline at the clicked time.
    connect(m_timeline, &TimelineView::clickedAt, this, &FrmArm::pauseAt);
    connect(m_timeline, &TimelineView::scrollBy, this, [this](double ms) {
        // The window is paused at the live clock first, so the wheel scrolls from where the view
        // stood; the scroll bar's valueChanged handler then redraws the timeline.
        if (!m_paused)
            pauseAt(nowMs());
        m_scroll->setValue(m_scroll->value() + int(ms));
    });
    // Any user action on the scroll bar pauses first, with the cursor at the current time, before
    // the value change arrives.
    connect(m_scroll, &QScrollBar::actionTriggered, this, [this] {
        if (!m_paused)
            pauseAt(m_cursor = nowMs());
    });
    // Only a paused window lets the scroll bar choose the visible window. While live, frame()
    // moves the bar under a signal blocker.
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) {
        if (m_paused)
            m_timeline->showUntil(value + m_timeline->spanMs(), m_cursor);
    });
    connect(m_liveButton, &QPushButton::clicked, this, &FrmArm::resume);
    // Enabled by pauseAt, disabled again by resume.
    m_liveButton->setEnabled(false);

    m_sound->setEnabled(ArmSoundOn(settings));
    // Frames are meant to come once per screen refresh, so the timer's jitter is kept low.
    m_frameTimer->setTimerType(Qt::PreciseTimer);
    connect(m_frameTimer, &QTimer::timeout, this, &FrmArm::frame);
    // followBuiltIn ends in restart(), which runs a first frame before the window is shown.
    followBuiltIn();
}

FrmArm::~FrmArm() = default;

void FrmArm::buildMenus()
{
    auto *bar = new QMenuBar(this);
    // Needs the layout made in the constructor before this call.
    layout()->setMenuBar(bar);
    QMenu *file = bar->addMenu(tr("&File"));
    // Qt drops the triggered(bool) argument for slots that take none; the sound toggle's slot uses
    // it as the checked state.
    const auto add = [this](QMenu *menu, const char *name, const QString &text,
                            const QKeySequence &key, auto slot) {
        QAction *action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(file, "mnuArmOpenTrace", tr("&Open Trace..."), QKeySequence::Open,
        [this] { openTraceDialog(); });
    add(file, "mnuArmBuiltIn", tr("Follow the &Built-in Virtual RCX"), QKeySequence(),
        [this] { followBuiltIn(); });
    file->addSeparator();
    add(file, "mnuArmExportSvg", tr("Export Timeline as &SVG..."), QKeySequence(),
        [this] { exportDialog(false); });
    add(file, "mnuArmExportPng", tr("Export Timeline as &PNG..."), QKeySequence(),
        [this] { exportDialog(true); });
    file->addSeparator();
    add(file, "mnuArmClose", tr("&Close"), QKeySequence::Close, [this] { close(); });
    QMenu *options = bar->addMenu(tr("&Options"));
    // Each toggle takes effect at once and is saved for later windows.
    m_soundAction = add(options, "mnuArmSound", tr("&Sound"), QKeySequence(), [this](bool on) {
        m_sound->setEnabled(on);
        SetArmSoundOn(m_settings, on);
    });
    m_soundAction->setCheckable(true);
    m_soundAction->setChecked(ArmSoundOn(m_settings));
}

QString FrmArm::sourceText() const
{
    return m_source->text();
}

void FrmArm::followBuiltIn()
{
    // Leaves any prediction and drops a trace follower; m_run is emptied before restart() so the
    // model starts from the rest pose.
    m_prediction = false;
    m_liveRun = BrickRun{};
    m_follower.reset();
    m_live = std::make_unique<LiveFeed>();
    m_run = BrickRun{};
    restart();
    m_source->setText(tr("Watching the built-in virtual RCX"));
}

bool FrmArm::followTrace(const QString &path, QString *error)
{
    // The trace is opened into locals, so a failure returns before the current source or run is
    // touched.
    auto follower = std::make_unique<TraceFollower>();
    BrickRun run;
    if (!follower->open(path, run, error))
        return false;
    m_live.reset();
    m_prediction = false;
    m_liveRun = BrickRun{};
    m_follower = std::move(follower);
    m_run = std::move(run);
    restart();
    m_source->setText(tr("Following %1").arg(QFileInfo(path).absoluteFilePath()));
    return true;
}

bool FrmArm::showPrediction(const QString &path, QString *error)
{
    auto follower = std::make_unique<TraceFollower>();
    BrickRun run;
    if (!follower->open(path, run, error))
        return false;
    // With no live feed (a trace was followed), a fresh feed and an empty live run are made. When
    // live and not yet predicting, the current run is the live one and is moved aside. When
    // already predicting, the saved live run is kept.
    if (!m_live) {
        m_live = std::make_unique<LiveFeed>();
        m_liveRun = BrickRun{};
    } else if (!m_prediction) {
        m_liveRun = std::move(m_run);
    }
    m_live->take(m_liveRun);
    // The baseline count: pollSource leaves the prediction as soon as the live run's changes plus
    // sounds differ from it.
    m_liveSeen = m_liveRun.changeCount() + qint64(m_liveRun.sounds.size());
    m_prediction = true;
    m_follower = std::move(follower);
    m_run = std::move(run);
    restart();
    m_source->setText(tr("Predicted run (the live brick is shown again when it drives something)"));
    return true;
}

void FrmArm::leavePrediction()
{
    if (!m_prediction)
        return;
    m_prediction = false;
    m_follower.reset();
    // The live run collected during the prediction becomes the shown run again.
    m_run = std::move(m_liveRun);
    m_liveRun = BrickRun{};
    restart();
    m_source->setText(tr("Watching the built-in virtual RCX"));
}

// A new run (or a new source): the model starts from the rest pose, old sounds stay quiet.
void FrmArm::restart()
{
    m_model.clear();
    // The model is rebuilt from the whole run, not just the newest part.
    m_model.update(m_run);
    // Sounds already in the run count as heard, so opening a run plays none of them.
    m_soundsHeard = m_run.sounds.size();
    // Until a followed file grows, nowMs() stands at the run's end.
    m_anchored = false;
    m_sincePoll.start();
    resume();
    updateScrollBar();
}

void FrmArm::pauseAt(double ms)
{
    m_paused = true;
    // Negative times are clamped to 0. If the cursor lies outside the shown window, the window is
    // centred on it. For example, with span 6000, end 20000 and cursor 3000, end becomes 6000 and
    // the window is 3000..6000+.
    m_cursor = std::max(0.0, ms);
    m_liveButton->setEnabled(true);
    const double span = m_timeline->spanMs();
    double end = m_timeline->endMs();
    if (m_cursor > end || m_cursor < end - span)
        end = m_cursor + span / 2;
    m_scroll->setValue(int(end - span));
    // The bar clamps values into its range, so its value, not end - span, sets the window the
    // timeline shows.
    m_timeline->showUntil(m_scroll->value() + span, m_cursor);
    m_armView->setPose(m_model.poseAt(m_cursor));
}

void FrmArm::resume()
{
    m_paused = false;
    m_liveButton->setEnabled(false);
    frame();
}

double FrmArm::nowMs() const
{
    // The live feed keeps its own clock. A grown trace runs on from its anchor: anchor 5000 with
    // 250 ms elapsed gives 5250. A trace that has not grown stays at its end.
    if (m_live && !m_prediction)
        return m_live->nowMs();
    return m_anchored ? m_anchorMs + double(m_sinceAnchor.nsecsElapsed()) / 1e6
                      : double(m_run.endMs);
}

void FrmArm::pollSource()
{
    // Checked first, so the live brick's activity ends the prediction before the predicted run is
    // polled.
    if (m_prediction) {
        m_live->take(m_liveRun);
        if (m_liveRun.changeCount() + qint64(m_liveRun.sounds.size()) != m_liveSeen) {
            leavePrediction();
            return;
        }
    }
    // Changes plus sounds, compared below to skip work when nothing arrived.
    const qint64 before = m_run.changeCount() + qint64(m_run.sounds.size());
    if (m_live && !m_prediction) {
        m_live->take(m_run);
    } else if (m_follower && m_sincePoll.elapsed() >= kPollMs) {
        m_sincePoll.start();
        QString error;
        switch (m_follower->poll(m_run, &error)) {
        case TraceFollower::Result::Unchanged:
            return;
        case TraceFollower::Result::Restarted:
            // The file started over: restart() rebuilds the model and the sound count from the
            // refilled run.
            restart();
            break;
        case TraceFollower::Result::Failed:
            // The error replaces the source text and polling stops; the run read so far stays
            // shown.
            m_source->setText(error);
            m_follower.reset();
            return;
        case TraceFollower::Result::Grew:
            break;
        }
        // The clock is anchored to the run's end as it grew, so nowMs() runs on from there.
        m_anchorMs = double(m_run.endMs);
        m_sinceAnchor.start();
        m_anchored = true;
    }
    if (m_run.changeCount() + qint64(m_run.sounds.size()) == before)
        return;
    m_model.update(m_run);
    playNewSounds();
    updateScrollBar();
}

void FrmArm::playNewSounds()
{
    // If several sounds arrived in one poll, only the latest is played.
    if (m_run.sounds.size() > m_soundsHeard)
        m_sound->play(m_run.sounds.back().sound); // a newer sound cuts an older one off
    m_soundsHeard = m_run.sounds.size();
}

void FrmArm::updateScrollBar()
{
    // With span 6000 and end 20000 the range is 0..14000, the page is 6000 and a single step is
    // 600.
    const double span = m_timeline->spanMs();
    const double end = std::max(nowMs(), double(m_run.endMs));
    // Blocked so that clamping the value to the new range does not redraw a paused timeline.
    const QSignalBlocker block(m_scroll);
    m_scroll->setRange(0, int(std::max(0.0, end - span)));
    m_scroll->setPageStep(int(span));
    m_scroll->setSingleStep(int(span / 10));
}

void FrmArm::frame()
{
    // Polled even while paused, so new data keeps arriving and is shown on resume.
    pollSource();
    if (m_paused)
        return;
    const double now = nowMs();
    m_armView->setPose(m_model.poseAt(now));
    m_timeline->setNowMs(now);
    // The arm moves at the screen's rate; the timeline scrolls at half of it, which looks the
    // same at 100 pixels a second and halves the cost of the window.
    if (++m_frames % 2 != 0)
        return;
    const double span = m_timeline->spanMs();
    // Before a full span has passed the window starts at 0: at now 2000 with span 6000 it shows
    // 0..6000.
    const double end = std::max(now, span);
    // A cursor of -1 draws no cursor line.
    m_timeline->showUntil(end, -1);
    if (m_frames % 16 != 0) // the scroll bar's thumb barely moves; a few times a second do
        return;
    const QSignalBlocker block(m_scroll);
    // The range is set only when data arrives, so it is widened here as the clock runs on without
    // new data.
    if (m_scroll->maximum() < int(end - span))
        m_scroll->setMaximum(int(end - span));
    m_scroll->setValue(int(end - span));
}

void FrmArm::readWiring()
{
    const MotorWiring wiring = AppSettings(m_settings).motorWiring();
    // All six fields must match for the model to be kept.
    if (wiring.ArmMotor == m_wiring.ArmMotor && wiring.BaseMotor == m_wiring.BaseMotor &&
        wiring.ClawMotor == m_wiring.ClawMotor && wiring.ArmInv == m_wiring.ArmInv &&
        wiring.BaseInv == m_wiring.BaseInv && wiring.ClawInv == m_wiring.ClawInv)
        return;
    m_wiring = wiring;
    // A new model for the new wiring, then fed the whole run so the current pose follows the new
    // mapping.
    m_model = ArmModel(wiring);
    m_model.update(m_run);
    m_timeline->setWiring(wiring);
}

void FrmArm::changeEvent(QEvent *event)
{
    // The motor settings may have changed while another window was in front.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        readWiring();
    QWidget::changeEvent(event);
}

void FrmArm::showEvent(QShowEvent *event)
{
    const QScreen *s = screen();
    // A missing screen or a refresh rate of 1 or less counts as 60 Hz. 60 Hz gives 17 ms and 144
    // Hz gives 7 ms; the interval is never below 1 ms.
    const double hz = s && s->refreshRate() > 1 ? s->refreshRate() : 60.0;
    m_frameTimer->start(std::max(1, int(std::lround(1000.0 / hz))));
    QWidget::showEvent(event);
}

void FrmArm::hideEvent(QHideEvent *event)
{
    // No polling or drawing while hidden; showEvent starts the timer again.
    m_frameTimer->stop();
    QWidget::hideEvent(event);
}

void FrmArm::openTraceDialog()
{
    AppSettings settings(m_settings);
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Open Trace"), settings.startFolder(FileKind::Trace),
        tr("Virtual RCX traces (*.trace);;All files (*)"), nullptr,
        QFileDialog::DontUseNativeDialog);
    if (path.isEmpty())
        return;
    // The folder is remembered only when a file was chosen.
    settings.rememberFolder(FileKind::Trace, path);
    QString error;
    if (!followTrace(path, &error))
        QMessageBox::warning(this, QStringLiteral("Ximora2"), error);
}

void FrmArm::exportDialog(bool png)
{
    const QString pngFilter = tr("PNG images (*.png)");
    const QString svgFilter = tr("SVG drawings (*.svg)");
    ExportDialog dialog(this, png ? tr("Export Timeline as PNG") : tr("Export Timeline as SVG"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({pngFilter, svgFilter});
    dialog.selectNameFilter(png ? pngFilter : svgFilter);
    // The filter text is captured by value because the dialog calls this after the locals it was
    // built from are compared again.
    dialog.suffixOf = [pngFilter](const QString &filter) {
        return filter == pngFilter ? QStringLiteral("png") : QStringLiteral("svg");
    };
    AppSettings settings(m_settings);
    dialog.setDirectory(settings.startFolder(FileKind::Timeline));
    // A cancelled dialog exports nothing and leaves the remembered folder as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    settings.rememberFolder(FileKind::Timeline, path);
    QString error;
    // The name's extension wins over the chosen filter, as ExportAsPng decides.
    if (!(ExportAsPng(path, dialog.selectedNameFilter() == pngFilter) ? exportPng(path, &error)
                                                                       : exportSvg(path, &error)))
        QMessageBox::warning(this, QStringLiteral("Ximora2"), error);
}

namespace
{

bool SaveBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    // error may be null; the reason is then dropped.
    QString reason;
    if (WriteWholeFile(path, bytes, &reason))
        return true;
    if (error)
        *error = QObject::tr("Cannot write %1: %2").arg(path, reason);
    return false;
}

} // namespace

bool FrmArm::exportSvg(const QString &path, QString *error) const
{
    return SaveBytes(path, TimelineSvg(m_run, m_wiring), error);
}

bool FrmArm::exportPng(const QString &path, QString *error) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The image is encoded in memory and written in one go through SaveBytes, so a failed write is
    // reported with its reason.
    buffer.open(QIODevice::WriteOnly);
    TimelineImage(m_run, m_wiring).save(&buffer, "PNG");
    return SaveBytes(path, bytes, error);
}

FrmArm *ShowVirtualArm(QWidget *owner, SettingsStore &settings)
{
    // Only a direct child named frmArm is reused. WA_DeleteOnClose deletes a closed window, so the
    // next call makes a new one.
    auto *window = owner->findChild<FrmArm *>(QStringLiteral("frmArm"), Qt::FindDirectChildrenOnly);
    if (!window)
        window = new FrmArm(settings, owner);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace arm
