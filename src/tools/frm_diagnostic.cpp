/*
 * Builds the diagnostics dialog with fixed twips geometry and polls the RCX control through a
 * panel timer every two seconds. The first show defers the brick work to a zero-delay single shot.
 * That step opens communication when the port connection has not, enables the timer and reads
 * once. done stops the timer and closes only what that step opened. refresh asks about the tower,
 * whether it works, the RCX and the battery, each only when the previous answer was yes. After
 * every control call it checks that the dialog still exists and is not closed, and a busy link
 * holds the reading until busyChanged reports the link free.
 */
#include "tools/frm_diagnostic.h"

#include "rcx/rcx_control.h"
#include "tools/panel_timer.h"
#include "widgets/window_metrics.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace
{

constexpr int kRefreshMs = 2000;
// Starting maximum of the battery bar, in the same units the label shows as mV; refresh raises it
// when a higher level is read.
constexpr int kDesignedMaximum = 9000;

// Designed layout, twips.
constexpr int kWidth = 4440;
constexpr int kCaptionLeft = 240, kCaptionWidth = 1920;
constexpr int kValueLeft = 2280, kValueWidth = 1920;
constexpr int kRowHeight = 285;
// Tops of the three Yes/No rows, 360 twips apart.
constexpr int kRowTops[] = {240, 600, 960};
constexpr int kLineTop = 1440;
constexpr int kBatteryTop = 1620;
constexpr int kBarTop = 2010;
// Below the bar, a note on the brick (how to switch it on again, a virtual tower).
constexpr int kNoteTop = 2400, kNoteHeight = 570;
// The button row sits 90 twips below the note, 2400 + 570 + 90 = 3060, so the window is 3060 + 375
// + 240 = 3675 twips high.
constexpr int kButtonTop = kNoteTop + kNoteHeight + 90, kButtonHeight = 375;
constexpr int kHeight = kButtonTop + kButtonHeight + 240;

// The parent owns the label, so a caller may drop the returned pointer.
QLabel *captionLabel(const QString &text, const QString &name, int top, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(TwipsRect(kCaptionLeft, top, kCaptionWidth, kRowHeight));
    return label;
}

QLabel *valueLabel(const QString &name, int top, QWidget *parent)
{
    // Shows "---" until the first refresh writes Yes, No or a level.
    auto *label = new QLabel(QStringLiteral("---"), parent);
    label->setObjectName(name);
    label->setGeometry(TwipsRect(kValueLeft, top, kValueWidth, kRowHeight));
    return label;
}

} // namespace

FrmDiagnostic::FrmDiagnostic(RcxControl &control, std::function<bool()> portInitializeEnabled,
                             QWidget *parent, PanelClock *clock)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_control(control), m_portInitializeEnabled(std::move(portInitializeEnabled))
{
    setObjectName(QStringLiteral("frmDiagnostic"));
    setWindowTitle(tr("RCX Diagnostics"));
    setFixedSize(Twips(kWidth), Twips(kHeight));

    const char *const captions[] = {"Tower connected:", "Tower working:", "RCX found:"};
    const char *const names[] = {"lblTowerConnected", "lblTowerWorking", "lblRCXFound"};
    // Addresses of the member pointers, so the loop can store each new value label in its member.
    QLabel **values[] = {&m_lblTowerConnected, &m_lblTowerWorking, &m_lblRCXFound};
    for (int row = 0; row < 3; ++row) {
        const QString name = QLatin1String(names[row]);
        // The caption's object name is the value's name plus "Caption", e.g.
        // lblTowerConnectedCaption.
        captionLabel(tr(captions[row]), name + QStringLiteral("Caption"), kRowTops[row], this);
        *values[row] = valueLabel(name, kRowTops[row], this);
    }

    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("linSeparator"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // The line leaves the caption margin on both sides: 4440 - 2 * 240 = 3960 twips wide.
    line->setGeometry(TwipsRect(kCaptionLeft, kLineTop, kWidth - 2 * kCaptionLeft, 30));

    m_lblBatteryCaption = captionLabel(tr("Battery level:"),
                                       QStringLiteral("lblBatteryLevelCaption"), kBatteryTop, this);
    m_lblBatteryLevel = valueLabel(QStringLiteral("lblBatteryLevel"), kBatteryTop, this);

    m_pgbBatteryLevel = new QProgressBar(this);
    m_pgbBatteryLevel->setObjectName(QStringLiteral("pgbBatteryLevel"));
    m_pgbBatteryLevel->setAccessibleName(tr("Battery level"));
    m_pgbBatteryLevel->setRange(0, kDesignedMaximum);
    m_pgbBatteryLevel->setValue(0);
    m_pgbBatteryLevel->setTextVisible(false);
    m_pgbBatteryLevel->setGeometry(
        TwipsRect(kCaptionLeft, kBarTop, kWidth - 2 * kCaptionLeft, 300));
    // The battery widgets stay disabled until a refresh finds the RCX; m_cmdTurnRCXOff is still
    // null here, which enableBattery allows for.
    enableBattery(false);

    m_lblNote = new QLabel(this);
    m_lblNote->setObjectName(QStringLiteral("lblNote"));
    m_lblNote->setWordWrap(true);
    m_lblNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_lblNote->setGeometry(
        TwipsRect(kCaptionLeft, kNoteTop, kWidth - 2 * kCaptionLeft, kNoteHeight));
    // m_switchedOff is still false here, so the note is either the virtual-tower text or empty.
    showNote();

    m_cmdTurnRCXOff = new QPushButton(tr("&Turn Off RCX"), this);
    m_cmdTurnRCXOff->setObjectName(QStringLiteral("cmdTurnRCXOff"));
    m_cmdTurnRCXOff->setGeometry(TwipsRect(kCaptionLeft, kButtonTop, 1800, kButtonHeight));
    m_cmdTurnRCXOff->setEnabled(false);
    // With autoDefault off, a focused Turn Off does not take Enter; the default OK does.
    m_cmdTurnRCXOff->setAutoDefault(false);
    connect(m_cmdTurnRCXOff, &QPushButton::clicked, this, &FrmDiagnostic::turnRcxOff);

    auto *cmdOK = new QPushButton(tr("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(TwipsRect(kWidth - kCaptionLeft - 1200, kButtonTop, 1200, kButtonHeight));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    // Uses the given clock when there is one, otherwise the system clock; the deferred step in
    // showEvent enables the timer.
    m_tmrUpdate = (clock ? *clock : SystemPanelClock())
                      .createTimer(kRefreshMs, QStringLiteral("tmrUpdate"), this);
    connect(m_tmrUpdate, &PanelTimer::timeout, this, &FrmDiagnostic::refresh);
    // A refresh held back by a busy link runs as soon as the link comes free, rather than waiting
    // for the next tick.
    connect(&m_control, &RcxControl::busyChanged, this, [this](bool busy) {
        if (!busy && m_held)
            refresh();
    });
}

FrmDiagnostic::~FrmDiagnostic() = default;

void FrmDiagnostic::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show opens communication; hiding and showing the dialog again does nothing
    // more.
    if (m_opened)
        return;
    m_opened = true;
    // Opening reads the brick; the window paints first, then waits for it.
    QTimer::singleShot(0, this, [this] {
        // The dialog was closed before this step ran: nothing was opened, so done has nothing to
        // close.
        if (m_closed)
            return;
        m_pgbBatteryLevel->setValue(0);
        if (m_portInitializeEnabled()) {
            m_control.openCommunication();
            // Records that this dialog owns the open, so done closes only what it opened.
            m_openedCommunication = true;
        }
        // Ticks start only after communication is open, and the immediate refresh fills the window
        // without waiting two seconds.
        m_tmrUpdate->setEnabled(true);
        refresh();
    });
}

void FrmDiagnostic::done(int result)
{
    // done can be reached more than once, through OK, the close box or Esc; m_closed keeps the
    // teardown to a single run.
    if (!m_closed) {
        m_closed = true;
        m_tmrUpdate->setEnabled(false);
        // Undo the opening's open communication, but only when the port connection still
        // has not opened it itself.
        if (m_openedCommunication && m_portInitializeEnabled())
            m_control.closeCommunication();
    }
    QDialog::done(result);
}

void FrmDiagnostic::refresh()
{
    // The control lets events run while it waits for the tower, so a tick or a second call
    // can arrive inside a refresh: it is skipped, never stacked.
    if (m_refreshing || m_closed)
        return;
    // Questions to the brick wait behind a download or a command on the link.
    m_held = m_control.isBusy();
    if (m_held)
        return;
    // Set before the first control call, so a nested tick or call returns at once.
    m_refreshing = true;
    // A control call that lets events run can delete the dialog; the QPointer turns null then, and
    // every later step checks it before touching members.
    const QPointer<FrmDiagnostic> alive(this);
    // Each answer is shown as it comes, so a slow one still leaves the others on screen.
    const bool connected = m_control.towerConnected();
    bool found = false;
    if (alive && !m_closed) {
        showState(m_lblTowerConnected, connected);
        // Short-circuits the chain: towerWorking is asked only when connected, and rcxFound only
        // when working.
        const bool working = connected && m_control.towerWorking();
        if (alive && !m_closed) {
            showState(m_lblTowerWorking, working);
            found = working && m_control.rcxFound();
        }
    }
    if (alive && !m_closed) {
        showState(m_lblRCXFound, found);
        if (found) {
            // Taken as a signed 16-bit value, so a raw 65535 becomes -1 and the bar clamps it to
            // 0.
            const int level = qint16(m_control.batteryLevel());
            if (alive && !m_closed) {
                m_lblBatteryLevel->setText(tr("%1 mV").arg(level));
                // The maximum grows with the best level seen and never shrinks while open.
                if (level > m_pgbBatteryLevel->maximum())
                    m_pgbBatteryLevel->setMaximum(level);
                // E.g. a first reading of 9500 raises the maximum from 9000 to 9500 and fills the
                // bar; a negative level shows as 0.
                m_pgbBatteryLevel->setValue(qBound(0, level, m_pgbBatteryLevel->maximum()));
            }
        }
        if (alive && !m_closed) {
            // The brick answers again: the way to switch it on is no longer news.
            if (found && m_switchedOff) {
                m_switchedOff = false;
                showNote();
            }
            // Also enables Turn Off RCX only while the RCX answers.
            enableBattery(found);
            // The level label keeps its last text but is greyed; only the bar is cleared.
            if (!found)
                m_pgbBatteryLevel->setValue(0);
        }
    }
    // If the dialog was deleted during a call, its members are gone, so the flag is left alone.
    if (alive)
        m_refreshing = false;
}

void FrmDiagnostic::turnRcxOff()
{
    // The display changes at once instead of waiting for a refresh; m_switchedOff keeps the
    // switch-on note up until a refresh finds the RCX again.
    m_control.switchOff();
    enableBattery(false);
    m_pgbBatteryLevel->setValue(0);
    showState(m_lblRCXFound, false);
    m_switchedOff = true;
    showNote();
}

void FrmDiagnostic::showNote()
{
    // Asked on each call for the current serial port, so the note follows a port change.
    const bool isVirtual = m_control.isBuiltInVirtual(m_control.serialPortNumber());
    QString note;
    if (isVirtual)
        note = tr("The tower is virtual: this port leads to the built-in virtual RCX.");
    // The switched-off text replaces the virtual-tower note.
    if (m_switchedOff)
        note = isVirtual ? tr("The virtual RCX is off. Switch it on again with Tools > Switch "
                              "On Virtual RCX.")
                         : tr("The RCX is off. Press its On-Off button to switch it on again.");
    m_lblNote->setText(note);
}

void FrmDiagnostic::showState(QLabel *label, bool yes)
{
    label->setText(yes ? tr("Yes") : tr("No"));
    QFont font = label->font();
    // "No" is shown bold in red, "Yes" in normal weight and black.
    font.setBold(!yes);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, yes ? QColor(0, 0, 0) : QColor(255, 0, 0));
    label->setPalette(palette);
}

void FrmDiagnostic::enableBattery(bool enabled)
{
    m_lblBatteryCaption->setEnabled(enabled);
    m_lblBatteryLevel->setEnabled(enabled);
    m_pgbBatteryLevel->setEnabled(enabled);
    // Null while the constructor makes its first call, because the button is created later.
    if (m_cmdTurnRCXOff)
        m_cmdTurnRCXOff->setEnabled(enabled);
}
