#include "widgets/screen_fit.h"

#include "widgets/window_placement.h"

#include <QApplication>
#include <QEvent>
#include <QLayout>
#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace
{

const char kFitsItself[] = "ximoraFitsItself";

bool IsOurWindow(const QWidget *widget)
{
    const Qt::WindowType type = widget->windowType();
    return widget->isWindow() &&
           (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool || type == Qt::Sheet);
}

// The window's focus order among its own controls, so that moving them keeps Tab's order.
QList<QWidget *> FocusOrder(QWidget *window)
{
    QList<QWidget *> order;
    for (QWidget *w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (w->window() == window && w->focusPolicy() != Qt::NoFocus)
            order << w;
        if (order.size() > 1000)
            break;
    }
    return order;
}

// Puts the window's controls, at their designed places, into a scrolling view that fills
// the window.
QScrollArea *WrapInScrollView(QWidget *window, const QSize &designed)
{
    const QList<QWidget *> order = FocusOrder(window);
    auto *view = new QScrollArea(window);
    view->setObjectName(QStringLiteral("scrFit"));
    view->setFrameShape(QFrame::NoFrame);
    view->setAccessibleName(window->windowTitle());
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("fitContent"));
    content->setFixedSize(designed);
    const QObjectList children = window->children(); // a copy: moving a control changes it
    for (QObject *child : children) {
        auto *control = qobject_cast<QWidget *>(child);
        if (!control || control == view || control->isWindow())
            continue;
        const QRect place = control->geometry();
        const bool hidden = control->isHidden();
        control->setParent(content);
        control->setGeometry(place);
        control->setVisible(!hidden);
    }
    view->setWidget(content);
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    view->show();
    return view;
}

class ScreenFit : public QObject
{
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            FitToScreen(static_cast<QWidget *>(watched));
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void FitWindowsToScreen()
{
    static QPointer<ScreenFit> fit;
    if (fit || !qApp)
        return;
    fit = new ScreenFit(qApp);
    qApp->installEventFilter(fit);
}

void MarkFitsItself(QWidget *window)
{
    window->setProperty(kFitsItself, true);
}

void FitToScreen(QWidget *window)
{
    if (!IsOurWindow(window) || window->property(kFitsItself).toBool())
        return;
    const QSize size = window->size();
    const QSize fitted = FitInside(size, ExpectedFrame(window), AvailableArea(window));
    if (fitted == size)
        return;
    const bool fixed = window->minimumSize() == window->maximumSize();
    if (window->layout() || !fixed) {
        // A laid-out window shrinks as far as its controls let it.
        window->resize(fitted.expandedTo(window->minimumSize()));
        return;
    }
    auto *view = window->findChild<QScrollArea *>(QStringLiteral("scrFit"),
                                                   Qt::FindDirectChildrenOnly);
    if (!view)
        view = WrapInScrollView(window, size);
    // A side cut short brings a scroll bar along it: the other side takes that room too
    // where the screen has it, so the bar does not cut that side as well.
    const QSize room = FitInside(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), ExpectedFrame(window),
                                 AvailableArea(window));
    const int bar = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QSize shown = fitted;
    if (fitted.width() < size.width())
        shown.setHeight(std::min(room.height(), size.height() + bar));
    if (fitted.height() < size.height())
        shown.setWidth(std::min(room.width(), size.width() + bar));
    window->setFixedSize(shown);
    view->setGeometry(window->rect());
}
