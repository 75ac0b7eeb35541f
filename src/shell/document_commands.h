// The File menu's New, Open, Save and Save As, the save-changes question asked before
// unsaved changes would be lost, and the reset to a fresh one-task program.
#pragma once

#include <QString>
#include <optional>

class FrmMain;
class SettingsStore;
struct AppState;

class DocumentCommands
{
  public:
    DocumentCommands(FrmMain &window, AppState &state, SettingsStore &settings);

    void newProgram();
    void open();
    // What Open does with the chosen file: a file that cannot be opened is reported and the
    // program stays as it was. Also the start-up's `ximora2 FILE.obx`.
    void openFile(const QString &path);
    void save();
    void saveAs();

    // Asks "Save Changes" (Yes/No/Cancel). True: the caller goes on. Yes saves first, and
    // goes on only when the file was written: a save the user cancels, or one that could not
    // write, stops the caller as Cancel does.
    bool PromptSaveChanges();

    // Replaces the program with one main task holding `mainText`.
    void ResetProgram(const QString &mainText, bool programSaved,
                      std::optional<int> caretOffset = std::nullopt);

  private:
    enum class SaveOutcome { Saved, Cancelled, Failed };
    SaveOutcome saveProgram();
    SaveOutcome saveProgramAs();
    // Writes the program to `path`, or reports why not. Where the folder is not writable the
    // report offers Save As, and `saveElsewhere` tells whether the user chose it.
    bool writeTo(const QString &path, bool &saveElsewhere);

    FrmMain &m_window;
    AppState &m_state;
    SettingsStore &m_settings;
};
