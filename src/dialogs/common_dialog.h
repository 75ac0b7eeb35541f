// CommonDialog: the open, save, colour, font and print dialogs behind one object. Callers set
// option properties, call a Show method, then read the outcome from the result properties.
// One instance is shared by every file dialog of the program, so options accumulate.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Keeps the open/save and colour options as two bit masks, each getter and setter pair reading or
// flipping one bit, and keeps the outcome of the last file or font dialog in plain fields that the
// OSR and Font getters return unchanged. ShowOpen and ShowSave turn two FilterArray values with
// matching bounds into name filters and share one private routine that reads the option bits, runs
// the dialog and fills the results. A cancelled file or font dialog writes the text "Error" into
// the name results instead of leaving the previous ones.
class QWidget;

// Misuse reported to the caller (error 1000: filter arrays of different bounds).
struct CommonDialogError {
    int number = 0;
    QString source;
    QString description;
};

// An array of texts with an explicit lower bound; entry i lives at items[i - lowerBound].
struct FilterArray {
    int lowerBound = 1;
    QStringList items;

    // For example, lowerBound 1 with three items gives 3; with no items it gives lowerBound - 1,
    // here 0.
    int upperBound() const { return lowerBound + static_cast<int>(items.size()) - 1; }
};

class CommonDialog
{
  public:
    using FilterArray = ::FilterArray;

    // Open/save option bits (the file-dialog flags they stand for).
    enum OpenSaveBit : quint32 {
        CheckReadOnlyBit = 0x1,
        PromptIfExistsBit = 0x2,
        HideReadOnlyBit = 0x4,
        PreserveCurrentDirectoryBit = 0x8,
        NoValidateBit = 0x100,
        PathMustExistBit = 0x800,
        FileMustExistBit = 0x1000,
        PromptCreateIfNotExistsBit = 0x2000,
        IgnoreSharingBit = 0x4000,
        NoTestFileBit = 0x10000,
        HideNetworkButtonBit = 0x20000,
        ReturnShortcutFileBit = 0x100000,
    };
    enum ColorBit : quint32 {
        FullOpenBit = 0x2,
        DisableFullOpenBit = 0x4,
        SolidColorsOnlyBit = 0x80,
        AnyColorBit = 0x100,
    };

    // Sets the initial tick of the read-only box on open, and is the read-only result itself when
    // that box is hidden or the dialog saves.
    bool OSPCheckReadOnly() const { return osp(CheckReadOnlyBit); }
    void setOSPCheckReadOnly(bool on) { setOsp(CheckReadOnlyBit, on); }
    // When clear, a save overwrites an existing file without asking.
    bool OSPPromptIfExists() const { return osp(PromptIfExistsBit); }
    void setOSPPromptIfExists(bool on) { setOsp(PromptIfExistsBit, on); }
    bool OSPHideReadOnly() const { return osp(HideReadOnlyBit); }
    void setOSPHideReadOnly(bool on) { setOsp(HideReadOnlyBit, on); }
    bool OSPPreserveCurrentDirectory() const { return osp(PreserveCurrentDirectoryBit); }
    void setOSPPreserveCurrentDirectory(bool on) { setOsp(PreserveCurrentDirectoryBit, on); }
    bool OSPNoValidate() const { return osp(NoValidateBit); }
    void setOSPNoValidate(bool on) { setOsp(NoValidateBit, on); }
    // When set, a name whose folder is missing brings a warning and the dialog stays open.
    bool OSPPathMustExist() const { return osp(PathMustExistBit); }
    void setOSPPathMustExist(bool on) { setOsp(PathMustExistBit, on); }
    // Only a single-file open reads this; a multi-file open always asks for existing files.
    bool OSPFileMustExist() const { return osp(FileMustExistBit); }
    void setOSPFileMustExist(bool on) { setOsp(FileMustExistBit, on); }
    // Asked only on open, and only for a file that does not exist; answering anything but Yes
    // keeps the dialog open.
    bool OSPPromptCreateIfNotExists() const { return osp(PromptCreateIfNotExistsBit); }
    void setOSPPromptCreateIfNotExists(bool on) { setOsp(PromptCreateIfNotExistsBit, on); }
    bool OSPIgnoreSharing() const { return osp(IgnoreSharingBit); }
    void setOSPIgnoreSharing(bool on) { setOsp(IgnoreSharingBit, on); }
    bool OSPNoTestFile() const { return osp(NoTestFileBit); }
    void setOSPNoTestFile(bool on) { setOsp(NoTestFileBit, on); }
    bool OSPHideNetworkButton() const { return osp(HideNetworkButtonBit); }
    void setOSPHideNetworkButton(bool on) { setOsp(HideNetworkButtonBit, on); }
    // When set, the file dialog hands back a symbolic link's own path rather than its target.
    bool OSPReturnShortcutFile() const { return osp(ReturnShortcutFileBit); }
    void setOSPReturnShortcutFile(bool on) { setOsp(ReturnShortcutFileBit, on); }

    bool CPFullOpen() const { return cp(FullOpenBit); }
    void setCPFullOpen(bool on) { setCp(FullOpenBit, on); }
    bool CPDisableFullOpen() const { return cp(DisableFullOpenBit); }
    void setCPDisableFullOpen(bool on) { setCp(DisableFullOpenBit, on); }
    bool CPSolidColorsOnly() const { return cp(SolidColorsOnlyBit); }
    void setCPSolidColorsOnly(bool on) { setCp(SolidColorsOnlyBit, on); }
    bool CPAnyColor() const { return cp(AnyColorBit); }
    void setCPAnyColor(bool on) { setCp(AnyColorBit, on); }

    quint32 openSaveOptions() const { return m_openSaveOptions; }
    quint32 colorOptions() const { return m_colorOptions; }

    // After one file, for example /home/a/prog.obx, path is "/home/a/" with its slash, file
    // "prog.obx" and extension "obx". After several, path loses the slash, file holds the names
    // joined by blanks, and extension, short names and read-only are empty or false.
    QString OSRPathFile() const { return m_pathFile; }
    QString OSRPath() const { return m_path; }
    QString OSRFile() const { return m_file; }
    QString OSRExtension() const { return m_extension; }
    // The short forms equal the full path when the file exists and are empty otherwise.
    QString OSR83File() const { return m_shortFile; }
    QString OSR83PathFile() const { return m_shortPathFile; }
    // Always false after a multi-file choice, whatever the box showed.
    bool OSRReadOnly() const { return m_readOnly; }

    QString FontName() const { return m_fontName; }
    // Rounded to whole points, halves to the even neighbour; 0 after a cancel.
    qint16 FontSize() const { return m_fontSize; }
    bool FontBold() const { return m_fontBold; }
    bool FontItalic() const { return m_fontItalic; }
    bool FontStrikeThru() const { return m_fontStrikeThru; }
    bool FontUnderline() const { return m_fontUnderline; }

    // True when the user confirmed a choice; throws CommonDialogError 1000 when the two
    // filter arrays differ in bounds (no dialog, no property changes).
    bool ShowOpen(QWidget *frmObject, const QString &strDefaultFileName,
                  const QString &strDefaultFolder, const FilterArray &strFilterNames,
                  const FilterArray &strFilterTypes, int intFilterIndex,
                  const QString &strDefaultExt, const QString &strDialogTitle, bool blnMulti);
    bool ShowSave(QWidget *frmObject, const QString &strDefaultFileName,
                  const QString &strDefaultFolder, const FilterArray &strFilterNames,
                  const FilterArray &strFilterTypes, int intFilterIndex,
                  const QString &strDefaultExt, const QString &strDialogTitle);
    // The chosen colour as 0x00BBGGRR, or -1 when cancelled.
    qint32 ShowColor(QWidget *frmObject, qint32 lngRGBInit);
    bool ShowFont(QWidget *frmObject, const QString &strDefaultFontName, int intDefaultFontSize,
                  bool bBold, bool bItalic, bool bUnderline, bool bStrikeThru);
    // Tells only whether the user confirmed; the printer chosen is not kept once the call returns.
    bool ShowPrint(QWidget *frmObject);
    bool ShowPrintSetup(QWidget *frmObject);

  private:
    enum class FileMode { Open, Save };

    bool osp(quint32 bit) const { return (m_openSaveOptions & bit) != 0; }
    void setOsp(quint32 bit, bool on)
    {
        // For example, masks 0x1 with bit 0x800 on give 0x801; off again they give 0x1.
        m_openSaveOptions = on ? m_openSaveOptions | bit : m_openSaveOptions & ~bit;
    }
    bool cp(quint32 bit) const { return (m_colorOptions & bit) != 0; }
    void setCp(quint32 bit, bool on)
    {
        m_colorOptions = on ? m_colorOptions | bit : m_colorOptions & ~bit;
    }

    // filterIndex counts from 1; a value outside 1 to filters.size() leaves the dialog's own first
    // filter selected.
    bool showFileDialog(FileMode mode, QWidget *owner, const QString &defaultFileName,
                        const QString &defaultFolder, const QStringList &filters, int filterIndex,
                        const QString &defaultExt, const QString &title, bool multi);
    // Every path and name result becomes "Error" and read-only becomes false.
    void setFileResultsFailed();
    void setFileResults(const QStringList &files, bool multi, bool readOnly);

    quint32 m_openSaveOptions = 0;
    quint32 m_colorOptions = 0;
    QString m_pathFile, m_path, m_file, m_extension, m_shortFile, m_shortPathFile;
    bool m_readOnly = false;
    QString m_fontName;
    qint16 m_fontSize = 0;
    bool m_fontBold = false, m_fontItalic = false, m_fontStrikeThru = false,
         m_fontUnderline = false;
};
