#include "shell/window_placement.h"

#include <QMargins>
#include <QRect>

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

const QRect kScreen(0, 0, 1280, 800);

void PlacePair(ModelWindow &main, ModelWindow &sheet)
{
    const PairPlaces places =
        PlaceSideBySide(kScreen, main.frameGeometry(), sheet.frameGeometry().size());
    main.placeFrameAt(places.main);
    sheet.placeFrameAt(places.side);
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
