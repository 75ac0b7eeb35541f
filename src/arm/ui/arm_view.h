// The arm drawn from a pose: a side view (arm raised, claw opening) and a top view (base
// turned), with the three angles as numbers.
#pragma once

#include "arm/arm_model.h"

#include <QWidget>

namespace arm
{

class ArmView : public QWidget
{
    Q_OBJECT
  public:
    explicit ArmView(QWidget *parent = nullptr);

    void setPose(const Pose &pose);
    Pose pose() const { return m_pose; }
    // The pose the last paint drew.
    Pose drawnPose() const { return m_drawn; }
    QSize sizeHint() const override { return {560, 270}; }

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    Pose m_pose;
    Pose m_drawn;
};

// "-12.5°", the base's angle folded into (-180, 180].
QString AngleText(double degrees);

} // namespace arm
