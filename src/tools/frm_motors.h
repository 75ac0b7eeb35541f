// frmMotors, "Change Motor Settings": which RCX output drives the arm, the base and the claw,
// and which of them is mounted reversed. OK stores the six motor keys and updates the shared
// wiring; what follows OK or Cancel (reference sheet, main window) is the caller's.
#pragma once

#include "language/motor_wiring.h"

#include <QDialog>

#include <array>

class QButtonGroup;
class QCheckBox;
class QKeyEvent;
class SettingsStore;

class FrmMotors : public QDialog
{
    Q_OBJECT
  public:
    FrmMotors(MotorWiring &wiring, SettingsStore &settings, QWidget *parent = nullptr);

  signals:
    void okChosen();
    void cancelChosen();

  protected:
    // Esc answers like Cancel; the close box (reject) stays silent.
    void keyPressEvent(QKeyEvent *event) override;

  private:
    struct MotorGroup {
        QString *motor;
        bool *inverted;
        QButtonGroup *options = nullptr;
        QCheckBox *invertedBox = nullptr;
    };

    void chooseOk();
    void chooseCancel();

    MotorWiring &m_wiring;
    SettingsStore &m_settings;
    std::array<MotorGroup, 3> m_groups; // Arm, Base, Claw: left to right
};
