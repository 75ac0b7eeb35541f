#include "document/frm_tasks.h"

#include "widgets/window_metrics.h"
#include "widgets/window_placement.h"

#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

QString TaskPanelText(const TaskTable &program, int slot)
{
    return QStringLiteral("Current Task: %1. %2").arg(slot - 1).arg(program.Tasks(slot).Name);
}

namespace
{

QString listItemText(int slot, const QString &name)
{
    return QStringLiteral("%1. %2").arg(slot - 1).arg(name);
}

QString addedTaskName(int slot)
{
    return QStringLiteral("New Task %1").arg(slot);
}

// The room left and right of each column's items, so no name touches the frame or the
// column beside it.
constexpr int kItemMargin = 3;

// Every item as wide as its column less the margins, drawn inside them: the selection
// covers the whole row and no name touches the frame or the next column.
class ColumnItemDelegate : public QStyledItemDelegate
{
  public:
    ColumnItemDelegate(int width, QObject *parent) : QStyledItemDelegate(parent), m_width(width) {}
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {m_width, QStyledItemDelegate::sizeHint(option, index).height()};
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        QStyleOptionViewItem inside(option);
        inside.rect.translate(kItemMargin, 0);
        QStyledItemDelegate::paint(painter, inside, index);
    }

  private:
    int m_width;
};

} // namespace

FrmTasks::FrmTasks(TaskTable &program, TaskManagerHooks hooks, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_program(program), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("frmTasks"));
    setWindowTitle(tr("Task Manager"));
    setFixedSize(Twips(4092), Twips(2892));

    auto *label1 = new QLabel(tr("Current Task:"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    label1->setGeometry(TwipsRect(0, 0, 1080, 252));
    m_lblCurrentTask = new QLabel(this);
    m_lblCurrentTask->setObjectName(QStringLiteral("lblCurrentTask"));
    // The designed place, or just after the caption when our font makes it wider.
    QRect nameRect = TwipsRect(1080, 0, 3012, 252);
    nameRect.setLeft(qMax(nameRect.left(), label1->sizeHint().width() + 4));
    label1->resize(nameRect.left(), label1->height());
    m_lblCurrentTask->setGeometry(nameRect);
    auto *label2 = new QLabel(tr("&Task List:"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setGeometry(TwipsRect(0, 360, 4092, 252));

    m_lstTasks = new QListWidget(this);
    m_lstTasks->setObjectName(QStringLiteral("lstTasks"));
    m_lstTasks->setAccessibleName(tr("Task list"));
    // Three columns: items run top to bottom and wrap into the next column. Each column
    // holds the longest name Add Task gives, should this font need more than the design.
    QRect listRect = TwipsRect(0, 600, 4092, 1392);
    const int column = m_lstTasks->fontMetrics().horizontalAdvance(
                           listItemText(kSlotCount, addedTaskName(kSlotCount))) +
                       2 * m_lstTasks->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
    listRect.setWidth(std::max(listRect.width(), 3 * column + 2 * m_lstTasks->frameWidth()));
    m_lstTasks->setGeometry(listRect);
    m_lstTasks->setFlow(QListView::TopToBottom);
    m_lstTasks->setWrapping(true);
    m_lstTasks->setUniformItemSizes(true);
    const int inner = m_lstTasks->width() - 2 * m_lstTasks->frameWidth();
    const QSize cell(inner / 3, m_lstTasks->fontMetrics().height() + 4);
    m_lstTasks->setGridSize(cell);
    m_lstTasks->setItemDelegate(new ColumnItemDelegate(cell.width() - 2 * kItemMargin, m_lstTasks));
    label2->setBuddy(m_lstTasks);

    const struct {
        QPushButton *&button;
        const char *name;
        const char *caption;
        int left, top;
        void (FrmTasks::*run)();
    } buttons[] = {
        {m_cmdGoToTask, "cmdGoToTask", "&Go To Task", 0, 2040, &FrmTasks::goToTask},
        {m_cmdDeleteTask, "cmdDeleteTask", "&Delete Task", 1440, 2040, &FrmTasks::deleteTask},
        {m_cmdAddTask, "cmdAddTask", "&Add Task", 2880, 2040, &FrmTasks::addTask},
        {m_cmdRenameTask, "cmdRenameTask", "&Rename Task", 0, 2520, &FrmTasks::renameTask},
        {m_cmdUndo, "cmdUndo", "&Undo", 1440, 2520, &FrmTasks::undo},
        {m_cmdClose, "cmdClose", "&Close", 2880, 2520, &FrmTasks::reject},
    };
    for (const auto &b : buttons) {
        b.button = new QPushButton(tr(b.caption), this);
        b.button->setObjectName(QString::fromLatin1(b.name));
        b.button->setGeometry(TwipsRect(b.left, b.top, 1212, 372));
        // Enter presses the focused button; Go To Task only when no button has the focus.
        b.button->setAutoDefault(true);
        connect(b.button, &QPushButton::clicked, this, b.run);
    }
    m_cmdGoToTask->setDefault(true);
    m_cmdGoToTask->setEnabled(false);
    m_cmdDeleteTask->setEnabled(false);
    m_cmdRenameTask->setEnabled(false);
    m_cmdUndo->setEnabled(false);
    m_cmdUndo->setToolTip(tr("Takes back the last change made here (Ctrl+Z)"));
    auto *undoKey = new QShortcut(QKeySequence::Undo, this);
    connect(undoKey, &QShortcut::activated, this, [this] {
        if (m_cmdUndo->isEnabled())
            undo();
    });

    connect(m_lstTasks, &QListWidget::itemSelectionChanged, this, &FrmTasks::applySelectionRule);
    connect(m_lstTasks, &QListWidget::itemDoubleClicked, this, &FrmTasks::goToTask);

    // Load.
    m_lblCurrentTask->setText(m_program.Tasks(m_program.CurrentTask).Name);
    fillList();
    if (m_program.CurrentTask - 1 < m_lstTasks->count())
        m_lstTasks->setCurrentRow(m_program.CurrentTask - 1);
    if (FirstEmptySlot(m_program) == 0)
        m_cmdAddTask->setEnabled(false);
    if (m_program.Tasks(2).Name.isEmpty())
        m_cmdDeleteTask->setEnabled(false);

    HoldEveryControl(this);
    // Centred in the screen's available area; a window larger than it keeps its title bar
    // there.
    move(CentreOn(AvailableArea(this), size().grownBy(ExpectedFrame(this))));
}

void FrmTasks::fillList()
{
    m_lstTasks->clear();
    for (int slot = 1; slot <= kSlotCount; ++slot)
        if (!m_program.Tasks(slot).Name.isEmpty())
            m_lstTasks->addItem(listItemText(slot, m_program.Tasks(slot).Name));
}

void FrmTasks::applySelectionRule()
{
    const int row = m_lstTasks->selectedItems().isEmpty() ? -1 : m_lstTasks->currentRow();
    const bool selected = row >= 0;
    m_cmdGoToTask->setEnabled(selected);
    m_cmdRenameTask->setEnabled(selected && row != 0);
    m_cmdDeleteTask->setEnabled(selected && row != 0 && !m_program.Tasks(2).Name.isEmpty());
}

void FrmTasks::goToTask()
{
    const int row = m_lstTasks->currentRow();
    if (row < 0 || m_lstTasks->selectedItems().isEmpty())
        return;
    if (m_hooks.showTask)
        m_hooks.showTask(row + 1);
    accept();
}

void FrmTasks::addTask()
{
    const int slot = FirstEmptySlot(m_program);
    if (slot == 0)
        return;
    const TaskTableState before = StateOf(m_program);
    m_program.Tasks(slot).Name = addedTaskName(slot);
    m_program.Tasks(slot).Text.clear();
    changed(before);
    m_lstTasks->addItem(listItemText(slot, m_program.Tasks(slot).Name));
    m_lstTasks->setCurrentRow(m_lstTasks->count() - 1);
    m_cmdGoToTask->setEnabled(true);
    m_cmdRenameTask->setEnabled(true);
    m_cmdDeleteTask->setEnabled(true);
    if (FirstEmptySlot(m_program) == 0)
        m_cmdAddTask->setEnabled(false);
}

void FrmTasks::renameTask()
{
    const int row = m_lstTasks->currentRow();
    if (row <= 0)
        return;
    const int slot = row + 1;
    const QString current = m_program.Tasks(slot).Name;
    QInputDialog input(this);
    input.setWindowTitle(tr("Rename Task"));
    input.setLabelText(tr("Enter new name for task %1:").arg(current));
    input.setTextValue(current);
    if (input.exec() != QDialog::Accepted || input.textValue().isEmpty())
        return;
    if (input.textValue() == current)
        return;
    const TaskTableState before = StateOf(m_program);
    m_program.Tasks(slot).Name = input.textValue();
    changed(before);
    m_lstTasks->item(row)->setText(listItemText(slot, input.textValue()));
}

void FrmTasks::deleteTask()
{
    const int d = m_lstTasks->currentRow();
    if (d <= 0 || m_program.Tasks(2).Name.isEmpty())
        return;
    const TaskTableState before = StateOf(m_program);
    if (!DeleteTask(m_program, d))
        return;
    // The slots have moved; the editor must keep showing Tasks(CurrentTask) so that its next
    // change lands in the right slot. A later task is followed to its new slot, a deleted
    // current task gives way to the main task.
    const int deletedSlot = d + 1;
    int &current = m_program.CurrentTask;
    current = current == deletedSlot ? 1 : current > deletedSlot ? current - 1 : current;
    changed(before);
    m_lblCurrentTask->setText(m_program.Tasks(current).Name);
    refresh(d);
}

void FrmTasks::undo()
{
    if (m_steps == 0 || !m_hooks.undo)
        return;
    m_hooks.undo();
    m_cmdUndo->setEnabled(--m_steps > 0);
    m_lblCurrentTask->setText(m_program.Tasks(m_program.CurrentTask).Name);
    refresh(m_lstTasks->currentRow());
}

void FrmTasks::changed(const TaskTableState &before)
{
    m_program.ProgramSaved = false;
    if (!m_hooks.tableChanged)
        return;
    m_hooks.tableChanged(before);
    if (m_hooks.undo) {
        ++m_steps;
        m_cmdUndo->setEnabled(true);
    }
}

// Fills the list afresh and selects the item at `row`, or the last one when there are fewer.
void FrmTasks::refresh(int row)
{
    fillList();
    m_lstTasks->setCurrentRow(qMax(0, qMin(row, m_lstTasks->count() - 1)));
    if (m_program.Tasks(2).Name.isEmpty() || m_lstTasks->currentRow() == 0) {
        m_cmdRenameTask->setEnabled(false);
        m_cmdDeleteTask->setEnabled(false);
    }
    m_cmdAddTask->setEnabled(FirstEmptySlot(m_program) != 0);
}
