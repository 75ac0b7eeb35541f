/*
 * Drives one Halvex control at a time through the fixture's registry and host, checking what its
 * label shows (colour, size, cursor, tooltip, focus shape) after property sets, and what it raises
 * and opens on mouse and key input. Tests that listen attach an EventLog with Advise and detach it
 * with Advise(nullptr, nullptr) before the log leaves scope, because the log is declared after the
 * control and so is destroyed first. OpenedUrls is built before the control in the opening test,
 * so every address handed to the desktop lands in its lists. Expected colours are written in the
 * 0x00BBGGRR form the properties take and compared through Rgb.
 */
#include "halvex_fixture.h"

#include "hyperlink/control_twips.h"

#include <QBitmap>
#include <QFocusEvent>
#include <QImage>
#include <QTest>

namespace
{

// The label's colour after setting one colour property in a given state.
struct ColorCase {
    // Shown by SCOPED_TRACE, so a failing case names itself.
    const char *name;
    // Applied with SetEnabled before any colour is set.
    bool enabled;
    const char *property;
    QVariant value; // set before the tested one: ActiveColor made equal to the shown colour
    // Written to the tested property and read back unchanged, whatever the label shows.
    quint32 newValue;
    // Colour the label must show right after the set; it differs from newValue whenever the set
    // property is not the one on show.
    quint32 shown;
};

// Only the colour of the current state repaints: NormalColor while enabled and InactiveColor while
// disabled. Setting another leaves the default shown, 0x00FF0000 while enabled and 0x00808080
// while disabled, yet each set still stores its value.
TEST_F(HalvexTest, OnlyTheColourOnShowRepaintsAtOnce)
{
    // In the last case ActiveColor is first made 0x00FF0000, equal to the shown default, so the
    // control treats the active colour as on show and the new ActiveColor 0x0000FF00 repaints the
    // label at once.
    const ColorCase cases[] = {
        {"normal colour while normal shows", true, "NormalColor", {}, 0x0000FF00, 0x0000FF00},
        {"active colour while normal shows", true, "ActiveColor", {}, 0x0000FF00, 0x00FF0000},
        {"inactive colour while normal shows", true, "InactiveColor", {}, 0x0000FF00, 0x00FF0000},
        {"inactive colour while disabled", false, "InactiveColor", {}, 0x0000FF00, 0x0000FF00},
        {"normal colour while disabled", false, "NormalColor", {}, 0x0000FF00, 0x00808080},
        {"active colour equal to the shown one", true, "ActiveColor", 0x00FF0000u, 0x0000FF00,
         0x0000FF00},
    };
    // A fresh control per case, so no case sees the colours set by the one before.
    for (const ColorCase &c : cases) {
        SCOPED_TRACE(c.name);
        auto control = makeControl();
        control->SetEnabled(c.enabled);
        // Only the last case has a valid value; a default-constructed QVariant is invalid and
        // skips this step.
        if (c.value.isValid())
            control->SetActiveColor(c.value.toUInt());
        ASSERT_EQ(control->SetProperty(QLatin1String(c.property), c.newValue, nullptr),
                  ComponentResult::Ok);
        EXPECT_EQ(labelColor(*control), Rgb(c.shown));
        // Read back by name to show the value is stored even when the label keeps its old colour.
        QVariant stored;
        control->GetProperty(QLatin1String(c.property), stored);
        EXPECT_EQ(stored.toUInt(), c.newValue);
    }
}

// A press turns the label to the default ActiveColor 0x000000FF, which Rgb maps to qRgb(255, 0,
// 0); the release restores the default NormalColor 0x00FF0000 wherever it happens.
TEST_F(HalvexTest, PressedTextShowsTheActiveColourUntilReleased)
{
    auto control = makeControl();
    control->Widget()->show();
    QLabel *label = labelOf(*control);
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(labelColor(*control), Rgb(0x000000FF));
    // Released outside the text: back to normal all the same.
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(400, 2));
    EXPECT_EQ(labelColor(*control), Rgb(0x00FF0000));
}

// With AutoSize on, the widget keeps the label's size and undoes a larger resize; with it off the
// resize holds and the label stays at the top-left corner.
TEST_F(HalvexTest, AutoSizeSnapsTheContainersResizeBack)
{
    auto control = makeControl();
    QWidget *widget = control->Widget();
    // The label's size at creation is the reference all three phases compare against.
    const QSize text = labelOf(*control)->size();
    widget->show();
    ASSERT_EQ(widget->size(), text);

    widget->resize(text + QSize(80, 40));
    // Pending events are run so any resize the control makes in response has taken effect before
    // the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(widget->size(), text);

    control->SetAutoSize(false);
    widget->resize(text + QSize(80, 40));
    QCoreApplication::processEvents();
    EXPECT_EQ(widget->size(), text + QSize(80, 40));
    // A widget larger than the text does not move the label.
    EXPECT_EQ(labelOf(*control)->pos(), QPoint(0, 0));

    // Back on: the control takes the text's size at once.
    control->SetAutoSize(true);
    EXPECT_EQ(widget->size(), text);
}

// A longer caption widens the label past the old widget width; the widget and the focus shape
// shpFocus then take the label's new size and geometry.
TEST_F(HalvexTest, LongerTextGrowsLabelFocusRectangleAndControl)
{
    auto control = makeControl();
    QWidget *widget = control->Widget();
    // With AutoSize on by default the widget matches the label, so this is also the label's old
    // width.
    const int before = widget->width();
    control->SetLinkText(QStringLiteral("A much longer caption than the default one"));
    QLabel *label = labelOf(*control);
    EXPECT_GT(label->width(), before);
    EXPECT_EQ(widget->size(), label->size());
    EXPECT_EQ(widget->findChild<QWidget *>(QStringLiteral("shpFocus"))->geometry(),
              label->geometry());
}

// Focus events are sent straight to the widget, so the check does not need the window to hold real
// focus.
TEST_F(HalvexTest, FocusShowsTheGreyRectangle)
{
    auto control = makeControl();
    QWidget *widget = control->Widget();
    widget->show();
    QWidget *shape = widget->findChild<QWidget *>(QStringLiteral("shpFocus"));
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(widget, &in);
    EXPECT_TRUE(shape->isVisible());
    // The shape's top-left pixel must be mid grey while it shows.
    EXPECT_EQ(shape->grab().toImage().pixelColor(0, 0), QColor(0x80, 0x80, 0x80));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(widget, &out);
    EXPECT_FALSE(shape->isVisible());
}

// While enabled the pointer is a 32 by 32 bitmap cursor with its hot spot at (4, 0); disabling
// puts the standard arrow on both the label and the widget.
TEST_F(HalvexTest, PointerIsTheHandWhileEnabledAndTheArrowOtherwise)
{
    auto control = makeControl();
    const QCursor hand = labelOf(*control)->cursor();
    ASSERT_EQ(hand.shape(), Qt::BitmapCursor);
    EXPECT_EQ(hand.hotSpot(), QPoint(4, 0));
    EXPECT_EQ(hand.bitmap().size(), QSize(32, 32));
    // The hot spot is on the drawn finger tip: black in the shape, opaque in the mask.
    EXPECT_EQ(hand.bitmap().toImage().pixelColor(4, 0), QColor(Qt::black));
    EXPECT_EQ(hand.mask().toImage().pixelColor(4, 0), QColor(Qt::black));
    // The outer widget carries the bitmap cursor as well, not only the label.
    EXPECT_EQ(control->Widget()->cursor().shape(), Qt::BitmapCursor);

    control->SetEnabled(false);
    EXPECT_EQ(labelOf(*control)->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(control->Widget()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(HalvexTest, LinkPathWithoutAcceptedPrefixRaises9999AndIsKept)
{
    const struct {
        const char *address;
        bool accepted;
    } cases[] = {
        {"http://ximora2.example.org/", true},
        {"HTTP://ximora2.example.org/", true},
        {"Ftp://files.example.org", true},
        {"GOPHER://hole.example.org", true},
        {"MailTo:a@example.org", true},
        {"https://ximora2.example.org/", false},
        {"", false},
        {"ximora2.example.org", false},
        {"http:/x.example.org", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        auto control = makeControl();
        ComponentError error;
        const ComponentResult result = control->SetLinkPath(QString::fromLatin1(c.address), &error);
        EXPECT_EQ(result, c.accepted ? ComponentResult::Ok : ComponentResult::Exception);
        if (!c.accepted) {
            EXPECT_EQ(error.number, 9999);
            EXPECT_EQ(error.description,
                      QStringLiteral("Link path must be start with a protocol or mailto:"));
        }
        // Stored even when refused, and shown as the tooltip either way.
        EXPECT_EQ(control->LinkPath(), QString::fromLatin1(c.address));
        EXPECT_EQ(labelOf(*control)->toolTip(), QString::fromLatin1(c.address));
    }
}

// Each set by name raises OnChanged with that name, in order. LinkPath "x" lacks an accepted
// prefix and fails with 9999, yet it is still notified because the value is stored.
TEST_F(HalvexTest, EverySetNotifiesTheContainerByName)
{
    auto control = makeControl();
    EventLog log;
    control->Advise(&log, &log);
    const std::pair<const char *, QVariant> sets[] = {
        {"ActiveColor", 1u},     {"AutoSize", false},         {"BackColor", 2u},
        {"InactiveColor", 3u},   {"Enabled", false},          {"LinkPath", QString("x")},
        {"LinkText", QString()}, {"NormalColor", 0x80000012u}};
    QStringList names;
    for (const auto &[name, value] : sets) {
        names << QLatin1String(name);
        control->SetProperty(QLatin1String(name), value, nullptr);
    }
    EXPECT_EQ(log.changed, names);
    // A wrong type for a known name and an unknown name both return InvalidArgument; they come
    // after the log comparison, so whether they notify is not checked.
    EXPECT_EQ(control->SetProperty(QStringLiteral("LinkText"), 5, nullptr),
              ComponentResult::InvalidArgument);
    EXPECT_EQ(control->SetProperty(QStringLiteral("Caption"), QString(), nullptr),
              ComponentResult::InvalidArgument);
    // Detached before log, declared after the control, is destroyed.
    control->Advise(nullptr, nullptr);
}

// Positions go out in twips: pixels divided by PixelsPerTwip and rounded, the same sum the
// expected strings use. Left is button 1 and right 2; the shift argument adds Shift 1, Ctrl 2 and
// Alt 4, so the Shift+Ctrl release gives 3.
TEST_F(HalvexTest, MouseEventsCarryTheLabelsArgumentsInTwips)
{
    auto control = makeControl();
    EventLog log;
    control->Advise(&log, &log);
    control->Widget()->show();
    QLabel *label = labelOf(*control);
    const QPoint at(3, 4);
    const auto twips = [](int pixels) { return qRound(pixels / hyperlink::PixelsPerTwip()); };
    const QString args = QStringLiteral("%1 %2").arg(twips(3)).arg(twips(4));
    QTest::mouseMove(label, at);
    QTest::mousePress(label, Qt::LeftButton, Qt::ShiftModifier, at);
    QTest::mouseRelease(label, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, at);
    QTest::mousePress(label, Qt::RightButton, Qt::AltModifier, at);
    QTest::mouseRelease(label, Qt::RightButton, Qt::AltModifier, at);
    // The number of MouseMove entries the move and the presses produce is not fixed here, so they
    // are dropped and only the press, release and click order is compared.
    log.events.removeIf([](const QString &e) { return e.startsWith(QLatin1String("MouseMove")); });
    // Click follows only the left release; the right-button pair raises none.
    EXPECT_EQ(log.events, (QStringList{"MouseDown 1 1 " + args, "MouseUp 1 3 " + args, "Click",
                                       "MouseDown 2 4 " + args, "MouseUp 2 4 " + args}));
    control->Advise(nullptr, nullptr);
}

// A move with left and middle held reports button 5, left 1 plus middle 4, and Shift as 1.
TEST_F(HalvexTest, MouseMoveIsRaisedWithTheButtonsHeld)
{
    auto control = makeControl();
    EventLog log;
    control->Advise(&log, &log);
    QLabel *label = labelOf(*control);
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 6), label->mapToGlobal(QPointF(5, 6)),
                     Qt::NoButton, Qt::LeftButton | Qt::MiddleButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(label, &move);
    const auto twips = [](int pixels) { return qRound(pixels / hyperlink::PixelsPerTwip()); };
    EXPECT_EQ(log.events,
              QStringList{QStringLiteral("MouseMove 5 1 %1 %2").arg(twips(5)).arg(twips(6))});
    control->Advise(nullptr, nullptr);
}

// Click and Enter: the address goes to the desktop only when enabled and only with an
// allowed scheme, what it may not hold as it stands percent-encoded; Click is raised every
// time.
TEST_F(HalvexTest, ClickAndEnterOpenOnlyAllowedAddressesWhileEnabled)
{
    const struct {
        const char *address;
        bool enabled;
        const char *opened; // as it goes out; nullptr: not opened
    } cases[] = {
        {"http://ximora2.example.org/", true, "http://ximora2.example.org/"},
        {"https://ximora2.example.org/", true, "https://ximora2.example.org/"},
        {"ftp://files.example.org/a.txt", true, "ftp://files.example.org/a.txt"},
        {"gopher://hole.example.org/", true, "gopher://hole.example.org/"},
        {"mailto:author@ximora2.example.org", true, "mailto:author@ximora2.example.org"},
        {"http://ximora2.example.org/", false, nullptr},
        {"/usr/bin/xterm", true, nullptr},
        {"xterm", true, nullptr},
        {"file:///bin/sh", true, nullptr},
        {"javascript:alert(1)", true, nullptr},
        {"http://", true, nullptr},
        {"", true, nullptr},
        {"http://example.org/a b", true, "http://example.org/a%20b"},
        {"mailto:a@b.org?subject=Hi there", true, "mailto:a@b.org?subject=Hi%20there"},
        {"http://example.org/a%20b?x=1&y=2#top", true, "http://example.org/a%20b?x=1&y=2#top"},
        {"http://example.org/caf\xc3\xa9", true, "http://example.org/caf%C3%A9"},
        {"file:///tmp/a b", true, nullptr},
        {"javascript:alert('a b')", true, nullptr},
    };
    // Each address is tried by a left click on the label and by Return on the widget, with a fresh
    // recorder and control each round.
    for (const auto &c : cases) {
        for (const bool byEnter : {false, true}) {
            SCOPED_TRACE(std::string(c.address) + (byEnter ? " by Enter" : " by click"));
            // Built before the control and removed at the end of each round, so the handlers cover
            // exactly one round.
            OpenedUrls opened;
            auto control = makeControl();
            EventLog log;
            control->Advise(&log, &log);
            control->SetLinkPath(QString::fromUtf8(c.address), nullptr);
            control->SetEnabled(c.enabled);
            control->Widget()->show();
            if (byEnter)
                QTest::keyClick(control->Widget(), Qt::Key_Return);
            else
                QTest::mouseClick(labelOf(*control), Qt::LeftButton, {}, QPoint(2, 2));
            // Compared as encoded: a space becomes %20, the UTF-8 bytes of the accented letter
            // become %C3%A9, and escapes already present stay as they are.
            EXPECT_EQ(opened.encoded,
                      c.opened ? QList<QByteArray>{QByteArray(c.opened)} : QList<QByteArray>{});
            EXPECT_EQ(log.events.count(QStringLiteral("Click")), 1);
            control->Advise(nullptr, nullptr);
        }
    }
}

// Disabled, the label shows the default InactiveColor 0x00808080 and no tooltip, stays grey when
// pressed, and still raises MouseDown, MouseUp and Click.
TEST_F(HalvexTest, DisabledControlKeepsItsColourHasNoTooltipAndStillRaises)
{
    auto control = makeControl();
    EventLog log;
    control->Advise(&log, &log);
    control->SetEnabled(false);
    control->Widget()->show();
    EXPECT_EQ(labelColor(*control), Rgb(0x00808080));
    EXPECT_EQ(labelOf(*control)->toolTip(), QString());
    // An address set while disabled shows only once the control is enabled again.
    EXPECT_EQ(control->SetLinkPath(QStringLiteral("http://example.org/later"), nullptr),
              ComponentResult::Ok);
    EXPECT_EQ(labelOf(*control)->toolTip(), QString());
    // Pressing while disabled does not switch to ActiveColor.
    QTest::mousePress(labelOf(*control), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(labelColor(*control), Rgb(0x00808080));
    QTest::mouseRelease(labelOf(*control), Qt::LeftButton, {}, QPoint(2, 2));
    // One each of MouseDown, MouseUp and Click, matched at the start of each entry.
    EXPECT_EQ(log.events.filter(QRegularExpression("^(MouseDown|MouseUp|Click)")).size(), 3);

    // Other keys raise nothing; the control keeps taking the focus.
    QTest::keyClick(control->Widget(), Qt::Key_Space);
    EXPECT_EQ(log.events.count(QStringLiteral("Click")), 1);
    EXPECT_EQ(control->Widget()->focusPolicy(), Qt::StrongFocus);

    // Enabling restores the default NormalColor and shows the path stored while disabled.
    control->SetEnabled(true);
    EXPECT_EQ(labelColor(*control), Rgb(0x00FF0000));
    EXPECT_EQ(labelOf(*control)->toolTip(), QStringLiteral("http://example.org/later"));
    control->Advise(nullptr, nullptr);
}

} // namespace
