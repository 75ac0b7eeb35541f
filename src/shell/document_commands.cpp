#include "shell/document_commands.h"

#include "dialogs/common_dialog.h"
#include "document/frm_tasks.h"
#include "document/program_file.h"
#include "platform/app_settings.h"
#include "shell/app_state.h"
#include "shell/frm_main.h"
#include "shell/port_commands.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace
{
const QString kProgramTitle = QStringLiteral("Ximora2");
const FilterArray kFilterNames{
    1, {QStringLiteral("Robotic Arm Programs (*.OBX)"), QStringLiteral("All Files (*.*)")}};
const FilterArray kFilterTypes{1, {QStringLiteral("*.OBX"), QStringLiteral("*.*")}};
const QString kDefaultExt = QStringLiteral(".obx");

QString NamedTitle(const QString &fileName)
{
    return QStringLiteral("XIMORA2 - ") + fileName;
}

// The dialog's answer, or empty when no file was chosen.
QString ChosenFile(const CommonDialog &dialog)
{
    const QString path = dialog.OSRPathFile();
    return path == QLatin1String("Error") ? QString() : path;
}

// Holds the hourglass for the length of one command, however it ends.
class Busy
{
  public:
    explicit Busy(FrmMain &window) : m_window(window) { m_window.beginBusy(); }
    ~Busy() { m_window.endBusy(); }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

  private:
    FrmMain &m_window;
};
} // namespace

DocumentCommands::DocumentCommands(FrmMain &window, AppState &state, SettingsStore &settings)
    : m_window(window), m_state(state), m_settings(settings)
{
}

bool DocumentCommands::PromptSaveChanges()
{
    const QString fileName = m_state.program.FileName;
    const QString question =
        fileName.isEmpty() ? QStringLiteral("Do you want to save changes to current program?")
                           : QStringLiteral("Do you want to save changes to %1?").arg(fileName);
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Save Changes"), question,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, &m_window);
    box.setObjectName(QStringLiteral("SaveChangesQuestion"));
    box.setDefaultButton(QMessageBox::Yes);
    switch (box.exec()) {
    case QMessageBox::Yes:
        // Only a written file lets the caller go on: a cancelled or failed save keeps the work.
        return saveProgram() == SaveOutcome::Saved;
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

void DocumentCommands::ResetProgram(const QString &mainText, bool programSaved,
                                    std::optional<int> caretOffset)
{
    TaskTable &program = m_state.program;
    m_window.loadEditor(QString());
    program.FileName.clear();
    m_window.setWindowTitle(kUnnamedTitle);
    program.CurrentTask = 1;
    program.Tasks(1) = TaskSlot{QStringLiteral("Main"), mainText};
    m_window.loadEditor(mainText);
    if (caretOffset)
        m_window.setCaretOffset(*caretOffset);
    for (int slot = 2; slot <= kSlotCount; ++slot)
        program.Tasks(slot) = TaskSlot{};
    m_window.setNextTaskEnabled(false);
    m_window.setTaskPanel(TaskPanelText(program, 1));
    m_window.clearErrorList();
    m_window.setProgramSaved(programSaved);
    emit m_window.programReplaced();
}

void DocumentCommands::newProgram()
{
    const Busy busy(m_window);
    if (!m_state.program.ProgramSaved && !PromptSaveChanges())
        return;
    ResetProgram(NewProgramText(), true, 11);
}

void DocumentCommands::open()
{
    const Busy busy(m_window);
    TaskTable &program = m_state.program;
    if (!program.ProgramSaved && !PromptSaveChanges())
        return;
    CommonDialog &dialog = m_window.commonDialog();
    dialog.setOSPFileMustExist(true);
    dialog.setOSPHideReadOnly(true);
    dialog.setOSPPathMustExist(true);
    AppSettings settings(m_settings);
    dialog.ShowOpen(&m_window, QString(), settings.startFolder(FileKind::Program), kFilterNames,
                    kFilterTypes, 1, kDefaultExt, QStringLiteral("Open Program"), false);
    const QString path = ChosenFile(dialog);
    if (path.isEmpty())
        return;
    settings.rememberFolder(FileKind::Program, path);
    openFile(path);
}

void DocumentCommands::openFile(const QString &path)
{
    const Busy busy(m_window);
    TaskTable &program = m_state.program;
    // Read into a scratch table, so a bad file leaves the open program as it was.
    TaskTable read;
    QString error;
    if (!ReadProgramFile(path, read, &error)) {
        QMessageBox::warning(&m_window, kProgramTitle, error);
        return;
    }
    // The task manager takes list index i for slot i + 1, so a gap would make it edit the
    // wrong tasks; such a file is refused rather than renumbered behind the user's back.
    if (const QString problem = NamedSlotsProblem(read); !problem.isEmpty()) {
        QMessageBox::warning(&m_window, kProgramTitle,
                             QStringLiteral("Cannot open \"%1\": %2.").arg(path, problem));
        return;
    }
    program.entries = read.entries;
    program.FileName = path;
    // The old program's errors would lead into tasks this one may not have.
    m_window.clearErrorList();
    m_window.applyNextTaskAvailability();
    m_window.setWindowTitle(NamedTitle(path));
    program.CurrentTask = 1;
    m_window.setTaskPanel(TaskPanelText(program, 1));
    m_window.loadEditor(program.Tasks(1).Text);
    m_window.setProgramSaved(true);
    emit m_window.programReplaced();
    m_window.portCommands().refreshPortStatus();
}

void DocumentCommands::save()
{
    const Busy busy(m_window);
    saveProgram();
}

void DocumentCommands::saveAs()
{
    const Busy busy(m_window);
    saveProgramAs();
}

DocumentCommands::SaveOutcome DocumentCommands::saveProgram()
{
    if (m_state.program.FileName.isEmpty())
        return saveProgramAs();
    bool elsewhere = false;
    if (writeTo(m_state.program.FileName, elsewhere))
        return SaveOutcome::Saved;
    return elsewhere ? saveProgramAs() : SaveOutcome::Failed;
}

DocumentCommands::SaveOutcome DocumentCommands::saveProgramAs()
{
    CommonDialog &dialog = m_window.commonDialog();
    dialog.setOSPHideReadOnly(true);
    dialog.setOSPPathMustExist(true);
    dialog.setOSPPromptIfExists(true);
    // The program's own folder, while it has one; otherwise where programs were last chosen.
    AppSettings settings(m_settings);
    const QFileInfo current(m_state.program.FileName);
    const QString folder = !m_state.program.FileName.isEmpty() && current.absoluteDir().exists()
                               ? current.absolutePath()
                               : settings.startFolder(FileKind::Program);
    // The current name is proposed, so saving a copy beside it needs only a small change.
    const QString proposed = m_state.program.FileName.isEmpty() ? QString() : current.fileName();
    dialog.ShowSave(&m_window, proposed, folder, kFilterNames, kFilterTypes, 1, kDefaultExt,
                    QStringLiteral("Save Program"));
    const QString path = ChosenFile(dialog);
    if (path.isEmpty())
        return SaveOutcome::Cancelled;
    settings.rememberFolder(FileKind::Program, path);
    // The name and title change only once the file is written.
    if (bool elsewhere = false; !writeTo(path, elsewhere))
        return elsewhere ? saveProgramAs() : SaveOutcome::Failed;
    m_state.program.FileName = path;
    m_window.setWindowTitle(NamedTitle(path));
    return SaveOutcome::Saved;
}

bool DocumentCommands::writeTo(const QString &path, bool &saveElsewhere)
{
    QString error;
    if (WriteProgramFile(path, m_state.program, &error)) {
        m_window.setProgramSaved(true);
        return true;
    }
    // In a folder we may not write in, no later try can save safely: offer another place.
    if (!InWritableFolder(path)) {
        QMessageBox box(QMessageBox::Warning, kProgramTitle, error, QMessageBox::Cancel, &m_window);
        box.setObjectName(QStringLiteral("FolderNotWritable"));
        QPushButton *saveAs = box.addButton(QStringLiteral("Save &As..."), QMessageBox::AcceptRole);
        box.setDefaultButton(saveAs);
        box.exec();
        saveElsewhere = box.clickedButton() == saveAs;
        return false;
    }
    QMessageBox::warning(&m_window, kProgramTitle, error);
    return false;
}
