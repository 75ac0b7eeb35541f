// The main window: menus, toolbar, program editor, error console and the two status bars.
// Every user command enters here; other modules drive its displays through the public
// operations below.
#pragma once

#include "tools/tool_host.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct AboutEnvironment;
struct TaskTableState;
class CommonDialog;
class DocumentCommands;
class EditCommands;
class ElidedLabel;
class FrmRef;
class LiveCheck;
struct LiveError;
class PortCommands;
class ProgramEditor;
class QAction;
class QDialog;
class QLabel;
class QListWidget;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class RcxControl;
class SettingsStore;
struct AppState;

inline const QString kUnnamedTitle = QStringLiteral("XIMORA2 (Quenlith 2)");

class FrmMain : public QMainWindow, public ToolHost
{
    Q_OBJECT
  public:
    FrmMain(AppState &state, RcxControl &control, SettingsStore &settings,
            QWidget *parent = nullptr);
    ~FrmMain() override;

    // The three user-interface states of the port connection.
    void SetupNoRCX();
    void SetupNoFirm();
    void SetupRCX();

    // Makes `slot` the current task and shows it in the editor and the task panel.
    void ShowTask(int slot);
    // Uncovers the error console and lists the messages of a checker error list.
    void ShowErrorList(const QString &errorList);
    // Empties the error list to "No errors" (the program it described is gone or now clean);
    // the console stays as it is.
    void clearErrorList();
    // Puts the reference text for the current motor wiring into the reference sheet.
    void BuildReferenceText();

    void setStatusText(const QString &text);
    // Shows whether the link is the built-in virtual RCX, and offers its On button.
    void updateLinkKind();
    QString statusText() const;
    QString taskPanelText() const;
    void setTaskPanel(const QString &text);

    // Menu items by their names (arrays as mnuPortSelectNums_0 .. _4), toolbar buttons'
    // actions by their keys.
    QAction *action(const QString &objectName) const;
    QToolButton *toolButton(const QString &key) const;

    CommonDialog &commonDialog();
    void createCommonDialog();
    QTimer *downloadTimer() const;
    PortCommands &portCommands() const;
    DocumentCommands &documentCommands() const;
    EditCommands &editCommands() const;
    FrmRef *referenceSheet() const;

    // Sets ProgramSaved and shows it in the title (a leading "*" while there are unsaved
    // changes); from a save on, only a new change of the editor's text counts.
    void setProgramSaved(bool saved);
    // The title's "*" after a change of ProgramSaved made elsewhere.
    void showSavedState();

    // Editor access in program text (CR LF line ends) and its character offsets.
    void loadEditor(const QString &text);
    QString editorText() const;
    // Adds program text at the end of the editor, as typing there would, and shows the end.
    void appendToEditor(const QString &text);
    void upperCaseEditor();
    int caretOffset() const;
    void setCaretOffset(int offset);
    void setEditorFullHeight();
    // Runs `step` once the window is up: shown, on the screen and painted (at once when it
    // already is). Steps run in the order given.
    void runWhenShown(std::function<void()> step);

    // Hourglass on the main window; calls nest.
    void beginBusy();
    void endBusy();

    void setNextTaskEnabled(bool enabled);
    // Disables the commands that must not start now: link commands while the link is busy,
    // and every command that opens a window or changes the program while one of ours waits.
    // Each command keeps its own enabled state underneath (port states, Next Task).
    void applyCommandHolds();
    // A command's own enabled state, whether or not a hold covers it now.
    bool commandEnabled(QAction *command) const;
    void applyNextTaskAvailability();
    void setErrorConsoleShown(bool shown);

    // Runs a toolbar button's command by its key; failures inside it end it silently.
    void toolbarClick(const QString &key);
    // Runs a menu item's command, as choosing the item does.
    void runMenuCommand(const QString &name);

    // The direct control and diagnostics windows come from their own modules.
    using WindowFactory = std::function<std::unique_ptr<QDialog>(QWidget *owner)>;
    void setToolWindow(const QString &menuItem, WindowFactory factory);

    // The status bar's text for the caret's line: its error, else its prediction warning.
    void updateLineErrorPanel();

    // What the tool panels ask of this window.
    QWidget *hostWindow() override;
    bool mayReplaceProgram() override;
    void startRecordedProgram(const QString &mainText) override;
    void appendRecordedText(const QString &text) override;
    QString linkErrorHint(int number) const override;

  signals:
    // The main window has closed: every window closes and the program ends.
    void programEnded();
    // New or Open replaced the whole program.
    void programReplaced();

  protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void buildMenus();
    void buildToolbar();
    void buildEditorArea();
    void buildStatusBars();
    // Where the designed size does not fit the screen, the editor area gives up height (the
    // editor and the error list scroll) and the window narrows to the screen.
    void fitToScreen();
    void layoutEditorArea();
    // Stores the window's size and place for the next start.
    void rememberPlace();
    int editorHeight(bool consoleShown) const;
    void runShownSteps();
    void registerCommands();
    void applyPortState(int column);
    void setCommandEnabled(QAction *command, bool enabled);
    bool commandHeld(const QString &name) const;
    // Asks `question` about the transfer under way; true: stop it and close.
    bool confirmStopTransfer(const QString &question);
    void editorChanged();
    void replaceEditorText(const QString &editorText);
    // Makes a change of the task table (already made) one step of the editor's undo history,
    // so that Ctrl+Z takes it back: the editor shows `editorRaw` (a raw editor text), or else
    // Tasks(CurrentTask), as an edit of the same step.
    void recordTableStep(const TaskTableState &before,
                         const std::optional<QString> &editorRaw = std::nullopt);
    void applyTableState(const TaskTableState &state);
    void showTableState(int shownBefore);
    void updateCaretPanels();
    // The editor's live check: its marks, the caret line's error and the other tasks' count.
    void bindEditor();
    void applyLiveErrors();
    QList<LiveError> shownLiveErrors() const;
    void setEditorAids(bool on);
    void updateKeyPanels();
    void errorItemSelected();
    void debugProgram();
    void toggleErrorConsole();
    void showReferenceSheet();
    void placeReferenceSheet();
    void openModal(QDialog &window);
    void openToolWindow(const QString &menuItem);
    void changeMotorSettings();
    void showAbout();
    void openTaskManager();
    void nextTask();

    AppState &m_state;
    RcxControl &m_control;
    SettingsStore &m_settings;
    std::unique_ptr<CommonDialog> m_commonDialog;
    std::unique_ptr<AboutEnvironment> m_aboutEnvironment;
    std::unique_ptr<PortCommands> m_port;
    std::unique_ptr<DocumentCommands> m_documents;
    EditCommands *m_edit = nullptr; // a child of the window
    QHash<QString, std::function<void()>> m_commands;
    QHash<QString, WindowFactory> m_toolWindows;
    QHash<QAction *, bool> m_ownEnabled; // each command's state beneath the holds
    QToolBar *m_toolbar = nullptr;
    ProgramEditor *m_editor = nullptr;
    QWidget *m_area = nullptr; // the editor and the error list
    int m_areaHeight = 0;
    QSize m_designedSize;
    std::vector<std::function<void()>> m_whenShown;
    bool m_up = false; // shown and painted: steps run at once
    bool m_stepsRunning = false;
    QListWidget *m_errors = nullptr;
    QStatusBar *m_textInfo = nullptr;
    QLabel *m_panels[7] = {};
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_linkPanel = nullptr;
    ElidedLabel *m_statusLabel = nullptr;
    ElidedLabel *m_lineError = nullptr; // the live check's error on the caret line
    QLabel *m_otherErrors = nullptr;    // the live check's count of errors in other tasks
    LiveCheck *m_liveCheck = nullptr;
    QTimer *m_downloadTimer = nullptr;
    FrmRef *m_reference = nullptr;
    int m_busyDepth = 0;
    bool m_placed = false;
};
