#include "dialogs/common_dialog.h"

#include <QCheckBox>
#include <QColor>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeView>

#include <cmath>

namespace
{

const QString kErrorText = QStringLiteral("Error");

// A file dialog that checks the answer as the open/save options ask: a folder that must exist,
// and a question before a missing file is chosen for opening.
class CheckedFileDialog : public QFileDialog
{
  public:
    struct Checks {
        bool pathMustExist = false;
        bool promptCreate = false;
    };

    CheckedFileDialog(QWidget *parent, Checks checks) : QFileDialog(parent), m_checks(checks) {}

    // Opening adds this extension only to a dotless name that does not exist as typed.
    void setOpenSuffix(const QString &suffix) { m_openSuffix = suffix; }
    // The files chosen, the default extension added where it was needed.
    QStringList chosenFiles() const { return m_chosen.isEmpty() ? selectedFiles() : m_chosen; }

    void accept() override
    {
        m_chosen.clear();
        const QStringList files = selectedFiles();
        if (files.isEmpty() || QFileInfo(files.first()).isDir()) {
            QFileDialog::accept();
            return;
        }
        // The file exists and so does its folder: nothing left for the dialog to check.
        if (const QString withSuffix = existingWithSuffix(files.first()); !withSuffix.isEmpty()) {
            m_chosen = {withSuffix};
            QDialog::accept();
            return;
        }
        const QFileInfo info(files.first());
        if (m_checks.pathMustExist && !info.absoluteDir().exists()) {
            QMessageBox::warning(this, windowTitle(),
                                 tr("The folder %1 does not exist.\nCheck the path and try again.")
                                     .arg(QDir::toNativeSeparators(info.absolutePath())));
            return;
        }
        if (m_checks.promptCreate && acceptMode() == AcceptOpen && !info.exists() &&
            QMessageBox::question(
                this, windowTitle(),
                tr("%1 does not exist.\nDo you want to create it?").arg(info.fileName())) !=
                QMessageBox::Yes)
            return;
        QFileDialog::accept();
    }

  private:
    QString existingWithSuffix(const QString &typed) const
    {
        const QFileInfo info(typed);
        if (m_openSuffix.isEmpty() || info.exists() || info.fileName().contains(QLatin1Char('.')))
            return QString();
        const QString candidate = typed + QLatin1Char('.') + m_openSuffix;
        return QFileInfo::exists(candidate) ? candidate : QString();
    }

    Checks m_checks;
    QString m_openSuffix;
    QStringList m_chosen;
};

// "Name (patterns)": the dialog reads the patterns from the last parentheses and, told to
// hide them, shows the caller's name alone. Our arrays separate patterns with ";", and "*.*"
// means every file, also one without a dot.
QString dialogFilter(const QString &name, const QString &patterns)
{
    QStringList globs = patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString &glob : globs) {
        glob = glob.trimmed();
        if (glob == QLatin1String("*.*"))
            glob = QStringLiteral("*");
    }
    return QStringLiteral("%1 (%2)").arg(name, globs.join(QLatin1Char(' ')));
}

QStringList filterList(const FilterArray &names, const FilterArray &types, const QString &source)
{
    if (names.lowerBound != types.lowerBound || names.upperBound() != types.upperBound())
        throw CommonDialogError{
            1000, source,
            QStringLiteral("The boundaries and sizes of the Filter arrays must be the same.")};
    QStringList filters;
    for (qsizetype i = 0; i < names.items.size(); ++i)
        filters << dialogFilter(names.items.at(i), types.items.at(i));
    return filters;
}

// There are no 8.3 names here: a file's short form is its path unchanged (lower-casing it would
// name no file on a case-sensitive file system). Like the system call, nothing for a file that
// does not exist.
QString shortPathName(const QString &path)
{
    return QFileInfo::exists(path) ? path : QString();
}

void ResetCustomColours()
{
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, QColor(Qt::black));
}

// Qt writes the colour dialog's custom colours to a settings file of its own when a dialog
// goes away. While one of ours lives, that file is looked for in a scratch folder, so nothing
// of the dialog lands outside the program's settings store.
class QtSettingsDetour
{
  public:
    QtSettingsDetour()
        : m_home(QFileInfo(QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName())
                     .absolutePath())
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_scratch.path());
    }
    ~QtSettingsDetour()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_home);
    }
    QtSettingsDetour(const QtSettingsDetour &) = delete;
    QtSettingsDetour &operator=(const QtSettingsDetour &) = delete;

  private:
    QTemporaryDir m_scratch;
    QString m_home;
};

// Font sizes run from 1 to 255 points; a size outside them is refused with a word and the
// dialog stays open.
class LimitedFontDialog : public QFontDialog
{
  public:
    using QFontDialog::QFontDialog;

    void accept() override
    {
        const int size = static_cast<int>(std::nearbyint(currentFont().pointSizeF()));
        if (size < kMinFontSize || size > kMaxFontSize) {
            QMessageBox::warning(
                this, windowTitle(),
                tr("The size must be from %1 to %2 points.").arg(kMinFontSize).arg(kMaxFontSize));
            return;
        }
        QFontDialog::accept();
    }

    static constexpr int kMinFontSize = 1;
    static constexpr int kMaxFontSize = 255;
};

} // namespace

bool CommonDialog::ShowOpen(QWidget *frmObject, const QString &strDefaultFileName,
                            const QString &strDefaultFolder, const FilterArray &strFilterNames,
                            const FilterArray &strFilterTypes, int intFilterIndex,
                            const QString &strDefaultExt, const QString &strDialogTitle,
                            bool blnMulti)
{
    const QStringList filters =
        filterList(strFilterNames, strFilterTypes, QStringLiteral("ShowOpen"));
    return showFileDialog(FileMode::Open, frmObject, strDefaultFileName, strDefaultFolder, filters,
                          intFilterIndex, strDefaultExt, strDialogTitle, blnMulti);
}

bool CommonDialog::ShowSave(QWidget *frmObject, const QString &strDefaultFileName,
                            const QString &strDefaultFolder, const FilterArray &strFilterNames,
                            const FilterArray &strFilterTypes, int intFilterIndex,
                            const QString &strDefaultExt, const QString &strDialogTitle)
{
    const QStringList filters =
        filterList(strFilterNames, strFilterTypes, QStringLiteral("ShowSave"));
    return showFileDialog(FileMode::Save, frmObject, strDefaultFileName, strDefaultFolder, filters,
                          intFilterIndex, strDefaultExt, strDialogTitle, false);
}

bool CommonDialog::showFileDialog(FileMode mode, QWidget *owner, const QString &defaultFileName,
                                  const QString &defaultFolder, const QStringList &filters,
                                  int filterIndex, const QString &defaultExt, const QString &title,
                                  bool multi)
{
    CheckedFileDialog dialog(owner, {OSPPathMustExist(), OSPPromptCreateIfNotExists()});
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontResolveSymlinks, OSPReturnShortcutFile());
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // The detail view's size, type and date columns keep a fixed width, too narrow for this
    // desktop's fonts (their texts were cut short): they take what their texts need, the
    // name the rest.
    if (auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    // Room for those columns and a name of some length, at any font size.
    const QFontMetrics metrics(dialog.font());
    dialog.resize(dialog.sizeHint().expandedTo(
        QSize(metrics.averageCharWidth() * 100, metrics.lineSpacing() * 24)));
    dialog.setWindowTitle(title);
    // Patterns such as "*.OBX" must also show prog.obx.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setNameFilters(filters);
    if (filterIndex >= 1 && filterIndex <= filters.size())
        dialog.selectNameFilter(filters.at(filterIndex - 1));
    QString suffix = defaultExt;
    while (suffix.startsWith(QLatin1Char('.')))
        suffix.remove(0, 1);
    // The dialog's own default suffix goes onto every dotless name, which would open prog.obx
    // for an existing "prog"; an open adds it only where the name as typed does not exist.
    if (mode == FileMode::Save)
        dialog.setDefaultSuffix(suffix);
    else
        dialog.setOpenSuffix(suffix);
    if (!defaultFolder.isEmpty())
        dialog.setDirectory(defaultFolder);
    if (!defaultFileName.isEmpty())
        dialog.selectFile(defaultFileName);

    QCheckBox *readOnlyBox = nullptr;
    if (mode == FileMode::Open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        if (multi)
            dialog.setFileMode(QFileDialog::ExistingFiles);
        else
            dialog.setFileMode(OSPFileMustExist() ? QFileDialog::ExistingFile
                                                  : QFileDialog::AnyFile);
        if (!OSPHideReadOnly()) {
            readOnlyBox = new QCheckBox(QObject::tr("Open as &read-only"), &dialog);
            readOnlyBox->setObjectName(QStringLiteral("chkReadOnly"));
            readOnlyBox->setChecked(OSPCheckReadOnly());
            if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
                grid->addWidget(readOnlyBox, grid->rowCount(), 0, 1, grid->columnCount());
        }
    } else {
        // A save dialog always lets the user name a new file, whatever open options the
        // shared object has collected.
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !OSPPromptIfExists());
    }

    if (dialog.exec() != QDialog::Accepted || dialog.chosenFiles().isEmpty()) {
        setFileResultsFailed();
        return false;
    }
    const bool readOnly = readOnlyBox ? readOnlyBox->isChecked() : OSPCheckReadOnly();
    setFileResults(dialog.chosenFiles(), multi, readOnly);
    return true;
}

void CommonDialog::setFileResultsFailed()
{
    m_pathFile = m_path = m_file = m_extension = m_shortFile = m_shortPathFile = kErrorText;
    m_readOnly = false;
}

void CommonDialog::setFileResults(const QStringList &files, bool multi, bool readOnly)
{
    const QString first = files.first();
    const qsizetype nameOffset = first.lastIndexOf(QLatin1Char('/')) + 1;
    if (multi && files.size() > 1) {
        // Folder and names in one text, separated by blanks; the folder without its slash.
        QStringList names;
        for (const QString &file : files)
            names << QFileInfo(file).fileName();
        m_path = first.left(nameOffset > 1 ? nameOffset - 1 : nameOffset);
        m_file = names.join(QLatin1Char(' '));
        m_pathFile = m_path + QLatin1Char(' ') + m_file;
    } else {
        m_pathFile = first;
        m_path = first.left(nameOffset);
        m_file = first.mid(nameOffset);
    }
    if (multi) {
        m_extension = m_shortPathFile = m_shortFile = QString();
        m_readOnly = false;
        return;
    }
    const qsizetype dot = m_file.lastIndexOf(QLatin1Char('.'));
    m_extension = dot < 0 ? QString() : m_file.mid(dot + 1);
    m_shortPathFile = shortPathName(m_pathFile);
    m_shortFile = m_shortPathFile.mid(m_shortPathFile.lastIndexOf(QLatin1Char('/')) + 1);
    m_readOnly = readOnly;
}

qint32 CommonDialog::ShowColor(QWidget *frmObject, qint32 lngRGBInit)
{
    // 0x00BBGGRR on both sides.
    const QColor initial(lngRGBInit & 0xFF, (lngRGBInit >> 8) & 0xFF, (lngRGBInit >> 16) & 0xFF);
    // Each call starts with 16 black custom colours and keeps none of them afterwards.
    ResetCustomColours();
    const QtSettingsDetour detour;
    QColorDialog dialog(initial, frmObject);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    const QColor chosen = dialog.selectedColor();
    ResetCustomColours();
    if (!accepted)
        return -1;
    return chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16);
}

bool CommonDialog::ShowFont(QWidget *frmObject, const QString &strDefaultFontName,
                            int intDefaultFontSize, bool bBold, bool bItalic, bool bUnderline,
                            bool bStrikeThru)
{
    QFont initial(strDefaultFontName);
    if (intDefaultFontSize > 0)
        initial.setPointSize(qMin(intDefaultFontSize, LimitedFontDialog::kMaxFontSize));
    initial.setWeight(bBold ? QFont::Bold : QFont::Normal);
    initial.setItalic(bItalic);
    initial.setUnderline(bUnderline);
    initial.setStrikeOut(bStrikeThru);
    LimitedFontDialog dialog(initial, frmObject);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) {
        m_fontName = kErrorText;
        m_fontSize = 0;
        m_fontBold = m_fontItalic = m_fontStrikeThru = m_fontUnderline = false;
        return false;
    }
    const QFont font = dialog.selectedFont();
    // Face name only: the dialog adds " [foundry]" when several foundries share a family.
    m_fontName = font.family().remove(QRegularExpression(QStringLiteral(" \\[[^\\]]*\\]$")));
    // Whole points, halves to the even neighbour (the default rounding mode).
    m_fontSize = static_cast<qint16>(std::nearbyint(font.pointSizeF()));
    m_fontBold = font.weight() >= QFont::Bold;
    m_fontItalic = font.italic();
    m_fontUnderline = font.underline();
    m_fontStrikeThru = font.strikeOut();
    return true;
}

bool CommonDialog::ShowPrint(QWidget *frmObject)
{
    QPrinter printer;
    QPrintDialog dialog(&printer, frmObject);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    return dialog.exec() == QDialog::Accepted;
}

bool CommonDialog::ShowPrintSetup(QWidget *frmObject)
{
    QPrinter printer;
    QPageSetupDialog dialog(&printer, frmObject);
    return dialog.exec() == QDialog::Accepted;
}
