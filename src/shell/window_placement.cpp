/*
 * Runs a placement function at once, then again each time the window's frame margins change during
 * the next three seconds, because the window manager adds the frame after showing. A FrameWatch
 * parented to the window filters its move, resize and show events and compares the margins with
 * the last reading. It deletes itself when its timer fires.
 */
#include "shell/window_placement.h"

#include <QEvent>
#include <QMargins>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace
{

QMargins FrameOf(const QWidget *window)
{
    // With no native window yet there is no frame, so the margins are zero.
    return window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
}

// Watches one window for a while and places again when its frame changes; the window
// manager's framing arrives as a move or resize of the window.
class FrameWatch : public QObject
{
  public:
    FrameWatch(QWidget *window, std::function<void()> place)
        : QObject(window), m_window(window), m_place(std::move(place)), m_frame(FrameOf(window))
    {
        window->installEventFilter(this);
        QTimer::singleShot(kWatchMs, this, &QObject::deleteLater);
    }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched == m_window &&
            (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show))
            check();
        return QObject::eventFilter(watched, event);
    }

  private:
    void check()
    {
        if (!m_window)
            return;
        const QMargins frame = FrameOf(m_window);
        // Only a changed frame re-places, so repeated moves with the same frame run nothing.
        if (frame != m_frame) {
            m_frame = frame;
            m_place();
        }
    }

  public:
  private:
    static constexpr int kWatchMs = 3000;
    QPointer<QWidget> m_window;
    std::function<void()> m_place;
    QMargins m_frame;
};

} // namespace

void PlaceNowAndWhenFramed(QWidget *window, const std::function<void()> &place)
{
    place();
    new FrameWatch(window, place);
}
