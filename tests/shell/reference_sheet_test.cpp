// The reference sheet's keyboard and its text when narrowed: F1 gives it the keyboard so
// Esc closes it at once; narrowed beside the main window it wraps its notes, none is cut.
#include "shell/frm_ref.h"
#include "shell_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

namespace
{

TEST_F(ShellTest, F1GivesTheSheetTheKeyboardSoEscClosesIt)
{
    FrmMain &window = loadWindow();
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F1);
    FrmRef *sheet = window.referenceSheet();
    ASSERT_TRUE(sheet->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == sheet; }, 5000));
    // Also when it is open already and the main window has the keyboard.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // What the first F1 still had queued lands now, not while the second is awaited.
    QCoreApplication::processEvents();
    QTest::keyClick(&window, Qt::Key_F1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == sheet; }, 5000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
}

// Every line of the sheet's text fits the width it is shown in: `lines` counts the laid-out
// lines, `cut` the ones wider than the view.
struct TextFit {
    int lines = 0, cut = 0;
};

TextFit FitOf(const QPlainTextEdit *text)
{
    TextFit fit;
    const int width = text->viewport()->width();
    for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            fit.lines++;
            if (layout->lineAt(i).naturalTextWidth() > width)
                fit.cut++;
        }
    }
    return fit;
}

TEST_F(ShellTest, ANarrowedSheetWrapsItsNotesAndCutsNoText)
{
    FrmMain &window = loadWindow();
    FrmRef *sheet = window.referenceSheet();
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    auto *text = sheet->findChild<QPlainTextEdit *>("Text1");
    const int blocks = text->document()->blockCount();
    sheet->limitSize(sheet->wholeSize());
    EXPECT_EQ(FitOf(text).lines, blocks) << "with room for it, no line wraps";

    // As narrow as a small screen at 144 dpi leaves it beside the main window.
    sheet->limitSize(QSize(sheet->readableWidth(), sheet->wholeSize().height()));
    EXPECT_EQ(sheet->width(), sheet->readableWidth());
    const TextFit narrowed = FitOf(text);
    EXPECT_EQ(narrowed.cut, 0);
    EXPECT_GT(narrowed.lines, blocks) << "the notes wrap";
    EXPECT_EQ(text->horizontalScrollBar()->maximum(), 0);
    sheet->close();
}

// The offscreen display tells no lock key state: no CAPS, NUM or SCRL panel stands grey as
// if the key were off.
TEST_F(ShellTest, LockPanelsThatCannotReadTheStateAreHidden)
{
    FrmMain &window = loadWindow();
    window.show();
    for (const char *panel : {"sbTextInfoPanel4", "sbTextInfoPanel5", "sbTextInfoPanel7"})
        EXPECT_TRUE(window.findChild<QLabel *>(panel)->isHidden()) << panel;
    EXPECT_FALSE(window.findChild<QLabel *>("sbTextInfoPanel6")->isHidden()) << "INS";
}

} // namespace
