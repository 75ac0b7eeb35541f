/*
 * Drives CommonDialog's open, save, colour, font and print dialogs through the real Qt dialogs.
 * Each test queues an answer with AnswerNextModal before the blocking Show call, and that answer
 * runs once the dialog is modal. File tests use a temporary folder of three files, type a name
 * once the file list has loaded, and check the OSR result strings. After a cancel these read
 * "Error". Option tests set each OSP and CP property through member pointers and compare the two
 * bit masks they fill. FilterArray pairs a lower bound with its items, and mismatched name and
 * type arrays must throw error 1000 before any dialog opens.
 */
#include "dialogs/common_dialog.h"
#include "modal_answer.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>

#include <functional>

namespace
{

// Both arrays start at bound 1, so filter index 1 is the *.OBX filter and index 2 is All Files.
// Names and types must match item for item.
const FilterArray kProgramNames{1, {"Robotic Arm Programs (*.OBX)", "All Files (*.*)"}};
const FilterArray kProgramTypes{1, {"*.OBX", "*.*"}};

// Creates an empty file. ASSERT here ends only this helper, so a failed open marks the test failed
// without stopping the caller.
void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// The file dialog fills its list in the background and resets its name field when the folder
// arrives, so answers wait for the list first (every test folder shows at least one file).
void WaitForFileList(QWidget *dialog)
{
    auto *list = dialog->findChild<QListView *>("listView");
    ASSERT_NE(list, nullptr);
    (void)QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) > 0; }, 5000);
}

// Types a name relative to the dialog's folder, once that folder's list has arrived.
void TypeFileName(QWidget *dialog, const QString &name)
{
    WaitForFileList(dialog);
    auto *edit = dialog->findChild<QLineEdit *>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    edit->setText(name);
}

// Answers the next file dialog by typing `answer` into it and pressing its accept button.
void AnswerFileDialog(const QString &answer, QString *titleSeen = nullptr)
{
    // titleSeen is captured by value as a pointer. It must outlive the Show call that runs this
    // answer, which holds because the callers wait on that call.
    AnswerNextModal([answer, titleSeen](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        if (titleSeen)
            *titleSeen = dialog->windowTitle();
        TypeFileName(dialog, answer);
        static_cast<QDialog *>(dialog)->accept();
    });
}

void RejectNextModal()
{
    AnswerNextModal([](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });
}

// Opens with filter 1 and default extension ".obx", and without multiple selection: the last
// argument is true only in the multi-select test. An empty folder is passed when none is given.
bool ShowOpenProgram(CommonDialog &dialog, const QString &folder = QString())
{
    return dialog.ShowOpen(nullptr, QString(), folder, kProgramNames, kProgramTypes, 1, ".obx",
                           "Open Program", false);
}

bool ShowSaveProgram(CommonDialog &dialog, const QString &folder = QString())
{
    return dialog.ShowSave(nullptr, QString(), folder, kProgramNames, kProgramTypes, 1, ".obx",
                           "Save Program");
}

// One pair of filter arrays that differ in lower bound, in size, or in both. PrintTo labels a case
// as bounds, for example "names 1-2 types 0-1".
struct FilterBoundsCase {
    FilterArray names;
    FilterArray types;
};

void PrintTo(const FilterBoundsCase &c, std::ostream *os)
{
    *os << "names " << c.names.lowerBound << "-" << c.names.upperBound() << " types "
        << c.types.lowerBound << "-" << c.types.upperBound();
}

class FilterBoundsTest : public ::testing::TestWithParam<FilterBoundsCase>
{
};

// Each case breaks the match one way: bounds 1 and 0 with equal sizes, sizes 2 and 3 with equal
// bounds, and both at once. ShowOpen and ShowSave must each reject every case.
TEST_P(FilterBoundsTest, MismatchedArraysRaiseError1000WithoutADialog)
{
    const auto &c = GetParam();
    using Show = std::function<bool(CommonDialog &)>;
    const std::pair<QString, Show> methods[] = {
        {"ShowOpen",
         [&](CommonDialog &d) {
             return d.ShowOpen(nullptr, {}, {}, c.names, c.types, 1, ".obx", "Open", false);
         }},
        {"ShowSave",
         [&](CommonDialog &d) {
             return d.ShowSave(nullptr, {}, {}, c.names, c.types, 1, ".obx", "Save");
         }},
    };
    for (const auto &[source, show] : methods) {
        CommonDialog dialog;
        bool dialogShown = false;
        // A shown dialog would be recorded and then rejected, so a wrongly opened dialog cannot
        // block the test.
        AnswerNextModal(
            [&](QWidget *modal) {
                dialogShown = true;
                static_cast<QDialog *>(modal)->reject();
            },
            5);
        try {
            show(dialog);
            // Reached only when the Show call returns normally instead of throwing.
            ADD_FAILURE() << "no error from " << source.toStdString();
        } catch (const CommonDialogError &error) {
            EXPECT_EQ(error.number, 1000);
            EXPECT_EQ(error.source, source);
            EXPECT_EQ(error.description,
                      "The boundaries and sizes of the Filter arrays must be the same.");
        }
        // Gives a dialog opened by mistake 100 ms of events to meet the queued answer before
        // dialogShown is read.
        QTest::qWait(100);
        EXPECT_FALSE(dialogShown);
        // A refused call leaves the result empty. It is not set to "Error" the way a cancel does.
        EXPECT_EQ(dialog.OSRPathFile(), QString());
    }
}

INSTANTIATE_TEST_SUITE_P(Bounds, FilterBoundsTest,
                         ::testing::Values(FilterBoundsCase{{1, {"a", "b"}}, {0, {"*.a", "*.b"}}},
                                           FilterBoundsCase{{1, {"a", "b"}},
                                                            {1, {"*.a", "*.b", "*.c"}}},
                                           FilterBoundsCase{{0, {"a"}}, {1, {"*.a", "*.b"}}}));

// Describes one boolean property: which mask holds it (colour or open/save), its bit in that mask,
// and member pointers to its getter and setter.
struct OptionProperty {
    const char *name;
    bool colour;
    quint32 bit;
    bool (CommonDialog::*get)() const;
    void (CommonDialog::*set)(bool);
};

// The two masks are separate. CPFullOpen's 0x2 and OSPPromptIfExists's 0x2 therefore never meet:
// each test reads only its own mask.
const OptionProperty kOptions[] = {
    {"OSPCheckReadOnly", false, 0x1, &CommonDialog::OSPCheckReadOnly,
     &CommonDialog::setOSPCheckReadOnly},
    {"OSPPromptIfExists", false, 0x2, &CommonDialog::OSPPromptIfExists,
     &CommonDialog::setOSPPromptIfExists},
    {"OSPHideReadOnly", false, 0x4, &CommonDialog::OSPHideReadOnly,
     &CommonDialog::setOSPHideReadOnly},
    {"OSPPreserveCurrentDirectory", false, 0x8, &CommonDialog::OSPPreserveCurrentDirectory,
     &CommonDialog::setOSPPreserveCurrentDirectory},
    {"OSPNoValidate", false, 0x100, &CommonDialog::OSPNoValidate, &CommonDialog::setOSPNoValidate},
    {"OSPPathMustExist", false, 0x800, &CommonDialog::OSPPathMustExist,
     &CommonDialog::setOSPPathMustExist},
    {"OSPFileMustExist", false, 0x1000, &CommonDialog::OSPFileMustExist,
     &CommonDialog::setOSPFileMustExist},
    {"OSPPromptCreateIfNotExists", false, 0x2000, &CommonDialog::OSPPromptCreateIfNotExists,
     &CommonDialog::setOSPPromptCreateIfNotExists},
    {"OSPIgnoreSharing", false, 0x4000, &CommonDialog::OSPIgnoreSharing,
     &CommonDialog::setOSPIgnoreSharing},
    {"OSPNoTestFile", false, 0x10000, &CommonDialog::OSPNoTestFile,
     &CommonDialog::setOSPNoTestFile},
    {"OSPHideNetworkButton", false, 0x20000, &CommonDialog::OSPHideNetworkButton,
     &CommonDialog::setOSPHideNetworkButton},
    {"OSPReturnShortcutFile", false, 0x100000, &CommonDialog::OSPReturnShortcutFile,
     &CommonDialog::setOSPReturnShortcutFile},
    {"CPFullOpen", true, 0x2, &CommonDialog::CPFullOpen, &CommonDialog::setCPFullOpen},
    {"CPDisableFullOpen", true, 0x4, &CommonDialog::CPDisableFullOpen,
     &CommonDialog::setCPDisableFullOpen},
    {"CPSolidColorsOnly", true, 0x80, &CommonDialog::CPSolidColorsOnly,
     &CommonDialog::setCPSolidColorsOnly},
    {"CPAnyColor", true, 0x100, &CommonDialog::CPAnyColor, &CommonDialog::setCPAnyColor},
};

TEST(CommonDialogOptions, EachPropertyOwnsOneBitOfItsOwnSet)
{
    for (const OptionProperty &option : kOptions) {
        SCOPED_TRACE(option.name);
        CommonDialog dialog;
        EXPECT_FALSE((dialog.*option.get)());
        (dialog.*option.set)(true);
        EXPECT_TRUE((dialog.*option.get)());
        // For example, setting only OSPNoTestFile must give openSaveOptions 0x10000 and leave
        // colorOptions at 0.
        EXPECT_EQ(option.colour ? dialog.colorOptions() : dialog.openSaveOptions(), option.bit);
        EXPECT_EQ(option.colour ? dialog.openSaveOptions() : dialog.colorOptions(), 0u);
        // Only options of the same set are checked here. The other set is already covered by its
        // whole mask reading 0.
        for (const OptionProperty &other : kOptions) {
            if (&other != &option && other.colour == option.colour) {
                EXPECT_FALSE((dialog.*other.get)()) << other.name;
            }
        }
        (dialog.*option.set)(false);
        // Setting the option back to false must leave both masks at 0, so clearing removes exactly
        // the bit that setting added.
        EXPECT_EQ(dialog.openSaveOptions() | dialog.colorOptions(), 0u);
    }
}

// Clearing bits that were never set must not disturb the bits that were. CheckReadOnly 0x1 plus
// PromptIfExists 0x2 gives 0x3, and CPFullOpen lands in the colour mask as 0x2.
TEST(CommonDialogOptions, ClearingAnotherBitLeavesTheSetAlone)
{
    CommonDialog dialog;
    dialog.setOSPCheckReadOnly(true);
    dialog.setOSPHideReadOnly(false);
    dialog.setCPFullOpen(false);
    EXPECT_EQ(dialog.openSaveOptions(), 0x1u);
    dialog.setCPFullOpen(true);
    dialog.setOSPPromptIfExists(true);
    EXPECT_EQ(dialog.openSaveOptions(), 0x3u);
    EXPECT_EQ(dialog.colorOptions(), 0x2u);
}

class CommonDialogFiles : public ::testing::Test
{
  protected:
    // One upper-case name with an extension, one name without an extension, and one lower-case
    // .obx name. The last shows that the *.OBX filter matches regardless of case.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        touch(dir.filePath("B.TXT"));
        touch(dir.filePath("README"));
        touch(dir.filePath("prog.obx"));
    }
    // Ends with a slash because single-file results give OSRPath with its trailing separator,
    // while the multi-select result gives it without one.
    QString folder() const { return QDir(dir.path()).absolutePath() + "/"; }

    QTemporaryDir dir;
    CommonDialog dialog;
};

// The chosen name split into folder, name and extension, with its short form (the path
// itself, nothing for a file that does not exist yet).
TEST_F(CommonDialogFiles, TheChosenFileIsSplitIntoItsParts)
{
    const struct {
        const char *name;
        bool save, mustExist; // Save, or Open; file and path must exist
        const char *defaultExt, *typed, *title;
        const char *file, *extension; // the expected parts
        bool exists;                  // a short form
    } cases[] = {
        {"open", false, true, ".obx", "B.TXT", "Open Program", "B.TXT", "TXT", true},
        {"open, no extension", false, false, "", "README", "Open", "README", "", true},
        {"save under a new name", true, false, ".obx", "newprog", "Save Program", "newprog.obx",
         "obx", false},
        {"save after an open that asked for existing files", true, true, ".obx", "fresh.obx",
         "Save Program", "fresh.obx", "obx", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's one dialog is reused across cases, so each case sets both must-exist
        // options itself rather than inheriting the last case's.
        dialog.setOSPFileMustExist(c.mustExist);
        dialog.setOSPPathMustExist(c.mustExist);
        dialog.setOSPHideReadOnly(true);
        QString title;
        AnswerFileDialog(c.typed, &title);
        // Save uses filter 1 and Open uses filter 2, All Files, so that B.TXT and README are
        // listed and can be chosen.
        ASSERT_TRUE(c.save ? dialog.ShowSave(nullptr, {}, dir.path(), kProgramNames, kProgramTypes,
                                             1, c.defaultExt, c.title)
                           : dialog.ShowOpen(nullptr, {}, dir.path(), kProgramNames, kProgramTypes,
                                             2, c.defaultExt, c.title, false));
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(dialog.OSRPathFile(), folder() + c.file);
        EXPECT_EQ(dialog.OSRPath(), folder());
        EXPECT_EQ(dialog.OSRFile(), c.file);
        EXPECT_EQ(dialog.OSRExtension(), c.extension);
        // The short forms equal the full path and name for a file that exists, and are empty for
        // one that does not exist yet. "newprog" gains ".obx" from the default extension before
        // the split.
        EXPECT_EQ(dialog.OSR83PathFile(), c.exists ? folder() + c.file : QString());
        EXPECT_EQ(dialog.OSR83File(), c.exists ? QString(c.file) : QString());
        EXPECT_FALSE(dialog.OSRReadOnly());
    }
}

TEST_F(CommonDialogFiles, SaveAsksBeforeReplacingWhenToldTo)
{
    // With prompt off, no answer for a message box is queued and question stays empty. The replace
    // then goes ahead silently.
    for (bool prompt : {false, true}) {
        CommonDialog save;
        save.setOSPPromptIfExists(prompt);
        QString question;
        // The inner answer is queued before accept, so it is already waiting when accept raises
        // the "replace?" question.
        AnswerNextModal([&](QWidget *modal) {
            TypeFileName(modal, "prog.obx");
            if (prompt) {
                AnswerNextModal([&](QWidget *box) {
                    auto *messageBox = qobject_cast<QMessageBox *>(box);
                    ASSERT_NE(messageBox, nullptr);
                    question = messageBox->text();
                    messageBox->button(QMessageBox::Yes)->click();
                });
            }
            static_cast<QDialog *>(modal)->accept();
        });
        ASSERT_TRUE(ShowSaveProgram(save, dir.path()));
        EXPECT_EQ(question.contains("prog.obx"), prompt) << question.toStdString();
        EXPECT_EQ(save.OSRPathFile(), folder() + "prog.obx");
        EXPECT_EQ(save.OSR83File(), "prog.obx");
        EXPECT_EQ(save.OSPPromptIfExists(), prompt); // options stay set after a Show
    }
}

// The typed folder does not exist. Accept must warn and keep the dialog open. The answer then
// rejects it, so ShowSave returns false and the result reads "Error".
TEST_F(CommonDialogFiles, MissingFolderIsRefusedWhenThePathMustExist)
{
    dialog.setOSPPathMustExist(true);
    QString warning;
    bool stillOpen = false;
    AnswerNextModal([&](QWidget *modal) {
        TypeFileName(modal, folder() + "nowhere/new.obx");
        AnswerNextModal([&](QWidget *box) {
            warning = qobject_cast<QMessageBox *>(box)->text();
            static_cast<QDialog *>(box)->accept();
        });
        static_cast<QDialog *>(modal)->accept();
        // Read straight after accept. The warning box's answer has already run inside that call.
        stillOpen = modal->isVisible();
        static_cast<QDialog *>(modal)->reject();
    });
    EXPECT_FALSE(ShowSaveProgram(dialog, dir.path()));
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(warning.contains("nowhere")) << warning.toStdString();
    EXPECT_EQ(dialog.OSRPathFile(), "Error");
}

TEST_F(CommonDialogFiles, OpeningAMissingFileAsksFirstWhenTold)
{
    dialog.setOSPPromptCreateIfNotExists(true);
    // Answering No keeps the dialog open, and the answer then rejects it, so ShowOpen returns
    // false. Answering Yes returns true. The final OSRPathFile comes from the Yes round.
    for (auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        QString question;
        AnswerNextModal([&](QWidget *modal) {
            TypeFileName(modal, "later.obx");
            AnswerNextModal([&](QWidget *box) {
                auto *messageBox = qobject_cast<QMessageBox *>(box);
                ASSERT_NE(messageBox, nullptr);
                question = messageBox->text();
                messageBox->button(answer)->click();
            });
            static_cast<QDialog *>(modal)->accept();
            if (modal->isVisible())
                static_cast<QDialog *>(modal)->reject();
        });
        EXPECT_EQ(ShowOpenProgram(dialog, dir.path()), answer == QMessageBox::Yes);
        EXPECT_TRUE(question.contains("later.obx")) << question.toStdString();
    }
    EXPECT_EQ(dialog.OSRPathFile(), folder() + "later.obx");
}

// A successful open first fills the results with real values. Each later cancel, of Open and then
// of Save, must overwrite all six strings with "Error" and clear read-only.
TEST_F(CommonDialogFiles, CancelSetsEveryResultToError)
{
    AnswerFileDialog("B.TXT");
    ASSERT_TRUE(ShowOpenProgram(dialog, dir.path()));
    for (int i = 0; i < 2; ++i) {
        RejectNextModal();
        EXPECT_FALSE(i == 0 ? ShowOpenProgram(dialog) : ShowSaveProgram(dialog));
        for (const QString &result :
             {dialog.OSRPathFile(), dialog.OSRPath(), dialog.OSRFile(), dialog.OSRExtension(),
              dialog.OSR83File(), dialog.OSR83PathFile()})
            EXPECT_EQ(result, "Error");
        EXPECT_FALSE(dialog.OSRReadOnly());
    }
}

// Index 1 (*.OBX) lists only prog.obx despite its lower-case extension, and index 2 lists all
// three files. The type combo shows the caller's filter names unchanged.
TEST_F(CommonDialogFiles, FiltersShowTheCallersNamesAndMatchIgnoringCase)
{
    const struct {
        int index;
        QStringList shown;
    } cases[] = {{1, {"prog.obx"}}, {2, {"B.TXT", "prog.obx", "README"}}};
    for (const auto &c : cases) {
        QStringList shown, filters;
        AnswerNextModal([&](QWidget *modal) {
            WaitForFileList(modal);
            auto *list = modal->findChild<QListView *>("listView");
            for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
                shown << list->model()->index(row, 0, list->rootIndex()).data().toString();
            auto *types = modal->findChild<QComboBox *>("fileTypeCombo");
            for (int i = 0; i < types->count(); ++i)
                filters << types->itemText(i);
            static_cast<QDialog *>(modal)->reject();
        });
        dialog.ShowOpen(nullptr, {}, dir.path(), kProgramNames, kProgramTypes, c.index, ".obx",
                        "Open Program", false);
        // Sorted so the comparison does not depend on the order in which the dialog lists its
        // rows.
        shown.sort(Qt::CaseInsensitive);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(filters, kProgramNames.items);
    }
}

// With OSPCheckReadOnly set, the read-only box is shown and, left untouched, is reported as
// read-only. Once OSPHideReadOnly is also set, the box is absent.
TEST_F(CommonDialogFiles, ReadOnlyBoxIsOfferedUnlessHiddenAndReported)
{
    dialog.setOSPCheckReadOnly(true);
    bool boxSeen = false;
    AnswerNextModal([&](QWidget *modal) {
        auto *dialogWidget = qobject_cast<QFileDialog *>(modal);
        boxSeen = modal->findChild<QWidget *>("chkReadOnly") != nullptr;
        TypeFileName(modal, "B.TXT");
        static_cast<QDialog *>(dialogWidget)->accept();
    });
    ASSERT_TRUE(ShowOpenProgram(dialog, dir.path()));
    EXPECT_TRUE(boxSeen);
    EXPECT_TRUE(dialog.OSRReadOnly());

    dialog.setOSPHideReadOnly(true);
    AnswerNextModal([&](QWidget *modal) {
        boxSeen = modal->findChild<QWidget *>("chkReadOnly") != nullptr;
        static_cast<QDialog *>(modal)->reject();
    });
    ShowOpenProgram(dialog, dir.path());
    EXPECT_FALSE(boxSeen);
}

// Two quoted names are picked at once. OSRPath is the folder without a trailing slash, and OSRFile
// joins the names with spaces. OSRPathFile is folder, space and names, and the extension and short
// path are empty.
TEST_F(CommonDialogFiles, MultipleSelectionListsFolderAndNames)
{
    AnswerNextModal([&](QWidget *modal) {
        auto *fileDialog = qobject_cast<QFileDialog *>(modal);
        TypeFileName(modal, "\"B.TXT\" \"prog.obx\"");
        static_cast<QDialog *>(fileDialog)->accept();
    });
    ASSERT_TRUE(dialog.ShowOpen(nullptr, {}, dir.path(), kProgramNames, kProgramTypes, 2, "",
                                "Open", true));
    const QString base = QDir(dir.path()).absolutePath();
    EXPECT_EQ(dialog.OSRPath(), base);
    EXPECT_EQ(dialog.OSRFile(), "B.TXT prog.obx");
    EXPECT_EQ(dialog.OSRPathFile(), base + " B.TXT prog.obx");
    EXPECT_EQ(dialog.OSRExtension(), "");
    EXPECT_EQ(dialog.OSR83PathFile(), "");
}

// The default extension goes only onto a dotless name that does not exist as typed.
TEST_F(CommonDialogFiles, OpenTakesAnExistingDotlessNameAsTyped)
{
    // Worked cases: with no file "prog" beside it, "prog" gains ".obx" and opens prog.obx. With
    // the twin present, "prog" exists as typed and is taken unchanged. "prog.obx" has a dot, so
    // the default extension is never added.
    const struct {
        const char *typed;
        bool dotlessTwin; // a file "prog" beside prog.obx
        const char *opened;
    } cases[] = {
        {"README", false, "README"},
        {"prog", false, "prog.obx"},
        {"prog", true, "prog"},
        {"prog.obx", true, "prog.obx"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.dotlessTwin ? " beside its twin" : ""));
        // The folder persists across cases, so each case creates or removes its twin explicitly.
        if (c.dotlessTwin)
            touch(dir.filePath("prog"));
        else
            QFile::remove(dir.filePath("prog"));
        dialog.setOSPFileMustExist(true);
        AnswerFileDialog(c.typed);
        ASSERT_TRUE(dialog.ShowOpen(nullptr, {}, dir.path(), kProgramNames, kProgramTypes, 2,
                                    ".obx", "Open Program", false));
        EXPECT_EQ(dialog.OSRPathFile(), folder() + c.opened);
    }
}

// Colours come back as 0x00BBGGRR: red 0x10, green 0x20 and blue 0x30 read as 0x00302010. An
// untouched accept returns the starting colour, and a cancel returns -1.
TEST(CommonDialogColor, ReturnsTheChosenColourOrMinusOne)
{
    CommonDialog dialog;
    AnswerNextModal([](QWidget *modal) { static_cast<QDialog *>(modal)->accept(); });
    EXPECT_EQ(dialog.ShowColor(nullptr, 0x00336699), 0x00336699);

    AnswerNextModal([](QWidget *modal) {
        qobject_cast<QColorDialog *>(modal)->setCurrentColor(QColor(0x10, 0x20, 0x30));
        static_cast<QDialog *>(modal)->accept();
    });
    EXPECT_EQ(dialog.ShowColor(nullptr, 0), 0x00302010);

    RejectNextModal();
    EXPECT_EQ(dialog.ShowColor(nullptr, 0x00336699), -1);
}

// Qt's font dialog takes whole sizes only, typed into the field with a number validator.
void TypeFontSize(QWidget *fontDialog, const QString &size)
{
    // The size field is found as the only line edit that carries a validator. The test fails if
    // none has one.
    for (auto *edit : fontDialog->findChildren<QLineEdit *>()) {
        if (edit->validator()) {
            edit->setText(size);
            return;
        }
    }
    ADD_FAILURE() << "no size field";
}

TEST(CommonDialogFont, ReportsTheChosenFontAndCancelSaysError)
{
    const struct {
        const char *typed;
        int expected;
    } cases[] = {{"14", 14}, {"9", 9}};
    for (const auto &c : cases) {
        CommonDialog dialog;
        AnswerNextModal([&](QWidget *modal) {
            TypeFontSize(modal, c.typed);
            static_cast<QDialog *>(modal)->accept();
        });
        // Only the size is typed, so the style flags come back as they were passed in: bold and
        // strikethrough on, underline off.
        ASSERT_TRUE(dialog.ShowFont(nullptr, "Nimbus Sans", 9, true, true, false, true));
        EXPECT_EQ(dialog.FontSize(), c.expected) << c.typed;
        EXPECT_EQ(dialog.FontName(), "Nimbus Sans");
        EXPECT_TRUE(dialog.FontBold());
        EXPECT_TRUE(dialog.FontStrikeThru());
        EXPECT_FALSE(dialog.FontUnderline());
    }
    CommonDialog dialog;
    RejectNextModal();
    // A cancel resets every font result: name "Error", size 0 and all styles off, even though all
    // four styles were passed in as on.
    EXPECT_FALSE(dialog.ShowFont(nullptr, "Nimbus Sans", 9, true, true, true, true));
    EXPECT_EQ(dialog.FontName(), "Error");
    EXPECT_EQ(dialog.FontSize(), 0);
    EXPECT_FALSE(dialog.FontBold() || dialog.FontItalic() || dialog.FontStrikeThru() ||
                 dialog.FontUnderline());
}

TEST(CommonDialogPrint, CancelledPrintDialogsReturnFalse)
{
    CommonDialog dialog;
    RejectNextModal();
    EXPECT_FALSE(dialog.ShowPrint(nullptr));
    RejectNextModal();
    EXPECT_FALSE(dialog.ShowPrintSetup(nullptr));
}

// Every call starts with 16 black custom colours; none survives it or reaches a file.
TEST(CommonDialogColor, CustomColoursStartBlackAndAreNotKept)
{
    // The same CommonDialog is used for both calls. The second call must still see 16 black
    // colours, although the first call put red into slot 3.
    CommonDialog dialog;
    for (int call = 0; call < 2; ++call) {
        QList<QColor> seen;
        AnswerNextModal([&](QWidget *modal) {
            for (int i = 0; i < QColorDialog::customCount(); ++i)
                seen << QColorDialog::customColor(i);
            // What the user adds to the custom colours while the dialog is open.
            QColorDialog::setCustomColor(3, QColor(Qt::red));
            static_cast<QDialog *>(modal)->accept();
        });
        dialog.ShowColor(nullptr, 0);
        EXPECT_EQ(seen, QList<QColor>(16, QColor(Qt::black))) << "call " << call;
    }
    // The organisation and key Qt's colour dialog uses for its own settings. Neither the key nor
    // the file may appear after the calls.
    const QSettings qtOwn(QSettings::UserScope, QStringLiteral("QtProject"));
    EXPECT_FALSE(qtOwn.contains("Qt/customColors/3")) << qtOwn.fileName().toStdString();
    EXPECT_FALSE(QFile::exists(qtOwn.fileName())) << qtOwn.fileName().toStdString();
}

// Sizes outside 1 to 255 points are refused with a word, and the dialog stays open.
TEST(CommonDialogFont, SizesOutsideOneTo255AreRefused)
{
    const struct {
        const char *typed;
        bool accepted;
    } cases[] = {{"1", true}, {"255", true}, {"256", false}, {"300", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        CommonDialog dialog;
        QString warning;
        bool stayedOpen = false;
        AnswerNextModal([&](QWidget *modal) {
            TypeFontSize(modal, c.typed);
            if (!c.accepted)
                AnswerNextModal([&](QWidget *box) {
                    if (auto *message = qobject_cast<QMessageBox *>(box))
                        warning = message->text();
                    DismissModal(box);
                });
            static_cast<QDialog *>(modal)->accept();
            // Read straight after accept. A refused size leaves the dialog visible, so it must be
            // rejected here to end the Show call.
            stayedOpen = modal->isVisible();
            if (stayedOpen)
                static_cast<QDialog *>(modal)->reject();
        });
        EXPECT_EQ(dialog.ShowFont(nullptr, "Nimbus Sans", 9, false, false, false, false),
                  c.accepted);
        EXPECT_EQ(stayedOpen, !c.accepted);
        if (c.accepted)
            EXPECT_EQ(dialog.FontSize(), QString(c.typed).toInt());
        else
            EXPECT_EQ(warning, "The size must be from 1 to 255 points.");
    }
}

} // namespace
