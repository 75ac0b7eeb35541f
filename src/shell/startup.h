// The program's entry and exit: the first run (motor settings before the main window), the
// normal start, the main window's load sequence, and the end of the program when the main
// window closes.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class FrmMain;
class FrmMotors;
class RcxControl;
class SettingsStore;
struct AppState;

// Fills the freshly made main window: the start-up program, the motor wiring, the reference
// sheet, the port selection and, when asked for, the port's Initialize.
void LoadMainWindow(FrmMain &window, AppState &state, RcxControl &control, SettingsStore &settings);

class Startup : public QObject
{
    Q_OBJECT
  public:
    Startup(AppState &state, RcxControl &control, SettingsStore &settings);
    ~Startup() override;

    // The start-up entry: shows the motor settings dialog on the first run, otherwise the
    // main window, and returns.
    void start();
    // A program file to open once the main window is up, as File > Open would.
    void openAfterStart(const QString &path) { m_fileToOpen = path; }

    FrmMain *mainWindow() const { return m_window.get(); }
    FrmMotors *firstRunDialog() const { return m_motors.get(); }

  signals:
    // Every window has closed; the program ends.
    void finished();

  private:
    void showMainWindow(bool rebuildReference);
    void endProgram();

    AppState &m_state;
    RcxControl &m_control;
    SettingsStore &m_settings;
    std::unique_ptr<FrmMotors> m_motors;
    std::unique_ptr<FrmMain> m_window;
    bool m_motorChoiceMade = false;
    QString m_fileToOpen;
};
