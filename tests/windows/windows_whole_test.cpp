// Every window of the program, opened as the program opens it, holds all of its controls
// whole at this desktop's fonts: no control reaches past its window and no caption is cut.
// One row per window; a new window gets its row here. The test runs at 96 dpi and, as
// test_windows *.144dpi, at 144 dpi.
#include "../shell/shell_fixture.h"

#include "document/frm_tasks.h"
#include "platform/component_host.h"
#include "shell/frm_ref.h"
#include "arm/ui/frm_arm.h"
#include "tools/frm_control.h"
#include "tools/frm_diagnostic.h"
#include "tools/frm_motors.h"
#include "widgets/elided_label.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QStatusBar>
#include <QAction>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QToolTip>
#include <QImage>
#include <QPixmap>
#include <QHelpEvent>

#include <algorithm>

namespace
{

QString Describe(const QWidget *widget)
{
    return QStringLiteral("%1 (%2)").arg(widget->objectName(),
                                         QLatin1String(widget->metaObject()->className()));
}

// The window lies within the available area of its screen.
void ExpectOnScreen(const QWidget *window)
{
    const QRect available = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    EXPECT_TRUE(available.contains(frame))
        << Describe(window).toStdString() << " at " << frame.x() << "," << frame.y() << " "
        << frame.width() << "x" << frame.height() << " is not within " << available.width()
        << "x" << available.height();
}

// Every control lies inside the window (or inside the scrolling view that holds a window's
// controls where the screen is too small for it), and every button and label is as large
// as its caption needs.
void ExpectWhole(QWidget *window)
{
    ASSERT_TRUE(window->isVisible()) << Describe(window).toStdString();
    QCoreApplication::processEvents();
    ExpectOnScreen(window);
    auto *content = window->findChild<QWidget *>(QStringLiteral("fitContent"));
    QWidget *outer = content ? content : window;
    const QRect bounds = outer->rect();
    int checked = 0;
    for (QWidget *child : outer->findChildren<QWidget *>()) {
        if (child->window() != window || !child->isVisibleTo(window))
            continue;
        ++checked;
        const QRect place(child->mapTo(outer, QPoint(0, 0)), child->size());
        EXPECT_TRUE(bounds.contains(place))
            << Describe(child).toStdString() << " at " << place.x() << "," << place.y() << " "
            << place.width() << "x" << place.height() << " past " << bounds.width() << "x"
            << bounds.height() << " of " << Describe(window).toStdString();
        const bool captioned =
            (qobject_cast<QAbstractButton *>(child) &&
             !static_cast<QAbstractButton *>(child)->text().isEmpty()) ||
            (qobject_cast<QLabel *>(child) && !static_cast<QLabel *>(child)->text().isEmpty());
        if (captioned) {
            const QSize needed = child->minimumSizeHint();
            EXPECT_TRUE(child->width() >= needed.width() && child->height() >= needed.height())
                << Describe(child).toStdString() << " is " << child->width() << "x"
                << child->height() << ", its caption needs " << needed.width() << "x"
                << needed.height();
        }
    }
    EXPECT_GT(checked, 0);
}

// What a user acts on, or reads as a control: whatever takes the focus, and the kinds of
// control a screen reader announces. A scroll area's own scroll bars and viewport are parts
// of it and speak through it.
bool Interactive(QWidget *widget)
{
    QWidget *parent = widget->parentWidget();
    QWidget *grandparent = parent ? parent->parentWidget() : nullptr;
    if (auto *area = qobject_cast<QAbstractScrollArea *>(parent); area && area->viewport() == widget)
        return false;
    if (qobject_cast<QScrollBar *>(widget) && qobject_cast<QAbstractScrollArea *>(grandparent) &&
        parent->objectName().startsWith(QLatin1String("qt_scrollarea_")))
        return false;
    return widget->focusPolicy() != Qt::NoFocus || qobject_cast<QAbstractButton *>(widget) ||
           qobject_cast<QAbstractSlider *>(widget) || qobject_cast<QAbstractSpinBox *>(widget) ||
           qobject_cast<QComboBox *>(widget) || qobject_cast<QLineEdit *>(widget) ||
           qobject_cast<QAbstractScrollArea *>(widget) || qobject_cast<QProgressBar *>(widget);
}

// Every control of the window has a name a screen reader can say.
void ExpectNamed(QWidget *window)
{
    int checked = 0;
    for (QWidget *child : window->findChildren<QWidget *>()) {
        if (child->window() != window || !child->isVisibleTo(window) || !Interactive(child))
            continue;
        ++checked;
        QAccessibleInterface *control = QAccessible::queryAccessibleInterface(child);
        ASSERT_NE(control, nullptr) << Describe(child).toStdString();
        EXPECT_FALSE(control->text(QAccessible::Name).trimmed().isEmpty())
            << Describe(child).toStdString() << " in " << Describe(window).toStdString()
            << " has no name";
    }
    EXPECT_GT(checked, 0);
}

class WindowsTest : public ShellTest
{
  public:
    FrmMain &main() { return *window; }
    AppState &appState() { return state; }
    SettingsStore &store() { return settings; }
    RcxControl &rcx() { return control; }

    // Ten tasks, the longest names Add Task gives.
    void fillTasks()
    {
        for (int slot = 2; slot <= kSlotCount; ++slot)
            state.program.Tasks(slot) = {QStringLiteral("New Task %1").arg(slot), QString()};
    }

  protected:
    void SetUp() override { loadWindow(); }
};

using Check = std::function<void(QWidget *)>;

struct WindowRow {
    const char *name;
    // Opens the window as the program does and runs `check` on it while it is shown.
    std::function<void(WindowsTest &, const Check &check)> open;
};

// Answers the next modal window with `check`, then closes it.
std::unique_ptr<ModalAnswer> CheckModal(const Check &check)
{
    return std::make_unique<ModalAnswer>([check](QWidget *modal) {
        check(modal);
        DismissModal(modal);
    });
}

const WindowRow kWindows[] = {
    {"frmMain",
     [](WindowsTest &t, const Check &check) {
         // A full error console: its last row must not hide under the status bars.
         QStringList lines;
         for (int i = 0; i < 30; ++i)
             lines << QStringLiteral("ARM;Q;%1").arg(i);
         t.appState().program.Tasks(1).Text = QStringLiteral("STARTPROG\r\n") +
                                              lines.join(QStringLiteral("\r\n")) +
                                              QStringLiteral("\r\nENDPROG");
         t.main().ShowTask(1);
         t.main().runMenuCommand(QStringLiteral("mnuProgramDebug"));
         t.main().show();
         check(&t.main());
         auto *errors = t.main().findChild<QListWidget *>(QStringLiteral("lstErrors"));
         const int rowHeight = errors->sizeHintForRow(0);
         EXPECT_EQ((errors->viewport()->height()) % rowHeight, 0) << "a row shows in part";
         t.main().hide();
     }},
    {"frmRef",
     [](WindowsTest &t, const Check &check) {
         // Opened by F1, beside the main window.
         t.main().show();
         t.main().runMenuCommand(QStringLiteral("mnuToolsRef"));
         FrmRef *sheet = t.main().referenceSheet();
         check(sheet);
         ExpectOnScreen(&t.main());
         sheet->close();
         ExpectOnScreen(&t.main());
         t.main().hide();
     }},
    {"frmTasks",
     [](WindowsTest &t, const Check &check) {
         t.fillTasks();
         FrmTasks tasks(t.appState().program, {}, &t.main());
         tasks.show();
         check(&tasks);
         auto *list = tasks.findChild<QListWidget *>(QStringLiteral("lstTasks"));
         ASSERT_EQ(list->count(), kSlotCount);
         for (int i = 0; i < list->count(); ++i) {
             const QListWidgetItem *item = list->item(i);
             const QRect place = list->visualItemRect(item);
             EXPECT_TRUE(list->viewport()->rect().contains(place)) << item->text().toStdString();
             EXPECT_GT(place.width(), list->fontMetrics().horizontalAdvance(item->text()))
                 << item->text().toStdString() << " is cut";
             // The selection covers the column's whole row, inside a margin.
             list->setCurrentRow(i);
             const QImage shown = list->viewport()->grab().toImage();
             const int y = place.center().y();
             const int column = list->gridSize().width();
             const int cell = place.left() - place.left() % column;
             const QColor base = list->palette().color(QPalette::Base);
             EXPECT_EQ(shown.pixelColor(cell, y), base) << item->text().toStdString();
             EXPECT_NE(shown.pixelColor(cell + column - 6, y), base) << item->text().toStdString();
         }
     }},
    {"Rename Task",
     [](WindowsTest &t, const Check &check) {
         t.fillTasks();
         FrmTasks tasks(t.appState().program, {}, &t.main());
         tasks.findChild<QListWidget *>(QStringLiteral("lstTasks"))->setCurrentRow(9);
         const auto answer = CheckModal(check);
         tasks.findChild<QPushButton *>(QStringLiteral("cmdRenameTask"))->click();
         EXPECT_TRUE(answer->answered());
     }},
    {"frmMotors",
     [](WindowsTest &t, const Check &check) {
         FrmMotors motors(t.appState().wiring, t.store(), &t.main());
         motors.show();
         check(&motors);
     }},
    {"frmControl",
     [](WindowsTest &t, const Check &check) {
         FrmControl panel(t.main(), t.appState().wiring, t.rcx());
         panel.show();
         check(&panel);
     }},
    {"frmDiagnostic",
     [](WindowsTest &t, const Check &check) {
         FrmDiagnostic panel(t.rcx(), [] { return false; }, &t.main());
         panel.show();
         check(&panel);
     }},
    {"frmArm",
     [](WindowsTest &t, const Check &check) {
         arm::FrmArm arm(t.store());
         arm.show();
         check(&arm);
     }},
    {"frmAbout",
     [](WindowsTest &t, const Check &check) {
         ASSERT_EQ(RegisterComponentLibrary(HALVEX_LIBRARY), QString());
         const auto answer = CheckModal(check);
         t.main().runMenuCommand(QStringLiteral("mnuHelpAbout"));
         EXPECT_TRUE(answer->answered());
     }},
};

// Opens every window of the table in turn and runs `check` on it.
void CheckEveryWindow(WindowsTest &test, const Check &check)
{
    for (const WindowRow &row : kWindows) {
        SCOPED_TRACE(row.name);
        bool opened = false;
        row.open(test, [&](QWidget *window) {
            opened = true;
            check(window);
        });
        EXPECT_TRUE(opened);
    }
}

TEST_F(WindowsTest, EveryWindowHoldsItsControlsWhole)
{
    CheckEveryWindow(*this, ExpectWhole);
}

TEST_F(WindowsTest, EveryControlOfEveryWindowHasAName)
{
    CheckEveryWindow(*this, ExpectNamed);
}

// The main window grows and shrinks: the editor and the error console take the room, the
// bars keep theirs; it can be maximized, and it comes back where and as large as it was.
TEST_F(WindowsTest, MainWindowGrowsAndRemembersItsSizeAndPlace)
{
    FrmMain &window = main();
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(window.windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
    window.runMenuCommand(QStringLiteral("mnuViewError"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect available = window.screen()->availableGeometry();
    EXPECT_LT(window.minimumWidth(), window.maximumWidth());
    EXPECT_LT(window.minimumHeight(), window.maximumHeight());
    auto *editor = window.findChild<QPlainTextEdit *>(QStringLiteral("txtProgram"));
    auto *errors = window.findChild<QListWidget *>(QStringLiteral("lstErrors"));
    auto *textInfo = window.findChild<QWidget *>(QStringLiteral("sbTextInfo"));
    const QSize first = window.size();
    const QSize editorBefore = editor->size();
    const int errorsBefore = errors->height();
    const int barsBefore = textInfo->height();

    // As much larger as this screen has room for.
    const int wider = std::clamp(available.width() - first.width() - 20, 0, 300);
    const int taller = std::clamp(available.height() - first.height() - 60, 0, 200);
    const QSize grown = first.grownBy({0, 0, wider, taller});
    window.resize(grown);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.size(), grown);
    EXPECT_EQ(editor->width(), editorBefore.width() + grown.width() - first.width());
    EXPECT_EQ(editor->height() + errors->height() > editorBefore.height() + errorsBefore,
              taller > 0);
    EXPECT_GE(errors->height(), errorsBefore);
    EXPECT_EQ(textInfo->height(), barsBefore);
    EXPECT_EQ(window.statusBar()->geometry().bottom(), window.height() - 1);
    ExpectWhole(&window);
    // As low as the screen leaves the whole frame on it (none where the window fills it).
    const int lowest = available.bottom() + 1 - window.frameGeometry().height();
    const QPoint place(available.left() + 10, std::min(available.top() + 15, lowest));
    window.move(place);
    QCoreApplication::processEvents();
    window.close();

    FrmMain again(appState(), rcx(), store());
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_EQ(again.size(), grown);
    EXPECT_EQ(again.pos(), place);
    again.showMaximized();
    QCoreApplication::processEvents();
    ExpectWhole(&again);
    again.close();
    FrmMain maximized(appState(), rcx(), store());
    maximized.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(maximized.isMaximized());
    maximized.close();
}

// A status text that does not fit ends in "…" and its tooltip holds it whole.
TEST_F(WindowsTest, StatusTextThatDoesNotFitIsElidedWithItAllAsTooltip)
{
    FrmMain &window = main();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *status = window.findChild<ElidedLabel *>(QStringLiteral("sbStatusText"));
    ASSERT_NE(status, nullptr);
    const auto tooltip = [status] {
        QToolTip::hideText();
        QHelpEvent ask(QEvent::ToolTip, QPoint(2, 2), status->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(status, &ask);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const QString longText =
        QStringLiteral("Paused: task 1, line 4 (shown: task 0, line 2); ") + QString(200, u'x');
    window.setStatusText(longText);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.statusText(), longText);
    EXPECT_TRUE(status->isElided());
    EXPECT_TRUE(status->shownText().endsWith(QChar(0x2026)));
    EXPECT_EQ(tooltip(), longText);
    EXPECT_LE(status->geometry().right(), window.width());
    window.setStatusText(QStringLiteral("Port not open"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(status->isElided());
    QToolTip::hideText();
    window.hide();
}

// Running Tasks is a panel of the main window beside the editor: framed, never a window of
// its own, never over the status bar.
TEST_F(WindowsTest, RunningTasksIsAPanelBesideTheEditor)
{
    FrmMain &window = main();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *dock = window.findChild<QDockWidget *>(QStringLiteral("dockRunTasks"));
    ASSERT_NE(dock, nullptr);
    EXPECT_FALSE(dock->isWindow());
    EXPECT_FALSE(dock->features() & QDockWidget::DockWidgetFloatable);
    window.action(QStringLiteral("mnuRunTasks"))->trigger();
    QCoreApplication::processEvents();
    ASSERT_TRUE(dock->isVisible());
    EXPECT_FALSE(dock->isFloating());
    EXPECT_EQ(window.dockWidgetArea(dock), Qt::RightDockWidgetArea);
    auto *editor = window.findChild<QPlainTextEdit *>(QStringLiteral("txtProgram"));
    const QRect editorPlace(editor->mapTo(&window, QPoint(0, 0)), editor->size());
    EXPECT_LE(editorPlace.right(), dock->geometry().left()) << "beside the editor";
    EXPECT_LE(dock->geometry().bottom(), window.statusBar()->geometry().top());
    auto *list = dock->findChild<QListWidget *>(QStringLiteral("lstRunTasks"));
    EXPECT_GT(list->frameWidth(), 0);
    ExpectWhole(&window);
    window.action(QStringLiteral("mnuRunTasks"))->trigger();
    EXPECT_FALSE(dock->isVisible());
    EXPECT_EQ(dock->windowHandle(), nullptr) << "no window of its own to map";
    window.hide();
}

// Where the screen has room for it, the whole designed text shows without scrolling;
// where it has not, the sheet fits the screen and its text scrolls to every line's end.
TEST_F(WindowsTest, ReferenceSheetShowsItsWholeDesignedTextOrScrollsToIt)
{
    FrmRef sheet;
    sheet.show();
    auto *text = sheet.findChild<QPlainTextEdit *>(QStringLiteral("Text1"));
    ASSERT_NE(text, nullptr);
    QCoreApplication::processEvents();
    ExpectOnScreen(&sheet);
    const bool room =
        sheet.screen()->availableGeometry().size().expandedTo(sheet.wholeSize()) ==
        sheet.screen()->availableGeometry().size();
    if (room) {
        EXPECT_EQ(text->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(text->horizontalScrollBar()->maximum(), 0);
    } else {
        EXPECT_GT(text->verticalScrollBar()->maximum(), 0);
    }
    // The last designed line, and the end of every line, can be seen.
    QTextCursor end(text->document());
    end.movePosition(QTextCursor::End);
    text->setTextCursor(end);
    text->ensureCursorVisible();
    EXPECT_TRUE(text->viewport()->rect().contains(text->cursorRect(end))) << "last line";
    for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
        QTextCursor lineEnd(block);
        lineEnd.movePosition(QTextCursor::EndOfBlock);
        text->setTextCursor(lineEnd);
        text->ensureCursorVisible();
        EXPECT_TRUE(text->viewport()->rect().contains(text->cursorRect(lineEnd)))
            << block.text().toStdString();
    }
}

// Esc closes the sheet, as its close box does.
TEST_F(WindowsTest, EscClosesTheReferenceSheet)
{
    main().show();
    main().runMenuCommand(QStringLiteral("mnuToolsRef"));
    FrmRef *sheet = main().referenceSheet();
    ASSERT_TRUE(sheet->isVisible());
    QTest::keyClick(sheet->findChild<QPlainTextEdit *>(QStringLiteral("Text1")), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    main().hide();
}

} // namespace

namespace
{

// Each run tests what it says: the offscreen screen has the size and resolution asked for
// (a desktop's 1920x1200 unless a run asks for another).
TEST(WindowsScreen, IsTheOneAsked)
{
    QByteArray asked = qgetenv("XIMORA_TEST_SCREEN");
    if (!asked.contains('@')) {
        const QByteArray dpi = qgetenv("XIMORA_TEST_DPI");
        asked = (asked.isEmpty() ? QByteArray("1920x1200") : asked) + '@' +
                (dpi.isEmpty() ? QByteArray("96") : dpi);
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QString size = QStringLiteral("%1x%2@%3")
                             .arg(screen->geometry().width())
                             .arg(screen->geometry().height())
                             .arg(qRound(screen->logicalDotsPerInch()));
    EXPECT_EQ(size.toStdString(), asked.toStdString());
}

} // namespace
