// frmDiagnostic, "RCX Diagnostics": every two seconds whether the tower is connected and
// working, whether the RCX answers and how full its battery is; it can switch the RCX off.
// When the port connection has not opened communication, the panel opens it for its own
// lifetime and closes it again.
#pragma once

#include <QDialog>
#include <functional>

class PanelClock;
class PanelTimer;
class QLabel;
class QProgressBar;
class QPushButton;
class RcxControl;

class FrmDiagnostic : public QDialog
{
    Q_OBJECT
  public:
    // `portInitializeEnabled` tells whether the main window's Initialize command is enabled,
    // i.e. the port connection has not opened communication.
    FrmDiagnostic(RcxControl &control, std::function<bool()> portInitializeEnabled,
                  QWidget *parent = nullptr, PanelClock *clock = nullptr);
    ~FrmDiagnostic() override;

    // One reading of tower, RCX and battery. While the link is busy with another command it
    // waits for the link to come free; a tick that comes while one runs is skipped.
    void refresh();
    // A refresh is running or waiting for the link.
    bool refreshUnderWay() const { return m_refreshing || m_held; }

    void done(int result) override;

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    void turnRcxOff();
    void showState(QLabel *label, bool yes);
    void enableBattery(bool enabled);
    void showNote();

    RcxControl &m_control;
    std::function<bool()> m_portInitializeEnabled;
    bool m_openedCommunication = false;
    bool m_opened = false;
    bool m_closed = false;
    bool m_refreshing = false;
    bool m_held = false;
    bool m_switchedOff = false; // by Turn Off RCX, until the brick answers again
    PanelTimer *m_tmrUpdate = nullptr;
    QLabel *m_lblTowerConnected = nullptr;
    QLabel *m_lblTowerWorking = nullptr;
    QLabel *m_lblRCXFound = nullptr;
    QLabel *m_lblBatteryCaption = nullptr;
    QLabel *m_lblBatteryLevel = nullptr;
    QProgressBar *m_pgbBatteryLevel = nullptr;
    QLabel *m_lblNote = nullptr;
    QPushButton *m_cmdTurnRCXOff = nullptr;
};
