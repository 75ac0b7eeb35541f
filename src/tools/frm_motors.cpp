/*
 * Edits how the arm, base and claw are wired. Each group has four radio options that map to the
 * wiring's motor string, plus an Inverted check box. The constructor loads the current wiring into
 * the controls. chooseOk writes the choices back into the referenced MotorWiring, saves it through
 * AppSettings and emits okChosen before accepting. Cancel and Esc emit cancelChosen and reject
 * without writing anything. Each m_groups entry points into the wiring's fields, so the wiring
 * must outlive the dialog.
 */
#include "tools/frm_motors.h"

#include "platform/app_settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace
{

struct GroupDesign {
    const char *caption;
    const char *name; // control names: optArm_0..3, chkArmInv
};

// Same order as m_groups: arm, base, claw.
const GroupDesign kDesigns[] = {
    {"Arm", "Arm"},
    {"Base", "Base"},
    {"Claw", "Claw"},
};

// The index of each caption is also its button's id in the QButtonGroup.
const char *const kOptionCaptions[] = {"None", "Output A", "Output B", "Output C"};

// "X" is option 0, "0".."2" are options 1..3; anything else selects no option (-1).
int optionForMotor(const QString &motor)
{
    if (motor == QLatin1String("X"))
        return 0;
    static const QStringList outputs{"0", "1", "2"};
    const qsizetype output = outputs.indexOf(motor);
    // E.g. "1" is at index 1 of the list, so it gives option 2, Output B.
    return output < 0 ? -1 : static_cast<int>(output) + 1;
}

QString motorForOption(int option)
{
    // The inverse of optionForMotor for ids 0..3: option 3 gives "2".
    return option == 0 ? QStringLiteral("X") : QString::number(option - 1);
}

// Tab enters the group on its checked option (the first when none is checked), so Space on
// the way through never rewires a motor; the arrows move within the group.
void KeepTabStopOnChecked(QButtonGroup *group)
{
    const auto apply = [group] {
        const QList<QAbstractButton *> buttons = group->buttons();
        // An empty group gives a null stop, which matches no button.
        QAbstractButton *stop = group->checkedButton() ? group->checkedButton() : buttons.value(0);
        for (QAbstractButton *button : buttons)
            button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
    };
    apply();
    // Reapplied on every toggle, so the Tab stop follows the checked option.
    QObject::connect(group, &QButtonGroup::buttonToggled, group, apply);
}

} // namespace

FrmMotors::FrmMotors(MotorWiring &wiring, SettingsStore &settings, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_wiring(wiring), m_settings(settings), m_groups{{{&wiring.ArmMotor, &wiring.ArmInv},
                                                        {&wiring.BaseMotor, &wiring.BaseInv},
                                                        {&wiring.ClawMotor, &wiring.ClawInv}}}
{
    setObjectName(QStringLiteral("frmMotors"));
    setWindowTitle(tr("Change Motor Settings"));

    auto *frames = new QHBoxLayout;
    for (size_t g = 0; g < m_groups.size(); ++g) {
        const GroupDesign &design = kDesigns[g];
        MotorGroup &group = m_groups[g];
        auto *frame = new QGroupBox(tr(design.caption), this);
        frame->setObjectName(QStringLiteral("fra%1").arg(QLatin1String(design.name)));
        auto *column = new QVBoxLayout(frame);
        // One button group per motor group, with ids 0..3 equal to the option numbers.
        group.options = new QButtonGroup(this);
        for (int i = 0; i < 4; ++i) {
            auto *option = new QRadioButton(tr(kOptionCaptions[i]), frame);
            option->setObjectName(
                QStringLiteral("opt%1_%2").arg(QLatin1String(design.name)).arg(i));
            group.options->addButton(option, i);
            column->addWidget(option);
        }
        group.invertedBox = new QCheckBox(tr("Inverted"), frame);
        group.invertedBox->setObjectName(
            QStringLiteral("chk%1Inv").arg(QLatin1String(design.name)));
        column->addWidget(group.invertedBox);
        frames->addWidget(frame);

        // Load: an unknown stored output shows no option; OK then keeps it unless the user
        // picks one, so nothing the store held is lost unseen.
        const int option = optionForMotor(*group.motor);
        if (option >= 0)
            group.options->button(option)->setChecked(true);
        group.invertedBox->setChecked(*group.inverted);
        // Called after loading, so the first Tab stop is the loaded option.
        KeepTabStopOnChecked(group.options);
    }

    auto *cmdOK = new QPushButton(tr("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    auto *cmdCancel = new QPushButton(tr("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Enter presses the focused button; OK only when no button has the focus.
    cmdOK->setAutoDefault(true);
    cmdCancel->setAutoDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &FrmMotors::chooseOk);
    connect(cmdCancel, &QPushButton::clicked, this, &FrmMotors::chooseCancel);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(frames);
    layout->addLayout(buttons);
    // Fixes the dialog at its layout's size, in keeping with the fixed-size window hint.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void FrmMotors::keyPressEvent(QKeyEvent *event)
{
    // An unmodified Esc goes through chooseCancel, so it emits cancelChosen just as the Cancel
    // button does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        chooseCancel();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FrmMotors::chooseOk()
{
    for (MotorGroup &group : m_groups) {
        const int option = group.options->checkedId();
        // With no option checked (-1), the stored motor string stays as it was; the inverted flag
        // is always written.
        if (option >= 0)
            *group.motor = motorForOption(option);
        *group.inverted = group.invertedBox->isChecked();
    }
    // Saved after all three groups are written, so the store receives the whole wiring at once.
    AppSettings(m_settings).setMotorWiring(m_wiring);
    emit okChosen();
    accept();
}

void FrmMotors::chooseCancel()
{
    emit cancelChosen();
    // Closes with Rejected; none of the wiring fields were written.
    QDialog::reject();
}
