/*
 * Turns a template with [Key] placeholders into lines of text parts, paints them and finds the
 * link under the mouse. The constructor parses once and reserves one area per link; Paint fills
 * those areas with the rectangles it really drew, so HitTest finds nothing before the first
 * painting and follows the latest one afterwards. A hit yields the kind and text that
 * OpenVersionLink turns into an address, which goes to the replaceable opener or else to the
 * desktop.
 */
#include "UVLVersionDisplay.h"

#include "UKTranslate.h"
#include "UKUtil.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>
#include <QUrl>

namespace {

TVersionLinkOpener &Opener()
{
    // A local static is built on first use, so the opener can be set or read during static
    // initialisation too.
    static TVersionLinkOpener opener;
    return opener;
}

int KindOfKey(const QString &key)
{
    if (key.compare(QLatin1String("HomePage"), Qt::CaseInsensitive) == 0)
        return vlkHomePage;
    if (key.compare(QLatin1String("ContactEmail"), Qt::CaseInsensitive) == 0)
        return vlkEmail;
    return vlkPlain;
}

} // namespace

TVersionDisplay::TVersionDisplay(const QString &templateText, const TValueSource &values)
{
    const TValueSource value = values ? values : [](const QString &key) { return GetVersionInfoValue(key, true); };
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = templateText.split(lineBreak);
    // A text that ends with a line break has no empty last line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const TStringDynArray delimiters{QStringLiteral("["), QStringLiteral("]")};
    int links = 0;
    for (const QString &line : std::as_const(lines)) {
        QList<int> after;
        const TStringDynArray parts = SplitByDelimiters(line, delimiters, after);
        const auto isKey = [&](qsizetype i) {
            // A part is a key when "[" stands right before it and "]" right after. In "Site:
            // [HomePage]," the parts are "Site: ", "HomePage" and ",", the delimiters after them 0
            // and 1, so only part 1 is a key.
            return i > 0 && i < after.size() && after[i - 1] == 0 && after[i] == 1;
        };
        TLine result;
        for (qsizetype i = 0; i < parts.size(); ++i) {
            TPart part;
            if (isKey(i)) {
                part.Text = value(parts[i]).trimmed();
                part.Kind = KindOfKey(parts[i]);
            } else {
                part.Text = parts[i];
                // A bracket that opens no key stays as text.
                if (i < after.size() && !(after[i] == 0 && isKey(i + 1)))
                    part.Text += delimiters[after[i]];
            }
            // Empty parts are dropped, so a link key without a value reserves no area; the line
            // itself is still added and keeps its height when painted.
            if (part.Text.isEmpty())
                continue;
            if (part.Kind != vlkPlain)
                ++links;
            result.append(part);
        }
        m_lines.append(result);
    }
    m_linkAreas.resize(links);
}

void TVersionDisplay::Paint(QPainter &painter, const QRect &rect)
{
    const QFont font = painter.font();
    QFont linkFont = font;
    linkFont.setUnderline(true);
    const int lineHeight = QFontMetrics(font).height();
    int top = rect.bottom() + 1;
    // Painting runs from the last link to the first, so counting down stores the areas in reading
    // order.
    int area = m_linkAreas.size();
    for (qsizetype l = m_lines.size() - 1; l >= 0; --l) {
        top -= lineHeight;
        int right = rect.right() + 1;
        const TLine &line = m_lines[l];
        for (qsizetype p = line.size() - 1; p >= 0; --p) {
            const TPart &part = line[p];
            const bool link = part.Kind != vlkPlain;
            painter.setFont(link ? linkFont : font);
            const QFontMetrics fm(painter.font());
            const int width = fm.horizontalAdvance(part.Text);
            const QRect textRect(right - width, top, width, fm.height());
            painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, part.Text);
            painter.setFont(font);
            if (link && area > 0)
                m_linkAreas[--area] = TLinkArea{textRect, part.Kind, part.Text};
            right -= width;
        }
    }
}

bool TVersionDisplay::HitTest(const QPoint &point, int &kind, QString &text) const
{
    text.clear();
    // Areas not painted yet still have the plain kind and are passed over.
    for (const TLinkArea &a : m_linkAreas)
        if (a.Kind != vlkPlain && a.Rect.contains(point)) {
            kind = a.Kind;
            text = a.Text;
            return true;
        }
    return false;
}

bool TVersionDisplay::HitTestKind(const QPoint &point, int &kind) const
{
    QString text;
    return HitTest(point, kind, text);
}

QString MainWindowVersionTemplate()
{
    return KTr("[ProductName].\r\nВерсия [FileVersion].\r\n[LegalCopyright].\r\n\r\nСайт: [HomePage],\r\ne-mail: "
               "[ContactEmail].");
}

void OpenVersionLink(int kind, const QString &text)
{
    QUrl url;
    // fromUserInput supplies the http scheme to a bare host name; whatever ends up with a scheme
    // other than http or https is dropped below.
    if (kind == vlkHomePage)
        url = QUrl::fromUserInput(text);
    else if (kind == vlkEmail)
        url = QUrl(QStringLiteral("mailto:") + text);
    else
        return;
    // Only the two kinds of address the program names itself.
    if (kind == vlkHomePage && url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        return;
    OpenDesktopUrl(url);
}

void OpenDesktopUrl(const QUrl &url)
{
    if (const TVersionLinkOpener &open = Opener())
        open(url);
    else
        QDesktopServices::openUrl(url);
}

void SetVersionLinkOpener(const TVersionLinkOpener &opener)
{
    // Setting an empty opener brings back the desktop's own handling.
    Opener() = opener;
}
