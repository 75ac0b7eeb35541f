// The run view and debugger of the main window: while a program this window downloaded
// runs on the built-in virtual RCX, the shown task's line is marked in the editor, a status
// panel says where the shown task is and the Running Tasks list where every task is. The
// Run menu pauses, continues and steps the virtual brick and sets breakpoints (also by a
// click in the gutter); its Predict Run foretells the run on a private virtual brick.
#pragma once

#include "debugger/run_watch.h"
#include "editor/editor_mark.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

class ProgramEditor;
class QAction;
class QDockWidget;
class QLabel;
class QListWidget;
class QMainWindow;
class QMenu;
class QTimer;
class RcxControl;
class SettingsStore;
struct RunPrediction;

class RunView : public QObject
{
    Q_OBJECT
  public:
    // Shows a text in the main window's status bar.
    using StatusText = std::function<void(const QString &text)>;

    // Joins `window`'s menus, status bar and docks; `program` and `wiring` are the shared state.
    RunView(QMainWindow &window, TaskTable &program, MotorWiring &wiring, RcxControl &control,
            SettingsStore &settings, ProgramEditor &editor, StatusText setStatusText);
    ~RunView() override;

    // A program this window compiled reached the brick.
    void programDownloaded(const TaskTable &program, const MotorWiring &wiring, int slot);
    // Takes the brick's latest report now (the window does so on its own when one comes).
    void takeReport();
    // Recomputes marks, panels and menu states from what is known.
    void refresh();

    void pause();
    void resume();
    void step();
    // Sets or clears a breakpoint on `line` of the shown task. A line without code passes
    // the breakpoint on to the next line with code, or refuses it with a status text.
    void toggleBreakpoint(int line);
    void toggleBreakpointAtCaret();
    void clearBreakpoints();
    // The window stops watching the brick (Close, another port): a paused brick goes on
    // and keeps no breakpoints the window could no longer clear.
    void letGo();
    // Predicts the current program's run off the window's thread; warnings become marks,
    // the Virtual Arm shows it. An edit or a new request cancels one under way.
    void predict();
    bool predicting() const { return m_predictResult != nullptr; }
    // Waits for a prediction under way to end and shows it (for tests).
    void waitForPrediction();

    const RunWatch &watch() const { return m_watch; }
    QLabel *statusPanel() const { return m_status; }
    QListWidget *taskList() const { return m_tasks; }
    QMenu *menu() const { return m_menu; }
    const std::map<int, std::set<int>> &breakpoints() const { return m_breakpoints; }
    // The text of the last prediction's report; empty before one.
    QString predictionReport() const { return m_predictionReport; }

  signals:
    // A prediction's warnings became marks: the caret's line may now have one to show.
    void predictionShown();

  private:
    void buildMenu();
    void buildPanels();
    void sendBreakpoints();
    bool realRcx() const;
    int shownTask() const;
    // The tasks' texts, read again only after the editor's text changed.
    const std::array<QString, RunWatch::kTasks> &textsNow();
    QList<EditorMark> runMarks(int task) const;
    void updateTaskList();
    void updateActions();
    void cancelPrediction();
    void finishPrediction(std::shared_ptr<RunPrediction> result);
    void showPrediction(const RunPrediction &p);
    int codeLineFrom(int line);
    void followLines(int position, int removed, int added);
    // The editor repaints only when an owner's marks really changed.
    void showMarks(const QString &owner, const QList<EditorMark> &marks);

    QMainWindow &m_window;
    TaskTable &m_program;
    MotorWiring &m_wiring;
    StatusText m_setStatusText;
    RcxControl &m_control;
    SettingsStore &m_settings;
    ProgramEditor &m_editor;
    RunWatch m_watch;
    std::map<int, std::set<int>> m_breakpoints; // task -> lines
    QList<std::pair<int, EditorMark>> m_predicted; // task, warning mark
    std::array<QString, RunWatch::kTasks> m_predictedTexts;
    QString m_predictionReport;

    std::thread m_predictThread;
    std::shared_ptr<std::atomic<bool>> m_predictCancel;
    std::shared_ptr<RunPrediction> m_predictResult;

    int m_port = -1;        // the port last seen: another one ends the watch
    int m_trackedTask = -1; // the task whose lines the breakpoints follow
    int m_trackedLines = 0;
    int m_trackedChars = 0;

    QHash<QString, QList<EditorMark>> m_shown;
    std::array<QString, RunWatch::kTasks> m_texts;
    bool m_textsRead = false;
    QTimer *m_textTimer = nullptr; // a pause in typing before the text is compared

    QMenu *m_menu = nullptr;
    QAction *m_pause = nullptr, *m_continue = nullptr, *m_step = nullptr,
            *m_breakpoint = nullptr;
    QLabel *m_status = nullptr;
    QDockWidget *m_dock = nullptr;
    QListWidget *m_tasks = nullptr;

    // From the brick's thread: only the latest report waits, and one queued call at most.
    int m_listener = 0;
    std::mutex m_mutex;
    std::optional<sim::BrickCounters> m_pending;
    std::atomic<bool> m_posted{false};
};
