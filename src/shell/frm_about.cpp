#include "shell/frm_about.h"

#include "platform/component_host.h"
#include "shell/start_registration.h"
#include "widgets/window_metrics.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QtEndian>

namespace
{
const QString kProgramTitle = QStringLiteral("Ximora2");

// The data stored with the box for its two links; every other property keeps its default.
struct LinkData {
    const char *name;
    int left, top, width, height;
    const char *LinkPath;
    const char *LinkText;
};
const LinkData kLinks[] = {
    {"Halvex1", 1080, 1320, 1440, 192, "http://ximora2.example.org/", "ximora2.example.org"},
    {"halvexEmail", 3000, 1320, 1152, 192, "mailto:author@ximora2.example.org", "Email the Author"},
};

QFont DialogFont(double points)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    return font;
}

QLabel *SizedLabel(QWidget *parent, const char *name, const QString &text, int left, int top)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->move(Twips(left), Twips(top));
    return label;
}

// The picture button: Enter presses it while it has the focus, as it does a push button.
class EnterToolButton : public QToolButton
{
  public:
    using QToolButton::QToolButton;

  protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            click();
            return;
        }
        QToolButton::keyPressEvent(event);
    }
};

QString JoinPath(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}
} // namespace

AboutEnvironment::AboutEnvironment() : AboutEnvironment(Registry()) {}

AboutEnvironment::AboutEnvironment(Registry registry)
    : registry(std::move(registry)), launcher(std::make_unique<ProgramLauncher>()),
      programFolder(QCoreApplication::applicationDirPath())
{
}

bool GetKeyValue(const Registry &registry, quint32 KeyRoot, const QString &KeyName,
                 const QString &SubKeyRef, QString &KeyVal)
{
    // Read access: asking for write access as well would be refused on the machine-wide
    // root for every normal user.
    const std::optional<RegistryKey> key =
        registry.openKey(RegistryRoot(KeyRoot), KeyName, RegistryAccess::Read);
    if (!key) {
        KeyVal.clear();
        return false;
    }
    constexpr qsizetype kBufferSize = 1024;
    RegistryValue value;
    if (key->queryValue(SubKeyRef, value, kBufferSize) != RegistryStatus::Ok) {
        KeyVal.clear();
        return false;
    }
    QByteArray buffer(kBufferSize, '\0');
    buffer.replace(0, value.data.size(), value.data);
    QByteArray taken = buffer.left(value.data.size());
    if (taken.endsWith('\0'))
        taken.chop(1);
    if (value.type == REG_SZ)
        KeyVal = QString::fromUtf8(taken);
    else if (value.type == REG_DWORD)
        KeyVal = QString::number(qFromLittleEndian<qint32>(buffer.constData()));
    return true;
}

FrmAbout::FrmAbout(AboutEnvironment &environment, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_environment(environment)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About XIMORA2"));
    const QIcon icon(QStringLiteral(":/icons/ximora2.svg"));
    setWindowIcon(icon);
    setFixedSize(Twips(5736), Twips(2964));

    auto *picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setPixmap(icon.pixmap(Twips(432), Twips(432)));
    picIcon->setGeometry(Twips(240), Twips(240), Twips(432), Twips(432));

    QLabel *lblTitle = SizedLabel(this, "lblTitle", QStringLiteral("XIMORA2"), 1056, 240);
    lblTitle->setFont(DialogFont(13.8));
    QPalette black = lblTitle->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    lblTitle->setPalette(black);
    SizedLabel(this, "Label1", QStringLiteral("Quenlith 2"), 1080, 600)->setFont(DialogFont(8.25));
    const QString version = QCoreApplication::applicationVersion();
    QLabel *lblVersion = SizedLabel(
        this, "lblVersion",
        QStringLiteral("Version ") + (version.isEmpty() ? QStringLiteral(XIMORA_VERSION) : version),
        1056, 960);
    lblVersion->setFont(DialogFont(9.6));
    for (QLabel *label : findChildren<QLabel *>())
        label->adjustSize();

    auto *cmdReadme = new EnterToolButton(this);
    cmdReadme->setObjectName(QStringLiteral("cmdReadme"));
    cmdReadme->setText(QStringLiteral("View &Readme"));
    cmdReadme->setIcon(QIcon(QStringLiteral(":/icons/reference.svg")));
    cmdReadme->setIconSize(QSize(Twips(480), Twips(480)));
    cmdReadme->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    cmdReadme->setGeometry(Twips(2760), Twips(2040), Twips(1380), Twips(828));
    connect(cmdReadme, &QToolButton::clicked, this, &FrmAbout::viewReadme);

    auto *cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(Twips(4320), Twips(2040), Twips(1260), Twips(345));
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);

    auto *cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    // Enter presses the focused button; OK only when neither of the others has the focus.
    cmdSysInfo->setAutoDefault(true);
    cmdSysInfo->setGeometry(Twips(4320), Twips(2472), Twips(1245), Twips(345));
    connect(cmdSysInfo, &QPushButton::clicked, this, &FrmAbout::StartSysInfo);
    cmdReadme->setFocusPolicy(Qt::StrongFocus);

    createLinks();
    cmdOK->setFocus();
}

FrmAbout::~FrmAbout() = default;

// Both links come from the registered library; when it cannot be used the box shows
// without them.
void FrmAbout::createLinks()
{
    ComponentHost host(m_environment.registry);
    const QUuid classId = host.classOf(kHalvexProgId);
    for (const LinkData &data : kLinks) {
        auto control =
            classId.isNull() ? ComponentPtr<HalvexControl>() : host.create<HalvexControl>(classId);
        auto persist = ComponentPtr<PersistPropertyBag>::query(control.get());
        if (!control || !persist) {
            m_linksMissing = classId.isNull()
                                 ? QStringLiteral("%1 is not registered.").arg(kHalvexProgId)
                                 : host.why();
            m_Halvex1.reset();
            m_halvexEmail.reset();
            return;
        }
        MemoryPropertyBag bag({{QStringLiteral("LinkPath"), QString::fromLatin1(data.LinkPath)},
                               {QStringLiteral("LinkText"), QString::fromLatin1(data.LinkText)}});
        persist->Load(bag);
        QWidget *widget = control->Widget();
        widget->setParent(this);
        widget->setObjectName(QLatin1String(data.name));
        widget->setGeometry(Twips(data.left), Twips(data.top), Twips(data.width),
                            Twips(data.height));
        widget->show();
        (data.name == kLinks[0].name ? m_Halvex1 : m_halvexEmail) = control;
    }
}

// Why the links are missing is told once a run, before the box opens.
int FrmAbout::exec()
{
    if (!m_linksMissing.isEmpty() && !m_environment.libraryReasonShown) {
        m_environment.libraryReasonShown = true;
        QMessageBox::warning(parentWidget(), kProgramTitle,
                             QStringLiteral("The About box shows no links: the hyperlink "
                                            "library could not be used.\n\n") +
                                 m_linksMissing);
    }
    return QDialog::exec();
}

void FrmAbout::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    // An etched separator: a grey line with a white one just below it.
    QPainter painter(this);
    painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    painter.drawLine(Twips(96), Twips(1848), Twips(5666), Twips(1848));
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(Twips(108), Twips(1872), Twips(5663), Twips(1872));
}

QString FrmAbout::readmePath() const
{
    const QString beside = JoinPath(m_environment.programFolder, QStringLiteral("readme.txt"));
    const QString shared = QDir::cleanPath(
        JoinPath(m_environment.programFolder, QStringLiteral("../share/ximora2/readme.txt")));
    return !QFileInfo::exists(beside) && QFileInfo::exists(shared) ? shared : beside;
}

// The editor gets the path as one argument, whatever spaces or quotes it holds; a missing
// file is the editor's to report. Without an editor the desktop's opener is asked, and
// since it tells only by its exit status whether anything took the file, it is watched.
void FrmAbout::viewReadme()
{
    ProgramLauncher &launcher = *m_environment.launcher;
    const QString path = readmePath();
    if (const QString editor = launcher.textEditor();
        !editor.isEmpty() && launcher.start(editor, {path}))
        return;
    const QPointer<FrmAbout> box(this);
    const auto unable = [box, path](const QString &cause) {
        // A readme that is there was not lost: what is missing is a program to show it.
        QMessageBox::critical(box, QStringLiteral("Readme Error"),
                              QFileInfo::exists(path)
                                  ? cause.arg(QDir::toNativeSeparators(path)) +
                                        QStringLiteral(" Install a text editor, such as gedit.")
                                  : QStringLiteral("Unable to find readme.txt!"));
    };
    if (const QString opener = launcher.desktopOpener(); !opener.isEmpty())
        launcher.startWatched(opener, {path}, [unable] {
            unable(QStringLiteral("The desktop has no program that opens %1."));
        });
    else
        unable(QStringLiteral("No text editor could be started to show %1."));
}

void FrmAbout::StartSysInfo()
{
    const Registry &registry = m_environment.registry;
    const auto machine = quint32(RegistryRoot::LocalMachine);
    QString SysInfoPath;
    bool started = false;
    if (GetKeyValue(registry, machine, kSysInfoPathKey, QStringLiteral("PATH"), SysInfoPath)) {
        started = startCommandLine(SysInfoPath);
    } else if (GetKeyValue(registry, machine, kSysInfoLocationKey, QStringLiteral("MSINFO"),
                           SysInfoPath)) {
        const QString program = JoinPath(SysInfoPath, QStringLiteral("MSINFO32.EXE"));
        started = QFileInfo::exists(program) && startCommandLine(program);
    }
    // Nothing recorded (a build run without the package, a tool installed after it) or the
    // recorded one gone: a known tool of the desktop, as the install would have recorded.
    if (!started) {
        ProgramLauncher &launcher = *m_environment.launcher;
        const QString tool = launcher.firstSystemProgram(SystemInformationTools());
        started = !tool.isEmpty() && launcher.start(tool, {});
    }
    if (!started) {
        QMessageBox box(QMessageBox::NoIcon, kProgramTitle,
                        QStringLiteral("System Information Is Unavailable At This Time"),
                        QMessageBox::Ok, this);
        box.exec();
    }
}

// A stored command line: its program must be an executable file that only root can have put
// in place, since every user of the machine starts it; it starts without a shell.
bool FrmAbout::startCommandLine(const QString &commandLine)
{
    ProgramLauncher &launcher = *m_environment.launcher;
    const QStringList parts = SplitCommandLine(commandLine, launcher);
    const QString program = parts.isEmpty() ? QString() : launcher.systemProgram(parts.first());
    return !program.isEmpty() && launcher.start(program, parts.mid(1));
}
