// The main window on the screen: fitted to the screen's available area, centred, with the
// reference sheet beside it, and the start-up steps that wait until it is up.
#include "shell/frm_main.h"

#include "editor/program_editor.h"
#include "platform/app_settings.h"
#include "shell/app_state.h"
#include "shell/frm_ref.h"
#include "shell/main_window_tables.h"
#include "shell/reference_panel.h"
#include "widgets/window_metrics.h"
#include "widgets/window_placement.h"

#include <QListWidget>
#include <QScopeGuard>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

using namespace mainwindow;

namespace
{

// How long start-up steps wait for the window to be exposed before they run anyway (a
// window started minimized is never exposed).
constexpr int kShownStepsLatestMs = 1500;

} // namespace

void FrmMain::fitToScreen()
{
    // The editor area gives up height first (the editor and the error list scroll), to a
    // few lines at the least.
    const QSize fitted = FitInside(size(), ExpectedFrame(this), AvailableArea(this));
    if (fitted != size())
        resize(fitted.expandedTo(minimumSize()));
}

// The designed bands, shortened or stretched alike with the area.
void FrmMain::layoutEditorArea()
{
    m_areaHeight = m_area->height();
    const double share = double(m_areaHeight) / Twips(kEditorFull);
    const int top = int(std::lround(Twips(kErrorsTop) * share));
    // Whole rows only, as the designed list showed them: no row is cut by the status bar.
    const int frame = 2 * m_errors->frameWidth();
    const int row = std::max(1, m_errors->sizeHintForRow(0));
    const int room =
        std::min(int(std::lround(Twips(kErrorsHeight) * share)), m_areaHeight - top) - frame;
    m_errors->setGeometry(0, top, m_area->width(), frame + std::max(1, room / row) * row);
    m_editor->setGeometry(0, 0, m_area->width(), editorHeight(m_state.ErrorConsoleShown));
}

int FrmMain::editorHeight(bool consoleShown) const
{
    if (!consoleShown)
        return m_areaHeight;
    return int(std::lround(Twips(kEditorWithConsole) * double(m_areaHeight) / Twips(kEditorFull)));
}

void FrmMain::showReferenceSheet()
{
    beginBusy();
    FrmRef *sheet = referenceSheet();
    if (CompositorPlacesWindows()) {
        ShowReferencePanel(this, sheet);
        endBusy();
        return;
    }
    sheet->show();
    // The first time, the sheet is not framed yet: it is placed again once it is.
    const auto place = [this] { placeReferenceSheet(); };
    PlaceNowAndWhenFramed(sheet, place);
    PlaceNowAndWhenFramed(this, place);
    // F1 gives the sheet the keyboard, so Esc closes it at once; a click on the main window
    // takes it back.
    sheet->raise();
    sheet->activateWindow();
    endBusy();
}

void FrmMain::placeReferenceSheet()
{
    // Centre the two windows in the screen's available area as a pair; the main window's
    // top stays put as far as the area lets it. Where the pair is too wide, the sheet
    // narrows (its text scrolls), at the least to its readable width over the main
    // window's right part.
    FrmRef *sheet = referenceSheet();
    const QMargins sheetFrame = ExpectedFrame(sheet);
    const int frameWidth = sheetFrame.left() + sheetFrame.right();
    const PairPlaces places = PlaceSideBySide(AvailableArea(this), FrameGeometry(this),
                                              sheet->wholeSize().grownBy(sheetFrame),
                                              sheet->readableWidth() + frameWidth);
    MoveFrameTo(this, places.main);
    sheet->limitSize(places.side.size().shrunkBy(sheetFrame));
    MoveFrameTo(sheet, places.side.topLeft());
}

void FrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    // Where it was last time, as far as this screen holds it; the first time, at its designed
    // size centred. Either once the window manager has put a frame around it.
    const std::optional<WindowPlace> last = AppSettings(m_settings).mainWindowPlace();
    if (last)
        resize(last->size.expandedTo(minimumSize()));
    const auto place = [this, last] {
        if (isMaximized())
            return;
        fitToScreen();
        const QRect area = AvailableArea(this);
        const QSize frame = FrameGeometry(this).size();
        MoveFrameTo(this, last ? KeepWithin(area, QRect(last->frameTopLeft, frame))
                               : CentreOn(area, frame));
    };
    PlaceNowAndWhenFramed(this, place);
    if (last && last->maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    // On another screen, or when this one changes, the window fits that one.
    connect(windowHandle(), &QWindow::screenChanged, this, [this] {
        fitToScreen();
        MoveFrameTo(this, KeepWithin(AvailableArea(this), FrameGeometry(this)));
    });
    if (windowHandle()->isExposed())
        QTimer::singleShot(0, this, &FrmMain::runShownSteps);
    QTimer::singleShot(kShownStepsLatestMs, this, &FrmMain::runShownSteps);
}

void FrmMain::rememberPlace()
{
    // A maximized window remembers the size it returns to.
    const bool maximized = isMaximized();
    const QRect inside = maximized ? normalGeometry() : geometry();
    const QMargins frame = ExpectedFrame(this);
    AppSettings(m_settings)
        .setMainWindowPlace(
            {inside.topLeft() - QPoint(frame.left(), frame.top()), inside.size(), maximized});
}

void FrmMain::runWhenShown(std::function<void()> step)
{
    m_whenShown.push_back(std::move(step));
    if (m_up)
        QTimer::singleShot(0, this, &FrmMain::runShownSteps);
}

void FrmMain::runShownSteps()
{
    m_up = true;
    // A step may wait on the link and let events run meanwhile; the steps after it wait.
    if (m_stepsRunning)
        return;
    m_stepsRunning = true;
    const auto done = qScopeGuard([this] { m_stepsRunning = false; });
    while (!m_whenShown.empty()) {
        const std::function<void()> step = m_whenShown.front();
        m_whenShown.erase(m_whenShown.begin());
        step();
    }
}
