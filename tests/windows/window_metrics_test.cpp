// The twip conversion itself, with numbers worked out by hand, so that a wrong conversion
// cannot hide behind the window tests that size their windows through it. Runs at each
// resolution test_windows runs at (96, 144 and 192 dpi).
#include "hyperlink/control_twips.h"
#include "widgets/window_metrics.h"

#include <QApplication>
#include <QFont>
#include <QScreen>
#include <gtest/gtest.h>

namespace
{

// The application font for the length of a test.
class AppFont
{
  public:
    explicit AppFont(const QFont &font) : m_saved(QApplication::font())
    {
        QApplication::setFont(font);
    }
    ~AppFont() { QApplication::setFont(m_saved); }
    AppFont(const AppFont &) = delete;
    AppFont &operator=(const AppFont &) = delete;

  private:
    QFont m_saved;
};

struct AtDpi {
    int dpi;
    double pixelsPerTwip; // dpi / 1440
    int twips1500, twips7392, twips5736;
    double monoScale;  // DejaVu Sans Mono at 20 px against the designed 6 x 13 cell
    int monoTwips1500; // 1500 twips at that font
};

// 15 twips to a pixel at 96 dpi: 1500 twips are 100 pixels at 96 dpi, 150 at 144, 200 at
// 192; 7392 twips are 492.8, 739.2 and 985.6 pixels; 5736 are 382.4, 573.6 and 764.8.
// DejaVu Sans Mono at 20 px: a character 12 1/32 pixels wide (its 1233/2048 em in FreeType's
// 1/64-pixel steps) and a line of 24, so the width decides: 12.03125 against the designed 6
// pixels at 96 dpi, 9 at 144, 12 at 192; 1500 twips are then 200.5 pixels at each.
const AtDpi kResolutions[] = {
    {96, 1.0 / 15, 100, 493, 382, 12.03125 / 6, 201},
    {144, 0.1, 150, 739, 574, 12.03125 / 9, 201},
    {192, 2.0 / 15, 200, 986, 765, 12.03125 / 12, 201},
};

const AtDpi *ThisScreen()
{
    const int dpi = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch());
    for (const AtDpi &row : kResolutions)
        if (row.dpi == dpi)
            return &row;
    ADD_FAILURE() << "no row for " << dpi << " dpi";
    return nullptr;
}

// A desktop font no larger than the designed one leaves the twip at its designed size.
TEST(WindowMetrics, TwipsAtTheDesignedFontSize)
{
    const AtDpi *row = ThisScreen();
    ASSERT_NE(row, nullptr);
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(8);
    const AppFont font(small);
    EXPECT_DOUBLE_EQ(DesignFontScale(), 1.0);
    EXPECT_DOUBLE_EQ(PixelsPerTwip(), row->pixelsPerTwip);
    EXPECT_EQ(Twips(1500), row->twips1500);
    EXPECT_EQ(Twips(7392), row->twips7392);
    EXPECT_EQ(TwipsRect(1500, 7392, 5736, 1500),
              QRect(row->twips1500, row->twips7392, row->twips5736, row->twips1500));
    // The hyperlink control's own twips never take the program's font into account.
    EXPECT_DOUBLE_EQ(hyperlink::PixelsPerTwip(), row->pixelsPerTwip);
    EXPECT_EQ(hyperlink::Twips(5736), row->twips5736);
}

// A larger desktop font makes every twip larger by as much as its character cell outgrows
// the designed one; the hyperlink control's twips stay as they are.
TEST(WindowMetrics, ALargerFontScalesTheTwip)
{
    const AtDpi *row = ThisScreen();
    ASSERT_NE(row, nullptr);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(20);
    const AppFont font(mono);
    EXPECT_NEAR(DesignFontScale(), row->monoScale, 1e-9);
    EXPECT_NEAR(PixelsPerTwip(), row->pixelsPerTwip * row->monoScale, 1e-9);
    EXPECT_EQ(Twips(1500), row->monoTwips1500);
    EXPECT_DOUBLE_EQ(hyperlink::PixelsPerTwip(), row->pixelsPerTwip);
}

} // namespace
