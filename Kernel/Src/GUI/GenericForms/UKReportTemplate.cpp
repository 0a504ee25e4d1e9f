/*
 * Turns template XML into a TReportDocument in one walk down the DOM: page settings from the root,
 * then its bands, then the items in each band. Reading is strict: an unknown tag or attribute, or
 * a malformed number, raises an error through RaiseBadTemplate, while a missing optional attribute
 * takes a default. The source name is passed down through the helpers so that the message can say
 * which template failed. Item texts and group conditions are kept as plain strings and are not
 * parsed here. The target document is replaced only once the whole text has been read.
 */
#include "UKReportTemplate.h"

#include "UKException.h"
#include "UKTranslate.h"

#include <QDomDocument>
#include <QFile>
#include <algorithm>
#include <initializer_list>

namespace {

// Being noreturn, it may end a branch or a whole function that returns a value, as in BandKind,
// and callers need no code for going on after a failure.
[[noreturn]] void RaiseBadTemplate(const QString &source, const QString &reason)
{
    RaiseKernelErrorFmt(KTr("Шаблон отчета \"%s\" не прочитан: %s"), {source, reason});
}

// Reads a number that must not be negative. A missing or empty attribute gives the default, so
// callers pass the field's present value to keep what the struct set.
double Number(const QDomElement &e, const char *name, double defaultValue, const QString &source)
{
    const QString text = e.attribute(QString::fromLatin1(name));
    if (text.isEmpty())
        return defaultValue;
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || v < 0)
        RaiseBadTemplate(source, QStringLiteral("%1=\"%2\"").arg(QString::fromLatin1(name), text));
    return v;
}

// Only "true", "1" and "yes", in any letter case, switch a flag on. A missing attribute or any
// other word reads as false and raises nothing.
bool Flag(const QDomElement &e, const char *name)
{
    const QString text = e.attribute(QString::fromLatin1(name)).toLower();
    return text == u"true" || text == u"1" || text == u"yes";
}

// An attribute the reader does not know would be a setting that silently does nothing.
void CheckAttributes(const QDomElement &e, std::initializer_list<const char *> known, const QString &source)
{
    const QDomNamedNodeMap attributes = e.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        if (std::none_of(known.begin(), known.end(), [&](const char *name) { return attribute.name() == QLatin1String(name); }))
            RaiseBadTemplate(source, QStringLiteral("<%1 %2=\"%3\">").arg(e.tagName(), attribute.name(), attribute.value()));
    }
}

// The match is exact, letter case included. A band without a type arrives as an empty string,
// matches no name and is refused, so there is no default kind.
TReportBandKind BandKind(const QString &text, const QString &source)
{
    static const std::pair<const char *, TReportBandKind> kinds[] = {
        {"Title", TReportBandKind::Title},           {"PageHeader", TReportBandKind::PageHeader},
        {"PageFooter", TReportBandKind::PageFooter}, {"MasterData", TReportBandKind::MasterData},
        {"GroupHeader", TReportBandKind::GroupHeader}, {"GroupFooter", TReportBandKind::GroupFooter},
        {"Summary", TReportBandKind::Summary},
    };
    for (const auto &[name, kind] : kinds)
        if (text == QLatin1String(name))
            return kind;
    RaiseBadTemplate(source, QStringLiteral("type=\"%1\"").arg(text));
}

// Each direction is chosen on its own and the two are joined at the end, so align="right" alone
// gives right and top.
Qt::Alignment Alignment(const QDomElement &e, const QString &source)
{
    Qt::Alignment horizontal = Qt::AlignLeft;
    const QString align = e.attribute(QStringLiteral("align"), QStringLiteral("left"));
    if (align == u"center")
        horizontal = Qt::AlignHCenter;
    else if (align == u"right")
        horizontal = Qt::AlignRight;
    else if (align != u"left")
        RaiseBadTemplate(source, QStringLiteral("align=\"%1\"").arg(align));
    Qt::Alignment vertical = Qt::AlignTop;
    const QString valign = e.attribute(QStringLiteral("valign"), QStringLiteral("top"));
    if (valign == u"center")
        vertical = Qt::AlignVCenter;
    else if (valign == u"bottom")
        vertical = Qt::AlignBottom;
    else if (valign != u"top")
        RaiseBadTemplate(source, QStringLiteral("valign=\"%1\"").arg(valign));
    return horizontal | vertical;
}

TReportItem ReadItem(const QDomElement &e, const QString &source)
{
    TReportItem item;
    const QString tag = e.tagName();
    if (tag == u"Text")
        item.Kind = TReportItemKind::Text;
    else if (tag == u"Picture")
        item.Kind = TReportItemKind::Picture;
    else if (tag == u"Line")
        item.Kind = TReportItemKind::Line;
    else if (tag == u"Frame")
        item.Kind = TReportItemKind::Frame;
    else
        RaiseBadTemplate(source, QStringLiteral("<%1>").arg(tag));
    // The permitted attributes depend on the kind: a font or align on a Line, Picture or Frame is
    // refused, since only texts read them.
    if (item.Kind == TReportItemKind::Text)
        CheckAttributes(e, {"name", "left", "top", "width", "height", "lineWidth", "font", "size", "bold", "italic",
                            "align", "valign", "fit", "frame", "floatFormat", "dateFormat"},
                        source);
    else
        CheckAttributes(e, {"name", "left", "top", "width", "height", "lineWidth"}, source);
    item.Name = e.attribute(QStringLiteral("name"));
    // A line may run to the left or upwards; a negative extent is its direction.
    auto extent = [&](const char *name) {
        const QString text = e.attribute(QString::fromLatin1(name));
        bool ok = text.isEmpty();
        const double v = ok ? 0 : text.toDouble(&ok);
        if (!ok || (v < 0 && item.Kind != TReportItemKind::Line))
            RaiseBadTemplate(source, QStringLiteral("%1=\"%2\"").arg(QString::fromLatin1(name), text));
        return v;
    };
    // Only the extents may be negative, and only for a line: left="50" width="-20" runs from 50 to
    // 30. QRectF keeps the negative width as given, so the direction survives until someone
    // normalizes the rectangle.
    item.Rect = QRectF(Number(e, "left", 0, source), Number(e, "top", 0, source), extent("width"), extent("height"));
    item.LineWidth = Number(e, "lineWidth", item.LineWidth, source);
    if (item.Kind == TReportItemKind::Text) {
        item.Text = e.text();
        item.FloatFormat = e.attribute(QStringLiteral("floatFormat"));
        item.DateFormat = e.attribute(QStringLiteral("dateFormat"));
        // Asking for a missing attribute would return an empty string and wipe out the default
        // family, hence the test first.
        if (e.hasAttribute(QStringLiteral("font")))
            item.FontFamily = e.attribute(QStringLiteral("font"));
        item.FontSize = Number(e, "size", item.FontSize, source);
        item.Bold = Flag(e, "bold");
        item.Italic = Flag(e, "italic");
        item.Align = Alignment(e, source);
        item.Fit = Flag(e, "fit");
        item.Framed = Flag(e, "frame");
    }
    return item;
}

} // namespace

// The pointer leads into this document's own lists, because the non-const loops detach them from
// shared copies. It holds until Bands or the band's Items change or the document is loaded again.
// Look it up after copying a document, not before, as writing through an older pointer bypasses
// Qt's copy-on-write and may show in both copies.
TReportItem *TReportDocument::FindItem(const QString &name)
{
    for (TReportBand &band : Bands)
        for (TReportItem &item : band.Items)
            if (item.Name == name)
                return &item;
    return nullptr;
}

void TReportDocument::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        RaiseBadTemplate(fileName, file.errorString());
    // The bytes are decoded as UTF-8 before the XML parser sees them, so an encoding declared
    // inside the file has no effect.
    LoadFromText(QString::fromUtf8(file.readAll()), fileName);
}

void TReportDocument::LoadFromText(const QString &xml, const QString &sourceName)
{
    QDomDocument dom;
    QString error;
    int line = 0, column = 0;
    // A syntax error is reported with the parser's message and its position as (line:column).
    if (!dom.setContent(xml, &error, &line, &column))
        RaiseBadTemplate(sourceName, QStringLiteral("%1 (%2:%3)").arg(error).arg(line).arg(column));
    const QDomElement root = dom.documentElement();
    if (root.tagName() != u"Report")
        RaiseBadTemplate(sourceName, QStringLiteral("<%1>").arg(root.tagName()));
    CheckAttributes(root, {"name", "orientation", "marginLeft", "marginTop", "marginRight", "marginBottom"}, sourceName);
    // Everything is read into a fresh document and assigned at the end. A failure halfway leaves
    // the old content untouched, and a success leaves no bands or settings from an earlier load.
    TReportDocument doc;
    doc.Name = root.attribute(QStringLiteral("name"));
    const QString orientation = root.attribute(QStringLiteral("orientation"), QStringLiteral("portrait"));
    if (orientation != u"portrait" && orientation != u"landscape")
        RaiseBadTemplate(sourceName, QStringLiteral("orientation=\"%1\"").arg(orientation));
    // Must be set before the margins are checked, because LaidOutWidth and LaidOutHeight swap the
    // page's sides by it.
    doc.Landscape = orientation == u"landscape";
    doc.MarginLeft = Number(root, "marginLeft", doc.MarginLeft, sourceName);
    doc.MarginTop = Number(root, "marginTop", doc.MarginTop, sourceName);
    doc.MarginRight = Number(root, "marginRight", doc.MarginRight, sourceName);
    doc.MarginBottom = Number(root, "marginBottom", doc.MarginBottom, sourceName);
    // Some room must remain between the margins in both directions; a sum equal to the side is
    // refused too. Left 150 and right 100 make 250, which fits the 297 mm of a landscape page but
    // not the 210 mm of a portrait one.
    if (doc.MarginLeft + doc.MarginRight >= doc.LaidOutWidth() || doc.MarginTop + doc.MarginBottom >= doc.LaidOutHeight())
        RaiseBadTemplate(sourceName, QStringLiteral("margins"));
    // Walking by elements skips comments and loose text between the bands. Bands and their items
    // keep the order of the template.
    for (QDomElement b = root.firstChildElement(); !b.isNull(); b = b.nextSiblingElement()) {
        if (b.tagName() != u"Band")
            RaiseBadTemplate(sourceName, QStringLiteral("<%1>").arg(b.tagName()));
        CheckAttributes(b, {"type", "name", "height", "condition", "group"}, sourceName);
        TReportBand band;
        band.Kind = BandKind(b.attribute(QStringLiteral("type")), sourceName);
        band.Name = b.attribute(QStringLiteral("name"));
        band.Height = Number(b, "height", 0, sourceName);
        band.Condition = b.attribute(QStringLiteral("condition"));
        band.Group = b.attribute(QStringLiteral("group"));
        // A group header needs an expression to break on, and blanks alone do not count as one.
        // For other kinds the condition is stored unchecked.
        if (band.Kind == TReportBandKind::GroupHeader && band.Condition.trimmed().isEmpty())
            RaiseBadTemplate(sourceName, QStringLiteral("GroupHeader without condition"));
        for (QDomElement i = b.firstChildElement(); !i.isNull(); i = i.nextSiblingElement())
            band.Items << ReadItem(i, sourceName);
        doc.Bands << band;
    }
    *this = doc;
}
