#include "shell/reference_panel.h"

#include "shell/frm_ref.h"
#include "widgets/window_placement.h"

#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QStyle>

#include <algorithm>

namespace
{

const char kPanelName[] = "dockRef";
const char kRoomName[] = "panelRoom";

// Gives the main window back the width the panel took when the panel closes.
class PanelRoom : public QObject
{
  public:
    PanelRoom(QMainWindow *main, QDockWidget *dock) : QObject(dock), m_main(main)
    {
        setObjectName(QLatin1String(kRoomName));
        dock->installEventFilter(this);
    }

    // Widens the main window by `room`, as far as the screen lets it; returns the width
    // it grew by.
    int take(int room)
    {
        const QMargins frame = ExpectedFrame(m_main);
        const int widest = AvailableArea(m_main).width() - frame.left() - frame.right();
        const int width = m_main->width();
        setWidth(std::max(width, std::min(width + room, widest)));
        m_taken = m_main->width() - width;
        return m_taken;
    }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close && m_taken > 0) {
            setWidth(m_main->width() - m_taken);
            m_taken = 0;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    void setWidth(int width)
    {
        // A window of fixed size stays fixed, at the new width.
        if (m_main->minimumWidth() == m_main->maximumWidth())
            m_main->setFixedWidth(width);
        else
            m_main->resize(width, m_main->height());
    }

    QMainWindow *m_main;
    int m_taken = 0;
};

} // namespace

bool CompositorPlacesWindows()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void ShowReferencePanel(QMainWindow *main, FrmRef *sheet)
{
    auto *dock =
        main->findChild<QDockWidget *>(QLatin1String(kPanelName), Qt::FindDirectChildrenOnly);
    if (!dock) {
        dock = new QDockWidget(sheet->windowTitle(), main);
        dock->setObjectName(QLatin1String(kPanelName));
        dock->setFeatures(QDockWidget::DockWidgetClosable);
        dock->setAllowedAreas(Qt::RightDockWidgetArea);
        sheet->becomePanel();
        dock->setWidget(sheet);
        dock->hide();
        main->addDockWidget(Qt::RightDockWidgetArea, dock);
        new PanelRoom(main, dock);
    }
    if (!dock->isVisible()) {
        // The editor keeps its width: the window grows by the panel, as far as it can.
        auto *room = static_cast<PanelRoom *>(dock->findChild<QObject *>(kRoomName));
        const int separator = main->style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent);
        const int wanted = std::max(sheet->readableWidth(), sheet->wholeSize().width());
        const int width =
            std::max(sheet->readableWidth(), room->take(wanted + separator) - separator);
        dock->show();
        sheet->show();
        main->resizeDocks({dock}, {width}, Qt::Horizontal);
    }
    sheet->setFocus(Qt::ShortcutFocusReason);
}
