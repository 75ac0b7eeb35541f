#include "arm_view.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace arm
{

namespace
{

// Drawing sizes in pixels at 96 dpi; scaled with the widget.
constexpr double kArmLength = 110, kJawLength = 26, kColumnHeight = 70;
const QColor kBeam(0xf2, 0xc1, 0x1d), kFrame(0x55, 0x55, 0x55), kTurntable(0xb0, 0xb0, 0xb0);

double Radians(double degrees)
{
    return degrees * M_PI / 180.0;
}

// Two jaws at `tip` pointing along `direction` (radians, screen), `opening` degrees apart.
void DrawClaw(QPainter &p, QPointF tip, double direction, double opening)
{
    p.setPen(QPen(kFrame, 4, Qt::SolidLine, Qt::RoundCap));
    for (const int side : {-1, 1}) {
        const double a = direction + side * Radians(opening / 2);
        p.drawLine(tip, tip + QPointF(std::cos(a), -std::sin(a)) * kJawLength);
    }
}

} // namespace

QString AngleText(double degrees)
{
    return QString::number(degrees, 'f', 1) + QChar(0x00b0);
}

ArmView::ArmView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picArm"));
    setMinimumSize(420, 220);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ArmView::setPose(const Pose &pose)
{
    if (pose.base == m_pose.base && pose.arm == m_pose.arm && pose.claw == m_pose.claw)
        return;
    m_pose = pose;
    update();
}

void ArmView::paintEvent(QPaintEvent *)
{
    m_drawn = m_pose;
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    p.setRenderHint(QPainter::Antialiasing);
    const double textHeight = fontMetrics().height() * 1.6;
    const double captionHeight = fontMetrics().height() + 4;
    // The top view holds the arm and claw stretched out any way round, below its caption.
    const double topRoom = height() - textHeight - captionHeight;
    const double scale = std::min({width() / 560.0, (height() - textHeight) / 230.0,
                                   topRoom / (2 * (kArmLength + kJawLength) + 8)});
    const double half = width() / 2.0;

    // Side view: the arm in its own plane, raised by the arm angle.
    p.save();
    p.translate(half / 2 - 40 * scale, height() - textHeight - 20 * scale);
    p.scale(scale, scale);
    p.setPen(QPen(kFrame, 2));
    p.drawLine(QPointF(-90, 0), QPointF(190, 0));
    p.setBrush(kTurntable);
    p.drawRect(QRectF(-40, -18, 80, 18));
    p.setBrush(kFrame);
    p.drawRect(QRectF(-8, -18 - kColumnHeight, 16, kColumnHeight));
    const QPointF shoulder(0, -18 - kColumnHeight);
    const double up = Radians(m_pose.arm);
    const QPointF tip = shoulder + QPointF(std::cos(up), -std::sin(up)) * kArmLength;
    p.setPen(QPen(kBeam, 12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(shoulder, tip);
    DrawClaw(p, tip, up, m_pose.claw);
    p.setPen(Qt::NoPen);
    p.setBrush(kFrame);
    p.drawEllipse(shoulder, 7, 7);
    p.restore();

    // Top view: the turntable turned by the base angle, the arm foreshortened as it rises.
    p.save();
    p.translate(half + half / 2, captionHeight + topRoom / 2);
    p.scale(scale, scale);
    p.setPen(QPen(kFrame, 2));
    p.setBrush(kTurntable);
    p.drawEllipse(QPointF(0, 0), 42, 42);
    const double turn = Radians(m_pose.base + 90); // 0 points up the screen; left turns left
    const QPointF reach = QPointF(std::cos(turn), -std::sin(turn)) * kArmLength * std::cos(up);
    p.setPen(QPen(kBeam, 12, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, 0), reach);
    DrawClaw(p, reach, turn, m_pose.claw);
    p.setPen(Qt::NoPen);
    p.setBrush(kFrame);
    p.drawEllipse(QPointF(0, 0), 7, 7);
    p.restore();

    p.setPen(palette().text().color());
    p.drawText(QRectF(0, 4, half, captionHeight), Qt::AlignHCenter, tr("Side"));
    p.drawText(QRectF(half, 4, half, captionHeight), Qt::AlignHCenter, tr("Top"));
    const double folded = std::remainder(m_pose.base, 360.0);
    p.drawText(QRectF(0, height() - textHeight, width(), textHeight), Qt::AlignCenter,
               tr("Base %1     Arm %2     Claw %3 open")
                   .arg(AngleText(folded == -180 ? 180 : folded), AngleText(m_pose.arm),
                        AngleText(m_pose.claw)));
}

} // namespace arm
