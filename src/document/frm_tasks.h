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
    // Put a text into the editor (its change notification follows).
    std::function<void(const QString &)> loadEditor;
    // Replace the task panel's text.
    std::function<void(const QString &)> setTaskPanel;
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
    void keepEditorOnItsTask(int currentBefore, int deletedSlot);

    TaskTable &m_program;
    TaskManagerHooks m_hooks;
    QLabel *m_lblCurrentTask;
    QListWidget *m_lstTasks;
    QPushButton *m_cmdGoToTask;
    QPushButton *m_cmdDeleteTask;
    QPushButton *m_cmdAddTask;
    QPushButton *m_cmdRenameTask;
    QPushButton *m_cmdClose;
};
