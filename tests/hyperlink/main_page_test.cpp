/*
 * Drives the Main property page against one or two controls: filling its line edits and check
 * boxes from the first selected control, applying edits back in a fixed order, and running the
 * page inside PropertyPageFrame with OK, Apply and Cancel. Pages come from the fixture's host by
 * kMainPageClassId, and fields are found by object name and type, so a renamed widget makes a
 * lookup return nullptr. The page reports its dirty state through the site, which SiteLog counts.
 */
#include "halvex_fixture.h"

#include "hyperlink/property_page_frame.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace
{

// Counts only calls that report a change; a call with false adds nothing.
struct SiteLog : PropertyPageSite {
    int changes = 0;
    void OnStatusChange(bool changed) override { changes += changed ? 1 : 0; }
};

class MainPageTest : public HalvexTest
{
  protected:
    ComponentPtr<PropertyPage> makePage()
    {
        auto page = host.create<PropertyPage>(kMainPageClassId);
        EXPECT_TRUE(page) << host.why().toStdString();
        return page;
    }
    template <class Field> static Field *field(PropertyPage &page, const char *name)
    {
        return page.Widget()->findChild<Field *>(QLatin1String(name));
    }
};

// The page shows and applies only the first control of the selection; the second keeps its own
// text and Enabled.
TEST_F(MainPageTest, ShowsAndAppliesTheFirstOfTwoSelectedControls)
{
    auto first = makeControl();
    auto second = makeControl();
    first->SetLinkText(QStringLiteral("First"));
    first->SetLinkPath(QStringLiteral("mailto:first@example.org"), nullptr);
    first->SetAutoSize(false);
    second->SetLinkText(QStringLiteral("Second"));

    auto page = makePage();
    SiteLog site;
    page->SetPageSite(&site);
    EXPECT_EQ(page->Title(), "Main");
    ASSERT_EQ(page->SetObjects({first.get(), second.get()}), ComponentResult::Ok);
    EXPECT_EQ(field<QLineEdit>(*page, "txtLinkText")->text(), "First");
    EXPECT_EQ(field<QLineEdit>(*page, "txtLinkPath")->text(), "mailto:first@example.org");
    EXPECT_TRUE(field<QCheckBox>(*page, "chkEnabled")->isChecked());
    EXPECT_FALSE(field<QCheckBox>(*page, "chkAutoSize")->isChecked());
    // Filling the fields counts as editing them.
    EXPECT_TRUE(page->IsPageDirty());
    EXPECT_GT(site.changes, 0);

    field<QLineEdit>(*page, "txtLinkText")->setText(QStringLiteral("Changed"));
    // Toggles the box from its filled ticked state to unticked.
    field<QCheckBox>(*page, "chkEnabled")->click();
    ASSERT_EQ(page->Apply(nullptr), ComponentResult::Ok);
    EXPECT_FALSE(page->IsPageDirty());
    EXPECT_EQ(first->LinkText(), "Changed");
    EXPECT_FALSE(first->Enabled());
    // Unticked Enabled greys the text and takes the tooltip away.
    EXPECT_EQ(labelColor(*first), Rgb(0x00808080));
    EXPECT_EQ(labelOf(*first)->toolTip(), QString());
    EXPECT_EQ(second->LinkText(), "Second");
    EXPECT_TRUE(second->Enabled());
    // Detached before site, declared after the page, is destroyed.
    page->SetPageSite(nullptr);
}

// Apply writes LinkText, LinkPath, Enabled and AutoSize in that order and stops at the first
// failure, so a path without an accepted prefix is stored and notified while Enabled and AutoSize
// stay as they were and the page stays dirty.
TEST_F(MainPageTest, AppliesTextPathEnabledAutoSizeInOrderAndStopsAtError9999)
{
    const struct {
        const char *path;
        QStringList notified;
        bool switchesApplied;
    } cases[] = {
        {"http://ximora2.example.org/", {"LinkText", "LinkPath", "Enabled", "AutoSize"}, true},
        {"ximora2.example.org", {"LinkText", "LinkPath"}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        auto control = makeControl();
        EventLog log;
        auto page = makePage();
        page->SetObjects({control.get()});
        // Attached after SetObjects, so only what Apply writes reaches the log.
        control->Advise(nullptr, &log);
        field<QLineEdit>(*page, "txtLinkText")->setText(QStringLiteral("New text"));
        field<QLineEdit>(*page, "txtLinkPath")->setText(QLatin1String(c.path));
        field<QCheckBox>(*page, "chkEnabled")->setChecked(false);
        field<QCheckBox>(*page, "chkAutoSize")->setChecked(false);
        ComponentError error;
        const ComponentResult result = page->Apply(&error);
        EXPECT_EQ(log.changed, c.notified);
        EXPECT_EQ(control->LinkText(), "New text");
        EXPECT_EQ(control->LinkPath(), QLatin1String(c.path));
        // Both boxes were unticked, so true here means Apply stopped before them.
        EXPECT_EQ(control->Enabled(), !c.switchesApplied);
        EXPECT_EQ(control->AutoSize(), !c.switchesApplied);
        EXPECT_EQ(result, c.switchesApplied ? ComponentResult::Ok : ComponentResult::Exception);
        EXPECT_EQ(error.number, c.switchesApplied ? 0 : 9999);
        EXPECT_EQ(page->IsPageDirty(), !c.switchesApplied);
        control->Advise(nullptr, nullptr);
    }
}

// The frame applies on Apply and on OK; a failed apply shows the error in a message box and keeps
// the frame open, and Cancel closes without applying.
TEST_F(MainPageTest, FrameAppliesOnOkAndApplyAndShowsTheError)
{
    auto control = makeControl();
    auto page = makePage();
    PropertyPageFrame frame({page}, {control.get()}, QStringLiteral("Halvex Properties"));
    auto *buttons = frame.findChild<QDialogButtonBox *>();
    QPushButton *apply = buttons->button(QDialogButtonBox::Apply);
    frame.show();
    ASSERT_TRUE(apply->isEnabled()); // the page reports the filled fields as changes

    auto *path = field<QLineEdit>(*page, "txtLinkPath");
    path->setText(QStringLiteral("no prefix"));
    field<QCheckBox>(*page, "chkAutoSize")->setChecked(false);
    {
        // The modal box from the failing Apply is answered with Ok, and told gives its text
        // afterwards.
        auto told = AnswerMessageBox(QMessageBox::Ok);
        apply->click();
        EXPECT_EQ(told->text(), "Error 9999: Link path must be start with a protocol or mailto:");
    }
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(control->LinkPath(), "no prefix");
    // AutoSize comes after LinkPath, so the failure left it on.
    EXPECT_TRUE(control->AutoSize());

    path->setText(QStringLiteral("ftp://files.example.org/"));
    apply->click();
    // A successful apply clears the dirty state, which disables Apply.
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_FALSE(control->AutoSize());

    field<QLineEdit>(*page, "txtLinkText")->setText(QStringLiteral("Cancelled"));
    EXPECT_TRUE(apply->isEnabled());
    buttons->button(QDialogButtonBox::Cancel)->click();
    // Cancel drops the edit unapplied.
    EXPECT_NE(control->LinkText(), "Cancelled");
    EXPECT_FALSE(frame.isVisible());

    // The same page goes into a second frame; buttons is fetched again because the first box
    // belongs to the first frame.
    PropertyPageFrame again({page}, {control.get()}, QStringLiteral("Halvex Properties"));
    again.show();
    field<QLineEdit>(*page, "txtLinkText")->setText(QStringLiteral("By OK"));
    buttons = again.findChild<QDialogButtonBox *>();
    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(control->LinkText(), "By OK");
    EXPECT_EQ(again.result(), QDialog::Accepted);
}

} // namespace
