// frmTasks, the Task Manager dialog: lists the program's named tasks and adds, renames,
// deletes and goes to them, working straight on the task table. The main window's effects
// (showing a task, reloading the editor, the task panel) come in as hooks.
#pragma once

#include "document/task_table.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

struct TaskManagerHooks {
    // ShowTask of the main window: CurrentTask, editor, task panel.
    std::function<void(int slot)> showTask;
    // The table changed (a task added, renamed or deleted; CurrentTask may have moved): the
    // editor shows Tasks(CurrentTask) again, the task panel follows a move, and the change
    // from `before` becomes one step of the undo history.
    std::function<void(const TaskTableState &before)> tableChanged;
    // Takes back the last step of the undo history.
    std::function<void()> undo;
};

// "Current Task: 2. Lift" for slot 3 named Lift.
QString TaskPanelText(const TaskTable &program, int slot);

class FrmTasks : public QDialog
{
    Q_OBJECT
  public:
    FrmTasks(TaskTable &program, TaskManagerHooks hooks, QWidget *parent = nullptr);

  private:
    void fillList();
    void applySelectionRule();
    void goToTask();
    void addTask();
    void renameTask();
    void deleteTask();
    void undo();
    void changed(const TaskTableState &before);
    void refresh(int row);

    TaskTable &m_program;
    TaskManagerHooks m_hooks;
    QLabel *m_lblCurrentTask;
    QListWidget *m_lstTasks;
    QPushButton *m_cmdGoToTask;
    QPushButton *m_cmdDeleteTask;
    QPushButton *m_cmdAddTask;
    QPushButton *m_cmdRenameTask;
    QPushButton *m_cmdClose;
    QPushButton *m_cmdUndo;
    int m_steps = 0; // changes made here that Undo can take back
};
