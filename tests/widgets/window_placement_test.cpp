#include "widgets/window_placement.h"

#include <QMargins>
#include <QRect>

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>

namespace
{

// A top-level window as a window manager sees it: the inside, and the frame it puts around
// it some time after the window is shown (none until then).
struct ModelWindow {
    QRect inside;
    QMargins frame;

    QRect frameGeometry() const { return inside.marginsAdded(frame); }
    // The rule the program follows to put the frame at `wanted`.
    void placeFrameAt(const QPoint &wanted)
    {
        inside.moveTopLeft(InsidePlaceForFrame(wanted, frameGeometry(), inside.topLeft()));
    }
    // Framing either keeps the inside where it is or puts the frame there instead.
    void frameBy(const QMargins &margins, bool frameTakesInsidePlace)
    {
        frame = margins;
        if (frameTakesInsidePlace)
            inside.translate(margins.left(), margins.top());
    }
};

struct FramingCase {
    const char *name;
    QMargins frame;             // what the window manager puts around each window
    bool frameTakesInsidePlace; // the frame goes where the inside was and moves it
    QPoint sheetShownAt;        // where the window manager first shows the sheet
};

void PrintTo(const FramingCase &c, std::ostream *os)
{
    *os << c.name;
}

class SheetPlacement : public ::testing::TestWithParam<FramingCase>
{
};

// Tall enough for the pair in every frame below: these cases are about framing, not fitting.
const QRect kScreen(0, 0, 1280, 1024);

void PlacePair(ModelWindow &main, ModelWindow &sheet)
{
    const PairPlaces places =
        PlaceSideBySide(kScreen, main.frameGeometry(), sheet.frameGeometry().size(), 0);
    main.placeFrameAt(places.main);
    sheet.placeFrameAt(places.side.topLeft());
}

// The sheet is placed when it is shown, before the window manager has framed it, and again
// once it has: its frame then lines up with the main window's, and placing it again (F1
// once more) moves nothing.
TEST_P(SheetPlacement, FirstOpeningLinesUpTheFramesAndPlacingAgainMovesNothing)
{
    const FramingCase &c = GetParam();
    ModelWindow main{QRect(0, 0, 608, 616), {}};
    main.placeFrameAt(CentreOn(kScreen, main.frameGeometry().size()));
    main.frameBy(c.frame, c.frameTakesInsidePlace);
    main.placeFrameAt(CentreOn(kScreen, main.frameGeometry().size()));
    const QRect mainFrame = main.frameGeometry();
    EXPECT_EQ(mainFrame.center().y(), kScreen.center().y()) << "the main window is centred";

    ModelWindow sheet{QRect(c.sheetShownAt, QSize(518, 693)), {}};
    PlacePair(main, sheet);
    sheet.frameBy(c.frame, c.frameTakesInsidePlace);
    PlacePair(main, sheet);

    EXPECT_EQ(main.frameGeometry().top(), mainFrame.top()) << "the main window's top stays";
    EXPECT_EQ(sheet.frameGeometry().top(), main.frameGeometry().top());
    EXPECT_EQ(sheet.frameGeometry().left(), main.frameGeometry().right() + 1);
    EXPECT_EQ(main.frameGeometry().left() - kScreen.left(),
              kScreen.right() - sheet.frameGeometry().right())
        << "the pair is centred";

    const QRect mainInside = main.inside;
    const QRect sheetInside = sheet.inside;
    for (int again = 0; again < 5; ++again)
        PlacePair(main, sheet);
    EXPECT_EQ(main.inside, mainInside);
    EXPECT_EQ(sheet.inside, sheetInside);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SheetPlacement,
    ::testing::Values(FramingCase{"no_window_manager", {}, false, {0, 0}},
                      FramingCase{"title_bar_inside_stays", {1, 20, 1, 1}, false, {0, 0}},
                      FramingCase{"title_bar_frame_takes_place", {1, 20, 1, 1}, true, {0, 0}},
                      FramingCase{"shown_elsewhere_first", {1, 20, 1, 1}, false, {1, 106}},
                      FramingCase{"thick_frame", {4, 30, 4, 4}, true, {300, 200}}),
    [](const ::testing::TestParamInfo<FramingCase> &info) { return info.param.name; });

TEST(WindowPlacement, CentringKeepsTheTitleBarOfALargeWindowOnTheScreen)
{
    const QRect screen(100, 50, 1280, 800);
    EXPECT_EQ(CentreOn(screen, QSize(610, 637)), QPoint(100 + 335, 50 + 81));
    EXPECT_EQ(CentreOn(screen, QSize(1400, 900)), QPoint(100, 50));
}

} // namespace

namespace
{

struct FrameReading {
    const char *name;
    QMargins read;
    QMargins usable;
};

void PrintTo(const FrameReading &c, std::ostream *os)
{
    *os << c.name;
}

class FrameReadings : public ::testing::TestWithParam<FrameReading>
{
};

// Readings taken while the window manager builds the frame are no frame yet: placing by
// them would put the window off by the size of the half-built frame.
TEST_P(FrameReadings, HalfBuiltFramesCountAsNoFrame)
{
    EXPECT_EQ(UsableFrame(GetParam().read), GetParam().usable);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameReadings,
    ::testing::Values(FrameReading{"no_frame", {}, {}},
                      FrameReading{"title_bar", {1, 20, 1, 1}, {1, 20, 1, 1}},
                      FrameReading{"thick_frame", {4, 30, 4, 4}, {4, 30, 4, 4}},
                      FrameReading{"frame_still_one_pixel", {0, 0, -607, -615}, {}},
                      FrameReading{"inside_in_the_frame_corner", {0, 0, 2, 21}, {}}),
    [](const ::testing::TestParamInfo<FrameReading> &info) { return info.param.name; });

} // namespace

namespace
{

// The designed windows at a screen's scale: twips to pixels as the windows map them, with a
// desktop font a quarter larger than the designed one (as common Linux fonts are).
QSize AtScale(int widthTwips, int heightTwips, int dpi)
{
    const double pixelsPerTwip = dpi / 96.0 / 15.0 * 1.25;
    return QSize(int(widthTwips * pixelsPerTwip), int(heightTwips * pixelsPerTwip));
}

struct ScreenCase {
    const char *name;
    QRect available; // the screen less its panels
    int dpi;
};

void PrintTo(const ScreenCase &c, std::ostream *os)
{
    *os << c.name;
}

class PlacementOnScreens : public ::testing::TestWithParam<ScreenCase>
{
};

::testing::AssertionResult Within(const QRect &available, const QRect &frame)
{
    if (available.contains(frame))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
           << " is not within " << available.x() << "," << available.y() << " " << available.width()
           << "x" << available.height();
}

const QMargins kTitleBar(1, 24, 1, 1);

// The main window fitted and centred, then the reference sheet opened beside it (and again):
// both frames stay within the available area, the sheet keeps a readable width, and where
// there is room the two stand side by side, tops aligned, centred as a pair.
TEST_P(PlacementOnScreens, EveryPlaceLiesWithinTheAvailableArea)
{
    const ScreenCase &c = GetParam();
    const QSize mainDesigned = AtScale(7392, 7236, c.dpi);
    const QSize sheetDesigned = AtScale(6300, 7524, c.dpi);
    const int readable = AtScale(2400, 0, c.dpi).width();

    const QSize mainInside = FitInside(mainDesigned, kTitleBar, c.available);
    EXPECT_TRUE(mainInside.width() <= mainDesigned.width() &&
                mainInside.height() <= mainDesigned.height());
    const QSize mainSize = mainInside.grownBy(kTitleBar);
    QRect main(CentreOn(c.available, mainSize), mainSize);
    EXPECT_TRUE(Within(c.available, main)) << "centred";

    const QSize sheetSize = sheetDesigned.grownBy(kTitleBar);
    PairPlaces places = PlaceSideBySide(c.available, main, sheetSize, readable);
    main.moveTopLeft(places.main);
    EXPECT_TRUE(Within(c.available, main)) << "main window beside the sheet";
    EXPECT_TRUE(Within(c.available, places.side)) << "sheet";
    EXPECT_GE(places.side.width(), std::min(readable, sheetSize.width()));
    EXPECT_LE(places.side.width(), sheetSize.width());
    EXPECT_EQ(places.side.height(), std::min(sheetSize.height(), c.available.height()));
    if (main.width() + sheetSize.width() <= c.available.width()) {
        EXPECT_EQ(places.side.size(), sheetSize);
        EXPECT_EQ(places.side.left(), main.right() + 1);
        EXPECT_NEAR(main.left() - c.available.left(), c.available.right() - places.side.right(), 1);
    } else {
        EXPECT_EQ(main.left(), c.available.left()) << "the menus stay in reach";
    }
    if (sheetSize.height() <= c.available.bottom() + 1 - main.top()) {
        EXPECT_EQ(places.side.top(), main.top());
    }

    const PairPlaces again = PlaceSideBySide(c.available, main, sheetSize, readable);
    EXPECT_EQ(again.main, places.main);
    EXPECT_EQ(again.side, places.side);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementOnScreens,
    ::testing::Values(ScreenCase{"s1280x800_96", QRect(0, 0, 1280, 800), 96},
                      ScreenCase{"s1280x800_120", QRect(0, 0, 1280, 800), 120},
                      ScreenCase{"s1280x800_144", QRect(0, 0, 1280, 800), 144},
                      ScreenCase{"s1280x800_192", QRect(0, 0, 1280, 800), 192},
                      ScreenCase{"s1920x1080_96", QRect(0, 0, 1920, 1080), 96},
                      ScreenCase{"s1920x1080_120", QRect(0, 0, 1920, 1080), 120},
                      ScreenCase{"s1920x1080_144", QRect(0, 0, 1920, 1080), 144},
                      ScreenCase{"s1920x1080_192", QRect(0, 0, 1920, 1080), 192},
                      ScreenCase{"panel_on_top_144", QRect(0, 32, 1280, 768), 144},
                      ScreenCase{"second_screen_192", QRect(1920, 0, 1280, 760), 192}),
    [](const ::testing::TestParamInfo<ScreenCase> &info) { return info.param.name; });

struct KeepCase {
    const char *name;
    QRect frame;
    QPoint place;
};

void PrintTo(const KeepCase &c, std::ostream *os)
{
    *os << c.name;
}

class KeepWithinArea : public ::testing::TestWithParam<KeepCase>
{
};

// A window the user left partly off the area comes back by as little as it must; one larger
// than the area keeps its title bar on it.
TEST_P(KeepWithinArea, MovesAsLittleAsItMust)
{
    const QRect available(0, 30, 1280, 770);
    EXPECT_EQ(KeepWithin(available, GetParam().frame), GetParam().place);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeepWithinArea,
    ::testing::Values(KeepCase{"inside_stays", QRect(100, 100, 600, 600), {100, 100}},
                      KeepCase{"off_the_left", QRect(-206, 100, 600, 600), {0, 100}},
                      KeepCase{"below_the_bottom", QRect(100, 500, 600, 600), {100, 200}},
                      KeepCase{"under_the_panel", QRect(700, 0, 600, 600), {680, 30}},
                      KeepCase{"larger_than_the_area", QRect(-50, 400, 1400, 900), {0, 30}}),
    [](const ::testing::TestParamInfo<KeepCase> &info) { return info.param.name; });

} // namespace

namespace
{

// A side window too wide for the room beside the main window is squeezed against the area's
// right edge: it ends exactly on that edge, neither past it nor a pixel short of it.
TEST(WindowPlacement, ASqueezedSideWindowEndsOnTheAreasRightEdge)
{
    const struct {
        const char *name;
        QRect available;
        QSize main, side;
        int sideMinWidth;
    } cases[] = {
        {"narrowed beside the main window", QRect(0, 0, 1280, 800), {900, 700}, {600, 700}, 300},
        {"over the main window's right part", QRect(0, 0, 1280, 800), {1100, 700}, {600, 700}, 300},
        {"second screen", QRect(1920, 30, 1280, 760), {1000, 700}, {600, 700}, 400},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PairPlaces places = PlaceSideBySide(c.available, QRect(c.available.topLeft(), c.main),
                                                  c.side, c.sideMinWidth);
        EXPECT_EQ(places.side.right(), c.available.right());
        EXPECT_EQ(places.main.x(), c.available.left());
        EXPECT_GE(places.side.width(), c.sideMinWidth);
    }
}

} // namespace
