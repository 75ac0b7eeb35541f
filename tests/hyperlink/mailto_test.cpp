#include "halvex_fixture.h"

#include <QTest>

namespace
{

// A mail link may fill in the message, never choose files for the mail client to attach.
TEST_F(HalvexTest, MailLinksLoseTheParametersThatNameFiles)
{
    const struct {
        const char *address;
        const char *opened;
    } cases[] = {
        {"mailto:a@b.org?subject=Hi&body=Text", "mailto:a@b.org?subject=Hi&body=Text"},
        {"mailto:a@b.org?attach=/home/u/.ssh/id_rsa", "mailto:a@b.org"},
        {"mailto:a@b.org?subject=Hi&attachment=file:///etc/shadow&body=x",
         "mailto:a@b.org?subject=Hi&body=x"},
        {"mailto:a@b.org?ATTACH=a&Attachments=b&cc=c@b.org", "mailto:a@b.org?cc=c@b.org"},
        {"mailto:a@b.org?%61ttach=/etc/passwd", "mailto:a@b.org"},
        {"mailto:a@b.org?attach", "mailto:a@b.org"},
        {"mailto:a@b.org?subject=attach=me", "mailto:a@b.org?subject=attach=me"},
        {"mailto:a@b.org?attached-note=x", "mailto:a@b.org?attached-note=x"},
        // Only mail addresses: on the web the parameter means what the site says.
        {"http://example.org/?attach=x", "http://example.org/?attach=x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        OpenedUrls opened;
        auto control = makeControl();
        control->SetLinkPath(QString::fromLatin1(c.address), nullptr);
        control->Widget()->show();
        QTest::keyClick(control->Widget(), Qt::Key_Return);
        EXPECT_EQ(opened.encoded, QList<QByteArray>{QByteArray(c.opened)});
    }
}

} // namespace
