// frmControl, "RCX Direct Control": drives the arm, the base and the claw through the RCX
// control and records what the user does as a program in the main task, each move's duration
// counted in 10 ms units by a 50 ms timer per motor.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <array>

class PanelClock;
class PanelTimer;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class QScrollBar;
class RcxControl;
class ToolHost;
struct MotorWiring;

class FrmControl : public QDialog
{
    Q_OBJECT
  public:
    // Records into the main window's editor through `main`; moves the motors of `wiring`.
    FrmControl(ToolHost &main, MotorWiring &wiring, RcxControl &control,
               PanelClock *clock = nullptr);
    ~FrmControl() override;

    bool Recording() const { return m_recording; }
    // The running (or last) move's duration of group 0 arm, 1 base, 2 claw, in 10 ms units.
    qint32 moveTime(int group) const { return m_groups[size_t(group)].time; }

    // Appends a line to the recorded program; nothing unless recording.
    void RecordLine(const QString &line);
    // Ends the recording with ENDPROG; nothing unless recording.
    void StopRecording();

    // The close box and Esc close the panel as Close does.
    void reject() override;

  protected:
    // A motor button's keys: arrows and Tab only move the focus, Space and Enter press.
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    struct Group {
        QString *motor = nullptr;
        bool *inverted = nullptr;
        qint32 time = 0;         // ArmTime, BaseTime, ClawTime
        bool secondMove = false; // ArmDown, BaseRight, ClawClose
        qint64 startedAt = 0;    // when the running move began on the brick, panel clock ms
        int selected = -1;       // the pressed option button, none as designed
        int move = 0;            // counts the group's changes: a late link notice is dropped
        PanelTimer *timer = nullptr;
        QButtonGroup *options = nullptr;
        QScrollBar *power = nullptr;
        QLabel *powerLabel = nullptr;
    };

    void buildGroup(int index);
    void setKeyOrder();
    // Moves the focus `step` along the Tab chain from `widget`; false if it is not in it.
    bool tabFrom(const QObject *widget, int step);
    bool isOption(const QObject *widget) const;
    // Sets a button of a group without its group acting on it.
    void keepChecked(QAbstractButton *button, bool checked);
    // Moves the focus within the group of option button `button` by `step`; false if none.
    bool moveFocus(const QObject *button, int step);
    void optionSelected(int index, int option);
    void recordMove(int index, int option);
    // The running move's whole 50 ms ticks since it began on the brick, in 10 ms units.
    qint32 elapsedTime(int index) const;
    // Starts timing group `index`'s move once the commands asked for so far reached the brick.
    void timeFromHere(int index);
    // Records each move still running with its time so far; it goes on, counted afresh.
    void recordRunningMoves();
    // Records group `index`'s power line when its motor is connected.
    void recordPower(int index, int power);
    void powerChanged(int index, int value);
    void selectStop(int index);
    void beep();
    void turnOff();
    void record();
    void closePanel();
    void userAction();

    ToolHost &m_main;
    RcxControl &m_control;
    PanelClock &m_clock;
    std::array<Group, 3> m_groups;
    bool m_recording = false;
    bool m_closing = false;
    bool m_keeping = false; // the panel itself keeps one button of a group pressed
    QList<QWidget *> m_tabChain;
    QPushButton *m_cmdRecord = nullptr;
    QPushButton *m_cmdStop = nullptr;
    QLabel *m_lblStatus = nullptr;
};
