// The About box: the product's name and version, two hyperlink controls made through the
// Halvex library (found in the registry, loaded at run time), the readme in the desktop's
// text editor and the system-information tool.
#pragma once

#include "hyperlink/halvex_interfaces.h"
#include "platform/program_launcher.h"
#include "platform/registry.h"

#include <QDialog>
#include <QString>
#include <memory>

// What the About box uses of the desktop. One lives as long as the main window, so the
// reason the links are missing is told once a run.
struct AboutEnvironment {
    AboutEnvironment();
    explicit AboutEnvironment(Registry registry);
    Registry registry;
    std::unique_ptr<ProgramLauncher> launcher;
    QString programFolder;
    bool libraryReasonShown = false;
};

// The registry keys the system-information tool is found under (machine-wide root).
inline const QString kSysInfoPathKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
inline const QString kSysInfoLocationKey =
    QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");

// Reads one value as text: REG_SZ as it stands, REG_DWORD as a signed decimal number, any
// other type leaves `KeyVal` alone. False (and `KeyVal` empty) when the key or the value
// cannot be read, also when the value is larger than 1024 bytes. The key is opened for
// reading only.
bool GetKeyValue(const Registry &registry, quint32 KeyRoot, const QString &KeyName,
                 const QString &SubKeyRef, QString &KeyVal);

class FrmAbout : public QDialog
{
    Q_OBJECT
  public:
    explicit FrmAbout(AboutEnvironment &environment, QWidget *parent = nullptr);
    ~FrmAbout() override;

    // Tells first why the links are missing, when that has not been told yet this run.
    int exec() override;

    // Starts the system-information tool, or says that it is unavailable.
    void StartSysInfo();
    // readme.txt in the program's folder, or in the shared data folder beside it.
    QString readmePath() const;
    // Why the links are missing; empty when both were made.
    QString linksMissingReason() const { return m_linksMissing; }

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    void createLinks();
    void viewReadme();
    bool startCommandLine(const QString &commandLine);

    AboutEnvironment &m_environment;
    ComponentPtr<HalvexControl> m_Halvex1;
    ComponentPtr<HalvexControl> m_halvexEmail;
    QString m_linksMissing;
};
