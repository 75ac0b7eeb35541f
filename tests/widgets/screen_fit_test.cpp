#include "widgets/screen_fit.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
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

// A window too large one way only scrolls that way only: it grows by the scroll bar's width
// the other way, where the screen has room, so the bar covers none of its controls.
TEST(ScreenFit, AWindowTooLargeOneWayGrowsByTheBarTheOtherWay)
{
    FitWindowsToScreen();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char *name;
        QSize designed;
        bool tooWide;
    } cases[] = {
        {"too wide", QSize(available.width() * 2, available.height() / 2), true},
        {"too tall", QSize(available.width() / 2, available.height() * 2), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDialog window;
        window.setFixedSize(c.designed);
        auto *last = new QPushButton(QStringLiteral("Last"), &window);
        last->setGeometry(c.designed.width() - 110, c.designed.height() - 40, 100, 30);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const int bar = window.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        auto *view = window.findChild<QScrollArea *>(QStringLiteral("scrFit"));
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(available.contains(window.frameGeometry()));
        if (c.tooWide)
            EXPECT_EQ(window.height(), c.designed.height() + bar);
        else
            EXPECT_EQ(window.width(), c.designed.width() + bar);
        EXPECT_EQ(view->horizontalScrollBar()->isVisible(), c.tooWide);
        EXPECT_EQ(view->verticalScrollBar()->isVisible(), !c.tooWide);
    }
}

} // namespace
