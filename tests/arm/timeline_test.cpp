/*
 * Tests the timeline that draws a brick run output by output. TimelineSvg output is read back with
 * an XML reader and its tagged segments, sound marks and labels are compared with a known run.
 * OutputSegments is checked for how it merges changes narrower than a pixel into busy segments.
 * PaintTimeline is checked to extend a motor that is still on up to the current time. Runs come
 * from trace text through RunOf or a TraceReader, or are built by pushing an output change
 * directly.
 */
#include "arm/timeline.h"
#include "arm/ui/timeline_view.h"

#include <QImage>
#include <QPainter>
#include <QXmlStreamReader>

#include "arm_test_support.h"

#include <gtest/gtest.h>

namespace
{

using arm::BrickRun;

// Everything ReadSvg finds, each as a string, so a test compares whole lists in drawing order.
struct Drawn {
    QStringList segments; // "A 0-1000 on fwd 7"
    QStringList sounds;   // "1500:2"
    QStringList labels;
};

// Visits start elements only. A rect with data-output becomes "output from-to state"; any g
// becomes "at:sound" from its data attributes; a text element gives its content as a label. All
// other elements are skipped.
Drawn ReadSvg(const QByteArray &svg)
{
    Drawn drawn;
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("rect") && a.hasAttribute(QLatin1String("data-output")))
            drawn.segments << QStringLiteral("%1 %2-%3 %4")
                                  .arg(a.value(QLatin1String("data-output")),
                                       a.value(QLatin1String("data-from")),
                                       a.value(QLatin1String("data-to")),
                                       a.value(QLatin1String("data-state")));
        else if (xml.name() == QLatin1String("g"))
            drawn.sounds << QStringLiteral("%1:%2").arg(a.value(QLatin1String("data-at")),
                                                        a.value(QLatin1String("data-sound")));
        else if (xml.name() == QLatin1String("text"))
            drawn.labels << xml.readElementText();
    }
    // A parse error fails the test, so a broken SVG cannot pass as an empty drawing.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return drawn;
}

TEST(TimelineSvg, HoldsTheSegmentsOfAKnownRun)
{
    // A is floating forward at 7 until its first change, as C stays for the whole run. The float
    // and on for A at 1000 fall at the same time, so only "on rev 3" is drawn from 1000. Segments
    // end at 3000, the task end.
    const BrickRun run = RunOf("0 task 0 started\n"
                               "0 motor B on fwd 7\n"
                               "1000 motor B off fwd 7\n"
                               "1000 motor A float rev 3\n"
                               "1000 motor A on rev 3\n"
                               "1500 sound 2\n"
                               "2500 motor A float rev 3\n"
                               "3000 task 0 ended\n");
    // The claw set to "X" gets a bare "C" label, and BaseInv adds "(inv)" to A's label.
    MotorWiring wiring;
    wiring.ClawMotor = QStringLiteral("X");
    wiring.BaseInv = true;
    const Drawn drawn = ReadSvg(arm::TimelineSvg(run, wiring));
    EXPECT_EQ(drawn.segments, QStringList({
                                  "A 0-1000 float fwd 7",
                                  "A 1000-2500 on rev 3",
                                  "A 2500-3000 float rev 3",
                                  "B 0-1000 on fwd 7",
                                  "B 1000-3000 off fwd 7",
                                  "C 0-3000 float fwd 7",
                              }));
    EXPECT_EQ(drawn.sounds, QStringList({"1500:2"}));
    for (const char *label : {"A base (inv)", "B arm", "C", "sounds"})
        EXPECT_TRUE(drawn.labels.contains(QLatin1String(label))) << label;
}

// Fifty 1 ms on/off pairs from 0 to 99 become one busy segment 0-99. It is followed by one plain
// "off" from 99 to 1000 and the reverse from 1000, three segments in all.
TEST(TimelineSegments, MergeWhatIsNarrowerThanAPixel)
{
    QByteArray trace;
    for (int ms = 0; ms < 100; ms += 2)
        trace += QByteArray::number(ms) + " motor A on fwd 7\n" + QByteArray::number(ms + 1) +
                 " motor A off fwd 7\n";
    trace += "1000 motor A on rev 7\n";
    BrickRun run;
    arm::TraceReader reader;
    ASSERT_TRUE(reader.feed(trace, run, nullptr));
    // The trace is fed without finish, so the last change, on rev at 1000, runs to the range's end
    // at 2000.
    const std::vector<arm::Segment> segments = arm::OutputSegments(run, 0, 0, 2000, 5.0);
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_TRUE(segments[0].busy);
    EXPECT_EQ(segments[0].from, 0);
    EXPECT_EQ(segments[0].to, 99);
    EXPECT_FALSE(segments[1].busy); // off from 99 to 1000
    EXPECT_EQ(segments[1].to, 1000);
    EXPECT_EQ(segments[2].state.forward, false);
}

// One change narrower than a pixel between wide segments is drawn in its own state; only two
// or more in a row merge into "many changes".
TEST(TimelineSegments, ASingleNarrowChangeKeepsItsOwnState)
{
    const struct {
        const char *name;
        // Changes inserted between 0 ms forward and 1000 ms reverse, each 2 ms apart, so both
        // cases use the same wide outer segments.
        QByteArray narrow; // between "0 on fwd" and "1000 on rev"
        QStringList segments;
    } cases[] = {
        {"one",
         "998 motor A off fwd 7\n",
         {"0-998 on fwd", "998-1000 off fwd", "1000-2000 on rev"}},
        {"two",
         "996 motor A off fwd 7\n998 motor A float fwd 7\n",
         {"0-996 on fwd", "996-1000 many, last float fwd", "1000-2000 on rev"}},
    };
    for (const auto &c : cases) {
        const QByteArray trace = "0 motor A on fwd 7\n" + c.narrow + "1000 motor A on rev 7\n";
        BrickRun run;
        arm::TraceReader reader;
        ASSERT_TRUE(reader.feed(trace, run, nullptr)) << c.name;
        QStringList drawn;
        for (const arm::Segment &s : arm::OutputSegments(run, 0, 0, 2000, 5.0)) {
            const arm::OutputState &st = s.state;
            // Any drive that is neither On nor Off is written as float.
            const char *mode = st.drive == arm::Drive::On    ? "on"
                               : st.drive == arm::Drive::Off ? "off"
                                                             : "float";
            // A busy segment is written with "many, last" and the state it ends in: for the
            // two-change case, the float at 998.
            drawn << QStringLiteral("%1-%2 ").arg(s.from).arg(s.to) +
                         QLatin1String(s.busy ? "many, last " : "") + QLatin1String(mode) +
                         QLatin1String(st.forward ? " fwd" : " rev");
        }
        EXPECT_EQ(drawn, c.segments) << c.name;
    }
}

} // namespace

namespace
{

// A motor switched on at 0 and still on: the live timeline draws its bar up to now.
TEST(TimelinePaint, TheMoveUnderWayGrowsUpToNow)
{
    BrickRun run;
    // A single change with no later change or end time, so only nowMs limits how far the bar is
    // drawn.
    run.outputs[0].push_back({0, {arm::Drive::On, true, 7}});
    const auto paint = [&run](double nowMs) {
        QImage image(600, 120, QImage::Format_RGB32);
        QPainter p(&image);
        arm::PaintTimeline(p, image.rect(), run, MotorWiring{}, 0, 2000, -1, nowMs);
        return image;
    };
    // Images at 0 and 1500 differ, so the bar grows with now; two paints at 1500 match, so
    // painting the same run at the same now gives the same image.
    EXPECT_NE(paint(0), paint(1500));
    EXPECT_EQ(paint(1500), paint(1500));
}

} // namespace
