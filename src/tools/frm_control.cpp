#include "tools/frm_control.h"

#include "language/motor_wiring.h"
#include "rcx/rcx_control.h"
#include "tools/panel_timer.h"
#include "tools/tool_host.h"
#include "widgets/window_metrics.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <limits>

namespace
{

constexpr int kMoveTickMs = 50;
constexpr int kUnitsPerTick = kMoveTickMs / 10;
constexpr int kMaxMoveTime = 32767; // the longest timed move a program line holds
const QString kAllMotors = QStringLiteral("012");

struct GroupDesign {
    const char *caption; // frame caption, and the control names' stem
    const char *word;    // command word
    const char *letters; // move letters of options 0 and 2
    const char *options[3];
    const char *icons[3];
};

const GroupDesign kDesigns[3] = {
    {"Arm", "ARM", "UD", {"Raise", "Stop", "Lower"}, {"arm-raise", "stop", "arm-lower"}},
    {"Base", "BASE", "LR", {"Left", "Stop", "Right"}, {"base-left", "stop", "base-right"}},
    {"Claw", "CLAW", "OC", {"Open", "Stop", "Close"}, {"claw-open", "stop", "claw-close"}},
};

// Designed layout, twips.
constexpr int kMargin = 120;
constexpr int kFrameWidth = 2520, kFrameHeight = 2040, kFrameGap = 120;
constexpr int kOptionTop = 300, kOptionWidth = 720, kOptionHeight = 840, kOptionGap = 60;
constexpr int kIconSize = 360;
constexpr int kPowerLabelTop = 1230, kPowerBarTop = 1560;
constexpr int kInnerWidth = kFrameWidth - 2 * kMargin;
constexpr int kWidth = 2 * kMargin + 3 * kFrameWidth + 2 * kFrameGap;
constexpr int kButtonTop = kMargin + kFrameHeight + 120, kButtonWidth = 1440, kButtonHeight = 375;
constexpr int kStatusTop = kButtonTop + kButtonHeight + 120, kStatusHeight = 285;
constexpr int kHeight = kStatusTop + kStatusHeight + kMargin;

QString moveLine(const GroupDesign &design, int option, qint32 time)
{
    return QStringLiteral("%1;%2;%3")
        .arg(QLatin1String(design.word))
        .arg(QLatin1Char(design.letters[option == 0 ? 0 : 1]))
        .arg(time);
}

} // namespace

FrmControl::FrmControl(ToolHost &main, MotorWiring &wiring, RcxControl &control, PanelClock *clock)
    : QDialog(main.hostWindow(), Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint |
                                     Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                     Qt::WindowCloseButtonHint),
      m_main(main), m_control(control), m_clock(clock ? *clock : SystemPanelClock())
{
    setObjectName(QStringLiteral("frmControl"));
    setWindowTitle(tr("RCX Direct Control"));
    setFixedSize(Twips(kWidth), Twips(kHeight));

    m_groups[0].motor = &wiring.ArmMotor;
    m_groups[0].inverted = &wiring.ArmInv;
    m_groups[1].motor = &wiring.BaseMotor;
    m_groups[1].inverted = &wiring.BaseInv;
    m_groups[2].motor = &wiring.ClawMotor;
    m_groups[2].inverted = &wiring.ClawInv;
    for (int g = 0; g < 3; ++g)
        buildGroup(g);

    auto button = [this](const QString &caption, const char *name, int slot) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(TwipsRect(kMargin + slot * (kButtonWidth + kMargin), kButtonTop,
                                 kButtonWidth, kButtonHeight));
        return b;
    };
    auto *cmdBeep = button(tr("Beep"), "cmdBeep", 0);
    auto *cmdTurnOff = button(tr("Turn Off"), "cmdTurnOff", 1);
    m_cmdRecord = button(tr("Record"), "cmdRecord", 2);
    m_cmdStop = button(tr("Stop Record"), "cmdStop", 2);
    m_cmdStop->hide();
    auto *cmdClose = new QPushButton(tr("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setGeometry(
        TwipsRect(kWidth - kMargin - kButtonWidth, kButtonTop, kButtonWidth, kButtonHeight));
    cmdClose->setDefault(true);
    connect(cmdBeep, &QPushButton::clicked, this, &FrmControl::beep);
    connect(cmdTurnOff, &QPushButton::clicked, this, &FrmControl::turnOff);
    connect(m_cmdRecord, &QPushButton::clicked, this, &FrmControl::record);
    connect(m_cmdStop, &QPushButton::clicked, this, [this] {
        userAction();
        recordRunningMoves();
        StopRecording();
    });
    connect(cmdClose, &QPushButton::clicked, this, &FrmControl::closePanel);
    setKeyOrder();

    // What went wrong on the link shows here too: the panel covers the main status bar.
    m_lblStatus = new QLabel(this);
    m_lblStatus->setObjectName(QStringLiteral("lblStatus"));
    m_lblStatus->setGeometry(TwipsRect(kMargin, kStatusTop, kWidth - 2 * kMargin, kStatusHeight));
    connect(&control, &RcxControl::errorOccurred, this, [this](int number, const QString &text) {
        m_lblStatus->setText(QStringLiteral("Error #%1: %2").arg(number).arg(text) +
                             m_main.linkErrorHint(number));
    });

    // Opening: all off, every group at Stop (nothing is recorded yet), full power.
    m_control.motorsOff(kAllMotors);
    for (int g = 0; g < 3; ++g)
        selectStop(g);
    m_control.setPower(kAllMotors, kSourceConstant, 7);
    m_recording = false;
}

FrmControl::~FrmControl() = default;

void FrmControl::buildGroup(int index)
{
    const GroupDesign &design = kDesigns[index];
    Group &group = m_groups[size_t(index)];
    const QString stem = QLatin1String(design.caption);

    auto *frame = new QGroupBox(tr(design.caption), this);
    frame->setObjectName(QStringLiteral("fra") + stem);
    frame->setGeometry(
        TwipsRect(kMargin + index * (kFrameWidth + kFrameGap), kMargin, kFrameWidth, kFrameHeight));

    // Option buttons drawn as push buttons with pictures: the selected one stays pressed.
    group.options = new QButtonGroup(this);
    group.options->setExclusive(false);
    for (int i = 0; i < 3; ++i) {
        auto *option = new QToolButton(frame);
        option->setObjectName(QStringLiteral("opt%1_%2").arg(stem).arg(i));
        option->setText(tr(design.options[i]));
        option->setIcon(
            QIcon(QStringLiteral(":/tools/%1.svg").arg(QLatin1String(design.icons[i]))));
        option->setIconSize(QSize(Twips(kIconSize), Twips(kIconSize)));
        option->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        option->setCheckable(true);
        option->setFocusPolicy(Qt::StrongFocus);
        option->installEventFilter(this);
        option->setGeometry(TwipsRect(kMargin + i * (kOptionWidth + kOptionGap), kOptionTop,
                                      kOptionWidth, kOptionHeight));
        group.options->addButton(option, i);
    }
    // Only a change of selection acts; a click on the pressed button does nothing. The group
    // keeps one button pressed itself: Qt's exclusive groups let Tab stop at the pressed
    // button only.
    connect(group.options, &QButtonGroup::idToggled, this, [this, index](int id, bool checked) {
        if (m_keeping)
            return;
        Group &g = m_groups[size_t(index)];
        if (!checked) {
            // A click on the pressed button would release it: it stays pressed.
            if (id == g.selected)
                keepChecked(g.options->button(id), true);
            return;
        }
        if (id == g.selected)
            return;
        g.selected = id;
        for (QAbstractButton *other : g.options->buttons())
            if (other != g.options->button(id))
                keepChecked(other, false);
        userAction();
        optionSelected(index, id);
    });

    group.powerLabel = new QLabel(tr("Power: 7"), frame);
    group.powerLabel->setObjectName(QStringLiteral("lbl%1Power").arg(stem));
    group.powerLabel->setGeometry(TwipsRect(kMargin, kPowerLabelTop, kInnerWidth, 285));
    group.power = new QScrollBar(Qt::Horizontal, frame);
    group.power->setObjectName(QStringLiteral("hsc%1Power").arg(stem));
    group.power->setAccessibleName(tr("%1 power").arg(tr(design.caption)));
    group.power->setRange(0, 7);
    group.power->setPageStep(3);
    group.power->setSingleStep(1);
    group.power->setValue(7);
    // A change counts when the thumb is let go, not at every step of a drag.
    group.power->setTracking(false);
    group.power->setGeometry(TwipsRect(kMargin, kPowerBarTop, kInnerWidth, 255));
    group.power->setFocusPolicy(Qt::StrongFocus);
    // Left and Down lower the power, Right and Up raise it (a scroll bar's keys run the
    // other way).
    group.power->setInvertedControls(false);
    connect(group.power, &QScrollBar::valueChanged, this, [this, index](int value) {
        userAction();
        powerChanged(index, value);
    });

    group.timer = m_clock.createTimer(kMoveTickMs, QStringLiteral("tmr%1").arg(stem), this);
    // The counter follows the clock, not the number of ticks: a late or lost tick loses no time.
    connect(group.timer, &PanelTimer::timeout, this,
            [this, index] { m_groups[size_t(index)].time = elapsedTime(index); });

    // A motor wired to no output cannot move: its group stays greyed, so nothing it would
    // record can make the program fail its check.
    if (*group.motor == QLatin1String("X")) {
        frame->setEnabled(false);
        frame->setToolTip(tr("Not connected (Tools > Change Motor Settings)"));
    }
}

void FrmControl::setKeyOrder()
{
    // Tab walks each group left to right, its power bar, then the buttons below: every
    // button stops the walk, not only the selected one of each group.
    QList<QWidget *> chain;
    for (const Group &group : m_groups) {
        for (QAbstractButton *option : group.options->buttons())
            chain << option;
        chain << group.power;
    }
    for (const char *name : {"cmdBeep", "cmdTurnOff", "cmdRecord", "cmdStop", "cmdClose"})
        chain << findChild<QWidget *>(QLatin1String(name));
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
    // Tab follows this list itself: Qt's chain skips buttons of a group.
    m_tabChain = chain;
    for (QWidget *widget : chain)
        widget->installEventFilter(this);
}

bool FrmControl::tabFrom(const QObject *widget, int step)
{
    const qsizetype at = m_tabChain.indexOf(widget);
    if (at < 0)
        return false;
    const qsizetype count = m_tabChain.size();
    for (qsizetype i = 1; i < count; ++i) {
        QWidget *next = m_tabChain[(at + step * i + count * i) % count];
        if (next->isVisible() && next->isEnabled()) {
            next->setFocus(step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

bool FrmControl::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
        return tabFrom(watched, key == Qt::Key_Tab ? 1 : -1);
    if (!isOption(watched))
        return QDialog::eventFilter(watched, event);
    // The buttons' own arrow keys would press each button they land on: a motor would start.
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        moveFocus(watched, -1);
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        moveFocus(watched, 1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter presses the motor button under the focus, not the panel's Close.
        static_cast<QAbstractButton *>(watched)->click();
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
}

void FrmControl::keepChecked(QAbstractButton *button, bool checked)
{
    m_keeping = true;
    button->setChecked(checked);
    m_keeping = false;
}

bool FrmControl::isOption(const QObject *widget) const
{
    return std::any_of(m_groups.begin(), m_groups.end(), [widget](const Group &group) {
        return group.options->buttons().contains(widget);
    });
}

bool FrmControl::moveFocus(const QObject *button, int step)
{
    for (const Group &group : m_groups) {
        const QList<QAbstractButton *> options = group.options->buttons();
        const qsizetype at = options.indexOf(button);
        if (at < 0)
            continue;
        // No wrap: Stop sits between the two moves, one arrow from either.
        const qsizetype to = at + step;
        if (to < 0 || to >= options.size())
            return false;
        options[to]->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

void FrmControl::optionSelected(int index, int option)
{
    Group &group = m_groups[size_t(index)];
    const QString &motor = *group.motor;
    if (group.timer->isEnabled())
        group.time = elapsedTime(index);
    if (option == 1) {
        recordMove(index, group.secondMove ? 2 : 0);
        group.time = 0;
        group.move++;
        group.timer->setEnabled(false);
        m_control.motorsOff(motor);
        return;
    }
    // Leaving the opposite move: it ran until now.
    const int previous = option == 0 ? 2 : 0;
    if (group.time > 0)
        recordMove(index, previous);
    // A running motor turns when the direction arrives; a stopped one starts with motors on.
    const bool turning = group.timer->isEnabled();
    group.time = 0;
    group.timer->setEnabled(true);
    group.secondMove = option == 2;
    if (turning)
        timeFromHere(index);
    const bool forward = (option == 0) != *group.inverted;
    if (forward)
        m_control.setForward(motor);
    else
        m_control.setReverse(motor);
    if (!turning)
        timeFromHere(index);
    m_control.motorsOn(motor);
}

qint32 FrmControl::elapsedTime(int index) const
{
    const qint64 ms = std::max<qint64>(0, m_clock.nowMs() - m_groups[size_t(index)].startedAt);
    return qint32(
        std::min<qint64>(ms / kMoveTickMs * kUnitsPerTick, std::numeric_limits<qint32>::max()));
}

void FrmControl::timeFromHere(int index)
{
    Group &group = m_groups[size_t(index)];
    // Until the link says the commands before went out, the move counts from the click.
    group.startedAt = m_clock.nowMs();
    const int move = ++group.move;
    const QPointer<FrmControl> self(this);
    m_control.whenReached([self, index, move] {
        if (!self)
            return;
        Group &g = self->m_groups[size_t(index)];
        if (g.move == move)
            g.startedAt = self->m_clock.nowMs();
    });
}

void FrmControl::recordRunningMoves()
{
    for (int g = 0; g < 3; ++g) {
        Group &group = m_groups[size_t(g)];
        if (!group.timer->isEnabled())
            continue;
        group.time = elapsedTime(g);
        recordMove(g, group.secondMove ? 2 : 0);
        group.startedAt += qint64(group.time) * 10;
        group.time = 0;
    }
}

void FrmControl::recordPower(int index, int power)
{
    if (*m_groups[size_t(index)].motor != QLatin1String("X"))
        RecordLine(QStringLiteral("%1;P;%2").arg(QLatin1String(kDesigns[index].word)).arg(power));
}

void FrmControl::recordMove(int index, int option)
{
    if (!m_recording)
        return;
    const GroupDesign &design = kDesigns[index];
    qint32 time = m_groups[size_t(index)].time;
    // A move longer than one line holds goes into several lines back to back.
    while (time > kMaxMoveTime) {
        RecordLine(moveLine(design, option, kMaxMoveTime));
        time -= kMaxMoveTime;
    }
    RecordLine(moveLine(design, option, time));
    // A timed move of 0 leaves its motor running in the program; the user stopped it.
    if (time == 0)
        RecordLine(QStringLiteral("%1;S").arg(QLatin1String(design.word)));
}

void FrmControl::powerChanged(int index, int value)
{
    const Group &group = m_groups[size_t(index)];
    group.powerLabel->setText(tr("Power: %1").arg(value));
    m_control.setPower(*group.motor, kSourceConstant, value);
    recordPower(index, value);
}

void FrmControl::selectStop(int index)
{
    // Selecting from code acts only when the selection changes, as a click does.
    m_groups[size_t(index)].options->button(1)->setChecked(true);
}

void FrmControl::RecordLine(const QString &line)
{
    if (!m_recording)
        return;
    m_main.appendRecordedText(line + QStringLiteral("\r\n"));
}

void FrmControl::StopRecording()
{
    if (!m_recording)
        return;
    setCursor(Qt::WaitCursor);
    m_recording = false;
    m_main.appendRecordedText(QStringLiteral("ENDPROG\r\n"));
    // A move still running goes on, and its timer with it: the callers recorded it up to here.
    m_cmdStop->hide();
    m_cmdRecord->show();
    unsetCursor();
}

void FrmControl::beep()
{
    userAction();
    m_control.playSound(0);
    RecordLine(QStringLiteral("BEEP"));
}

void FrmControl::turnOff()
{
    userAction();
    // The brick's motors stop as it switches off: running moves end before the OFF line.
    recordRunningMoves();
    m_control.switchOff();
    RecordLine(QStringLiteral("OFF"));
    StopRecording();
}

void FrmControl::record()
{
    userAction();
    if (!m_main.mayReplaceProgram())
        return;
    setCursor(Qt::WaitCursor);
    m_main.startRecordedProgram(QStringLiteral("STARTPROG\r\n"));
    m_cmdRecord->hide();
    m_cmdStop->show();
    m_recording = true;
    // A replay runs at the powers the recording states, whatever the brick had before: a move
    // still running was made at the bars' powers, then every motor goes to full power.
    const bool moving = std::any_of(m_groups.begin(), m_groups.end(),
                                    [](const Group &group) { return group.timer->isEnabled(); });
    std::array<int, 3> before{};
    for (int g = 0; g < 3; ++g) {
        before[size_t(g)] = m_groups[size_t(g)].power->value();
        if (moving)
            recordPower(g, before[size_t(g)]);
    }
    m_control.motorsOff(kAllMotors);
    // A move still running ends here and is recorded after those powers.
    for (int g = 0; g < 3; ++g)
        selectStop(g);
    m_control.setPower(kAllMotors, kSourceConstant, 7);
    for (int g = 0; g < 3; ++g) {
        Group &group = m_groups[size_t(g)];
        const QSignalBlocker quiet(group.power);
        group.power->setValue(7);
        group.powerLabel->setText(tr("Power: 7"));
        if (!moving || before[size_t(g)] != 7)
            recordPower(g, 7);
    }
    unsetCursor();
}

void FrmControl::closePanel()
{
    if (m_closing)
        return;
    m_closing = true;
    recordRunningMoves();
    m_control.motorsOff(kAllMotors);
    StopRecording();
    QDialog::done(QDialog::Accepted);
}

void FrmControl::reject()
{
    closePanel();
}

void FrmControl::userAction()
{
    // A new command: the last error no longer speaks for the link.
    m_lblStatus->clear();
}
