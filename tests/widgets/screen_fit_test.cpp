#include "widgets/screen_fit.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

// A window laid out at fixed places and larger than any test screen.
struct LargeWindow {
    QDialog window;
    QPushButton *first = new QPushButton(QStringLiteral("First"), &window);
    QPushButton *hidden = new QPushButton(QStringLiteral("Hidden"), &window);
    QPushButton *last = new QPushButton(QStringLiteral("Last"), &window);
    QSize designed;

    LargeWindow()
    {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        designed = screen.size() * 2;
        window.setFixedSize(designed);
        first->setGeometry(10, 10, 100, 30);
        hidden->setGeometry(200, 10, 100, 30);
        hidden->hide();
        last->setGeometry(designed.width() - 110, designed.height() - 40, 100, 30);
    }
};

// Shown, a window too large for the screen fits its available area and keeps its controls
// at their designed places in a scrolling view: the farthest can be scrolled to, hidden
// ones stay hidden, and Tab goes through them in the designed order.
TEST(ScreenFit, AWindowTooLargeForTheScreenScrollsToEveryControl)
{
    FitWindowsToScreen();
    LargeWindow large;
    large.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&large.window));
    const QRect available = large.window.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(large.window.frameGeometry()));

    auto *view = large.window.findChild<QScrollArea *>(QStringLiteral("scrFit"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->geometry(), large.window.rect());
    EXPECT_EQ(view->widget()->size(), large.designed);
    EXPECT_EQ(large.last->geometry().topLeft(),
              QPoint(large.designed.width() - 110, large.designed.height() - 40));
    EXPECT_TRUE(large.hidden->isHidden());
    EXPECT_TRUE(large.first->isVisible());

    view->ensureWidgetVisible(large.last);
    const QRect lastInView(large.last->mapTo(view->viewport(), QPoint(0, 0)), large.last->size());
    EXPECT_TRUE(view->viewport()->rect().contains(lastInView));

    EXPECT_EQ(large.first->nextInFocusChain(), large.hidden);
    EXPECT_EQ(large.hidden->nextInFocusChain(), large.last);
}

// A window that fits is left as designed.
TEST(ScreenFit, AWindowThatFitsIsLeftAlone)
{
    FitWindowsToScreen();
    QDialog window;
    window.setFixedSize(300, 200);
    auto *button = new QPushButton(QStringLiteral("OK"), &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.size(), QSize(300, 200));
    EXPECT_EQ(button->parentWidget(), &window);
    EXPECT_EQ(window.findChild<QScrollArea *>(), nullptr);
}

} // namespace
