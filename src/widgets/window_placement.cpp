#include "widgets/window_placement.h"

#include <QApplication>
#include <QEvent>
#include <QMargins>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

QMargins UsableFrame(const QMargins &frame)
{
    const bool whole = frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 &&
                       frame.bottom() >= 0 && frame.top() >= frame.bottom();
    return whole ? frame : QMargins();
}

namespace
{

QMargins FrameOf(const QWindow *window)
{
    return UsableFrame(window->frameMargins());
}

} // namespace

QRect FrameGeometry(const QWidget *window)
{
    const QWindow *handle = window->windowHandle();
    return window->geometry().marginsAdded(handle ? FrameOf(handle) : QMargins());
}

QPoint InsidePlaceForFrame(const QPoint &wantedFrame, const QRect &frame, const QPoint &inside)
{
    return inside + (wantedFrame - frame.topLeft());
}

QSize FitInside(const QSize &designed, const QMargins &frame, const QRect &available)
{
    return designed.boundedTo(available.size().shrunkBy(frame)).expandedTo(QSize(1, 1));
}

namespace
{

// Where a span of `length` starting at `start` goes to lie within [low, low + room): its
// start when it is longer.
int KeepSpanWithin(int start, int length, int low, int room)
{
    return std::max(low, std::min(start, low + room - length));
}

} // namespace

QPoint KeepWithin(const QRect &available, const QRect &frame)
{
    return QPoint(
        KeepSpanWithin(frame.left(), frame.width(), available.left(), available.width()),
        KeepSpanWithin(frame.top(), frame.height(), available.top(), available.height()));
}

// A window larger than the area keeps its title bar on it, where it can be taken.
QPoint CentreOn(const QRect &available, const QSize &frame)
{
    return QPoint(
        std::max(available.left(), available.left() + (available.width() - frame.width()) / 2),
        std::max(available.top(), available.top() + (available.height() - frame.height()) / 2));
}

PairPlaces PlaceSideBySide(const QRect &available, const QRect &mainFrame, const QSize &sideFrame,
                           int sideMinWidth)
{
    const int top = KeepSpanWithin(mainFrame.top(), mainFrame.height(), available.top(),
                                   available.height());
    QSize side = sideFrame.boundedTo(available.size());
    const int room = available.width() - mainFrame.width();
    int left = available.left();
    int sideLeft = 0;
    if (room >= side.width()) {
        left += (room - side.width()) / 2;
        sideLeft = left + mainFrame.width();
    } else if (room >= std::min(sideMinWidth, side.width())) {
        side.setWidth(room);
        sideLeft = left + mainFrame.width();
    } else {
        side.setWidth(std::min(side.width(), sideMinWidth));
        sideLeft = available.right() + 1 - side.width();
    }
    const int sideTop = KeepSpanWithin(top, side.height(), available.top(), available.height());
    return {QPoint(left, top), QRect(QPoint(sideLeft, sideTop), side)};
}

QMargins ExpectedFrame(const QWidget *window)
{
    const auto frameOf = [](const QWidget *widget) {
        const QWindow *handle = widget->windowHandle();
        return handle && widget->isVisible() ? FrameOf(handle) : QMargins();
    };
    if (const QMargins own = frameOf(window); !own.isNull())
        return own;
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        if (other == window || !(other->windowType() == Qt::Window ||
                                 other->windowType() == Qt::Dialog ||
                                 other->windowType() == Qt::Tool))
            continue;
        if (const QMargins frame = frameOf(other); !frame.isNull())
            return frame;
    }
    return QMargins();
}

QRect AvailableArea(const QWidget *window)
{
    const QScreen *screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void MoveFrameTo(QWidget *window, const QPoint &frameTopLeft)
{
    const QRect inside = window->geometry();
    const QPoint place = InsidePlaceForFrame(frameTopLeft, FrameGeometry(window), inside.topLeft());
    // By the inside (setGeometry), not by the frame (move): while Qt does not know the frame
    // yet, a move by the frame lands a title bar away from where it was meant.
    if (place != inside.topLeft())
        window->setGeometry(QRect(place, inside.size()));
}

namespace
{

// Watches one window for a while and places it again once it is exposed (the window
// manager frames a window before it shows it) and whenever its frame changes. Qt learns the
// frame in steps while the window manager reparents the window (for a moment the inside
// sits in the frame's corner) and not always with an event of the window's, so the frame is
// also looked at a few times a second; placing converges, so a step read in passing costs
// nothing once the last one is read.
class FrameWatch : public QObject
{
  public:
    FrameWatch(QWindow *window, std::function<void()> place)
        : QObject(window), m_window(window), m_place(std::move(place)), m_frame(FrameOf(window)),
          m_exposed(window->isExposed())
    {
        window->installEventFilter(this);
        auto *look = new QTimer(this);
        connect(look, &QTimer::timeout, this, &FrameWatch::check);
        look->start(kLookMs);
        QTimer::singleShot(kWatchMs, this, &QObject::deleteLater);
    }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_window && (type == QEvent::Expose || type == QEvent::Move ||
                                    type == QEvent::Resize || type == QEvent::Show))
            // After the event has done its work: Qt takes the new frame and place then.
            QTimer::singleShot(0, this, &FrameWatch::check);
        return QObject::eventFilter(watched, event);
    }

  private:
    void check()
    {
        // A window manager may answer the frame before it maps the window, and a resize
        // asked for in between can be lost (the window keeps the size it was mapped with
        // while Qt believes the new one): the window is placed only once it is on screen.
        if (!m_window || !m_window->isExposed())
            return;
        const QMargins frame = FrameOf(m_window);
        const bool firstExposed = !m_exposed && m_window->isExposed();
        if (!firstExposed && frame == m_frame)
            return;
        m_exposed = m_exposed || m_window->isExposed();
        m_frame = frame;
        m_place();
    }

    static constexpr int kWatchMs = 3000;
    static constexpr int kLookMs = 100;
    QPointer<QWindow> m_window;
    std::function<void()> m_place;
    QMargins m_frame;
    bool m_exposed;
};

} // namespace

void PlaceNowAndWhenFramed(QWidget *window, const std::function<void()> &place)
{
    place();
    QWindow *handle = window->windowHandle();
    if (!handle)
        return;
    // Already framed and on screen: the place just taken holds.
    if (handle->isExposed() && !FrameOf(handle).isNull())
        return;
    new FrameWatch(handle, place);
}
