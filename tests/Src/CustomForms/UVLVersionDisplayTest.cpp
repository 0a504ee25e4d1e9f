/*
 * Tests how a template with keys in square brackets becomes lines of parts, how the link parts are
 * found under a point and how they are opened. A lookup function supplies the value of each key,
 * and here Values stands in for the program's own. Painting settles where the link areas lie, so
 * tests that use their rectangles call PaintIn first. Links go out through a replaceable opener,
 * which lets a test record them instead of starting a browser.
 */
#include "UVLVersionDisplay.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Keys without regard to case, as the program's version values.
QString Values(const QString &anyCase)
{
    // Folds the case of the home page key alone; the other keys must match exactly. The bracket
    // test relies on this with its lower-case key.
    const QString key = anyCase.toLower() == QLatin1String("homepage") ? QStringLiteral("HomePage") : anyCase;
    if (key == QLatin1String("ProductName"))
        return QStringLiteral("Velmora");
    // The spaces around the number must be gone after parsing, since the template test expects the
    // part "0:1.5.6".
    if (key == QLatin1String("FileVersion"))
        return QStringLiteral(" 1.5.6 ");
    if (key == QLatin1String("LegalCopyright"))
        return QStringLiteral("© Quorvane");
    if (key == QLatin1String("HomePage"))
        return QStringLiteral("https://velmora.example");
    if (key == QLatin1String("ContactEmail"))
        return QStringLiteral("mail@velmora.example");
    return QString();
}

// Writes each part as kind:text, so that a whole line can be compared with one string list. The
// expected lists show 0 for plain text, 1 for the home page and 2 for the e-mail.
QStringList Texts(const TVersionDisplay::TLine &line)
{
    QStringList out;
    for (const auto &p : line)
        out << QStringLiteral("%1:%2").arg(p.Kind).arg(p.Text);
    return out;
}

// Paints into an image the size of the main window's client area and answers the display.
void PaintIn(TVersionDisplay &d, QImage &image)
{
    image = QImage(600, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(Qt::black);
    d.Paint(p, QRect(8, 8, 584, 384));
}

} // namespace

TEST(VersionDisplay, TheMainWindowTemplateIsParsedIntoLinesOfPartsWithTheirLinkKinds)
{
    const TVersionDisplay d(MainWindowVersionTemplate(), Values);
    ASSERT_EQ(d.Lines().size(), 6);
    EXPECT_EQ(Texts(d.Lines()[0]), (QStringList{"0:Velmora", "0:."}));
    EXPECT_EQ(Texts(d.Lines()[1]), (QStringList{"0:Версия ", "0:1.5.6", "0:."}));
    EXPECT_EQ(Texts(d.Lines()[2]), (QStringList{"0:© Quorvane", "0:."}));
    // A blank template line is kept as a line without parts, which is why the site and e-mail
    // lines have indices 4 and 5.
    EXPECT_TRUE(d.Lines()[3].isEmpty());
    EXPECT_EQ(Texts(d.Lines()[4]), (QStringList{"0:Сайт: ", "1:https://velmora.example", "0:,"}));
    EXPECT_EQ(Texts(d.Lines()[5]), (QStringList{"0:e-mail: ", "2:mail@velmora.example", "0:."}));
    EXPECT_EQ(d.LinkAreas().size(), 2);
}

// A bracket that belongs to no key ends its text part: "a [b" gives "a [" and "b". In
// "[[ProductName]" the first bracket stays as text and the second one opens the key. A key without
// a value gives no part at all, so "[Unknown]!" leaves just "!".
TEST(VersionDisplay, BracketsThatOpenOrCloseNoKeyStayAsText)
{
    const struct
    {
        const char *Template;
        QStringList Parts;
    } cases[] = {
        {"a [b", {"0:a [", "0:b"}},
        {"a ]b", {"0:a ]", "0:b"}},
        {"[[ProductName]", {"0:[", "0:Velmora"}},
        {"[homepage] x", {"1:https://velmora.example", "0: x"}},
        {"[Unknown]!", {"0:!"}},
        {"]", {"0:]"}},
    };
    for (const auto &c : cases) {
        const TVersionDisplay d(QString::fromUtf8(c.Template), Values);
        ASSERT_EQ(d.Lines().size(), 1) << c.Template;
        EXPECT_EQ(Texts(d.Lines()[0]), c.Parts) << c.Template;
    }
}

TEST(VersionDisplay, LinkAreasAreHitOnTheTextAndMissedBetweenParts)
{
    TVersionDisplay d(MainWindowVersionTemplate(), Values);
    QImage image;
    PaintIn(d, image);
    ASSERT_EQ(d.LinkAreas().size(), 2);
    const auto &home = d.LinkAreas()[0];
    const auto &mail = d.LinkAreas()[1];
    EXPECT_EQ(home.Kind, vlkHomePage);
    EXPECT_EQ(mail.Kind, vlkEmail);
    // The e-mail line is the last one: right-aligned, ending before the final ".".
    const QFontMetrics fm(QPainter(&image).font());
    // QRect's bottom and right name the last pixel inside, so one is added to reach the edge. The
    // painted rectangle ends at 8 + 384 = 392 down and 8 + 584 = 592 across, and the closing dot
    // takes its own width off the right.
    EXPECT_EQ(mail.Rect.bottom() + 1, 392);
    EXPECT_EQ(mail.Rect.right() + 1, 592 - fm.horizontalAdvance(QStringLiteral(".")));
    EXPECT_LT(home.Rect.bottom(), mail.Rect.top());

    int kind = -1;
    QString text;
    EXPECT_TRUE(d.HitTest(home.Rect.center(), kind, text));
    EXPECT_EQ(kind, vlkHomePage);
    EXPECT_EQ(text, QStringLiteral("https://velmora.example"));
    EXPECT_TRUE(d.HitTest(mail.Rect.topLeft(), kind, text));
    EXPECT_EQ(kind, vlkEmail);
    // Just past the link, on the "." that follows it, and on the plain text before it.
    kind = -1;
    // The hit before this left the mail address in the text, so the empty text checked below shows
    // that a miss clears it. Both points lie one pixel outside the area.
    EXPECT_FALSE(d.HitTest(QPoint(mail.Rect.right() + 1, mail.Rect.center().y()), kind, text));
    EXPECT_FALSE(d.HitTest(QPoint(mail.Rect.left() - 1, mail.Rect.center().y()), kind, text));
    EXPECT_EQ(kind, -1);
    EXPECT_TRUE(text.isEmpty());
    // The empty line between the copyright and the site.
    EXPECT_FALSE(d.HitTestKind(QPoint(home.Rect.center().x(), home.Rect.top() - fm.height() / 2), kind));
    // The link is drawn: some dark pixels inside its area.
    bool drawn = false;
    // The image was filled with white, so a pixel darker than 128 can only come from painting.
    // Both loops stop at the first one.
    for (int x = mail.Rect.left(); x <= mail.Rect.right() && !drawn; ++x)
        for (int y = mail.Rect.top(); y <= mail.Rect.bottom() && !drawn; ++y)
            drawn = qGray(image.pixel(x, y)) < 128;
    EXPECT_TRUE(drawn);
}

// Only the home page value is blanked. Its line is not dropped but keeps the label and the comma,
// and the e-mail moves up to index 0 of the link areas.
TEST(VersionDisplay, WithoutAHomePageTheSiteLineHasOnlyItsTextAndNoLinkArea)
{
    TVersionDisplay d(MainWindowVersionTemplate(), [](const QString &key) {
        return key == QLatin1String("HomePage") ? QString() : Values(key);
    });
    EXPECT_EQ(Texts(d.Lines()[4]), (QStringList{"0:Сайт: ", "0:,"}));
    QImage image;
    PaintIn(d, image);
    ASSERT_EQ(d.LinkAreas().size(), 1);
    EXPECT_EQ(d.LinkAreas()[0].Kind, vlkEmail);
}

// Four links are offered and two reach the opener. The plain kind is ignored whatever its text,
// and a file address is ignored although its kind is the home page.
TEST(VersionDisplay, LinksOpenAsWebAddressesOrMailtoAndNothingElse)
{
    QList<QUrl> opened;
    SetVersionLinkOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    OpenVersionLink(vlkHomePage, QStringLiteral("https://velmora.example"));
    OpenVersionLink(vlkEmail, QStringLiteral("mail@velmora.example"));
    OpenVersionLink(vlkPlain, QStringLiteral("https://velmora.example"));
    OpenVersionLink(vlkHomePage, QStringLiteral("file:///etc/passwd"));
    // The opener outlives the test and refers to a local list, so it is reset here, ahead of the
    // ASSERT that could leave the test early.
    SetVersionLinkOpener({});
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://velmora.example")));
    EXPECT_EQ(opened[1].toString(), QStringLiteral("mailto:mail@velmora.example"));
}
