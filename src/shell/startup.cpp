#include "shell/startup.h"

#include "document/task_table.h"
#include "platform/app_settings.h"
#include "rcx/rcx_control.h"
#include "shell/app_state.h"
#include "shell/document_commands.h"
#include "shell/frm_main.h"
#include "shell/port_commands.h"
#include "shell/program_icon.h"
#include "tools/frm_motors.h"
#include "widgets/screen_fit.h"

#include <QAction>
#include <QDialog>
#include <QTimer>

namespace
{
// From the AutoInitialize step on, a step that fails is skipped and the next one runs.
template <typename Step> void Tolerant(Step &&step)
{
    try {
        step();
    } catch (...) {
    }
}
} // namespace

void LoadMainWindow(FrmMain &window, AppState &state, RcxControl &control, SettingsStore &settings)
{
    AppSettings stored(settings);
    window.beginBusy();
    window.createCommonDialog();

    TaskTable &program = state.program;
    program.ProgramSaved = true;
    state.RunAfterDownload = false;
    program.CurrentTask = 1;
    program.entries.fill(TaskSlot{});
    program.Tasks(1) = TaskSlot{QStringLiteral("Main"), StartupProgramText()};
    window.loadEditor(program.Tasks(1).Text);
    window.setCaretOffset(11);
    window.setProgramSaved(true);

    state.wiring = stored.motorWiring();
    window.BuildReferenceText();

    const std::optional<int> comPort = stored.comPort();
    const int port = comPort.value_or(0);
    if (!comPort) {
        stored.setComPort(0);
    } else {
        for (int i = 0; i <= 4; ++i)
            window.action(QStringLiteral("mnuPortSelectNums_%1").arg(i))->setChecked(i == port);
    }
    state.AutoPort = port == 0;
    control.setSerialPortNumber(port == 0 ? 1 : port);

    QAction *initializeOnStartup = window.action(QStringLiteral("mnuPortStart"));
    Tolerant([&] {
        if (const std::optional<bool> autoInitialize = stored.autoInitialize()) {
            initializeOnStartup->setChecked(*autoInitialize);
        } else {
            // Repaired for the next start; this one does not initialize.
            initializeOnStartup->setChecked(false);
            stored.setAutoInitialize(true);
        }
    });
    Tolerant([&] {
        if (!initializeOnStartup->isChecked())
            return;
        // Once the window is up: a search may wait seconds on ports, and the window shows
        // meanwhile what it is doing.
        window.portCommands().announceInitialize();
        window.runWhenShown([&window] {
            Tolerant([&] { window.action(QStringLiteral("mnuPortInitialize"))->trigger(); });
        });
    });
    Tolerant([&] { window.setEditorFullHeight(); });
    window.endBusy();
}

Startup::Startup(AppState &state, RcxControl &control, SettingsStore &settings)
    : m_state(state), m_control(control), m_settings(settings)
{
}

Startup::~Startup() = default;

void Startup::start()
{
    // The first-run motor dialog, message boxes and every other window carry it too.
    UseProgramIconForAllWindows();
    FitWindowsToScreen();
    AppSettings stored(m_settings);
    if (stored.comPort()) {
        showMainWindow(false);
        return;
    }
    m_state.wiring = stored.motorWiring();
    m_motors = std::make_unique<FrmMotors>(m_state.wiring, m_settings);
    connect(m_motors.get(), &FrmMotors::okChosen, this, [this] {
        m_motorChoiceMade = true;
        showMainWindow(true);
    });
    connect(m_motors.get(), &FrmMotors::cancelChosen, this, [this] {
        m_motorChoiceMade = true;
        showMainWindow(false);
    });
    // The dialog's close box chooses neither: the program ends.
    connect(m_motors.get(), &QDialog::finished, this, [this] {
        // Looked at once the dialog is done, whichever order it closes and signals in.
        QTimer::singleShot(0, this, [this] {
            if (!m_motorChoiceMade)
                endProgram();
        });
    });
    m_motors->show();
}

void Startup::showMainWindow(bool rebuildReference)
{
    if (!m_window) {
        m_window = std::make_unique<FrmMain>(m_state, m_control, m_settings);
        connect(m_window.get(), &FrmMain::programEnded, this, &Startup::endProgram);
        LoadMainWindow(*m_window, m_state, m_control, m_settings);
    }
    if (rebuildReference)
        m_window->BuildReferenceText();
    m_window->show();
    if (!m_fileToOpen.isEmpty()) {
        // Once the window is up, so it is on screen under Open's messages.
        m_window->runWhenShown([window = m_window.get(), path = m_fileToOpen] {
            window->documentCommands().openFile(path);
        });
        m_fileToOpen.clear();
    }
}

void Startup::endProgram()
{
    emit finished();
}
