/*
 * Converts stored settings XML in three table columns to the newer object form by a chain of text
 * edits, without an XML parser. Execute passes each non-null value through ConvertSettingsXml,
 * which nests the edits so that the innermost runs first. Later edits rely on the tags that
 * earlier ones wrote, so their order matters.
 */
#include "UVLDBUpdate1_4_19.h"

#include "UKCodec.h"
#include "UKTranslate.h"
#include "UVLDBUpdate1_4_17.h"

#include <QRegularExpression>

namespace {

// Angle brackets are decoded before the ampersand, so "&amp;lt;" ends as "&lt;" and markup nested
// one level deeper stays escaped.
QString Unescaped(QString text)
{
    return text.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&amp;"), QLatin1String("&"))
        .replace(QLatin1String("&apos;"), QLatin1String("'"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""));
}

// The object content of an unescaped settings document.
QString ObjectContent(QString doc)
{
    static const QString open = QStringLiteral("<Objects><Object>");
    static const QString empty = QStringLiteral("<Objects><Object/></Objects>");
    static const QString close = QStringLiteral("</Object></Objects>");
    // Everything up to and including the opening pair goes, the XML declaration too:
    // "<?xml?><Objects><Object><A/></Object></Objects>" gives "<A/>".
    qsizetype at = doc.indexOf(open);
    if (at >= 0) {
        doc.remove(0, at + open.size());
        const qsizetype end = doc.indexOf(close);
        if (end >= 0)
            doc.remove(end, close.size());
        return doc;
    }
    // An empty object leaves just what follows it; a text with neither form is returned unchanged.
    at = doc.indexOf(empty);
    if (at >= 0)
        doc.remove(0, at + empty.size());
    return doc;
}

QString UnwrapElements(QString text, const QString &oldName, const QString &newName)
{
    // The "&lt;" in the search text limits the edit to elements whose content starts with an
    // escaped tag; others keep their old name.
    const QString open = QStringLiteral("<%1>&lt;").arg(oldName), close = QStringLiteral("</%1>").arg(oldName);
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = text.indexOf(open, from);
        if (start < 0)
            break;
        // For "<FilterStr>&lt;" the search text has 15 characters, so the content starts 11 after
        // the match.
        const qsizetype contentStart = start + open.size() - 4; // the first "&lt;" belongs to the content
        const qsizetype end = text.indexOf(close, contentStart);
        // Without a closing tag the rest of the text stays as it is.
        if (end < 0)
            break;
        // The two-argument arg() fills both places in one pass, so a "%1" within the content
        // survives.
        const QString element = QStringLiteral("<%1>%2</%1>")
                                    .arg(newName, ObjectContent(Unescaped(text.mid(contentStart, end - contentStart))));
        text.replace(start, end + close.size() - start, element);
        // Goes on behind the new element, so its unescaped content is not searched again.
        from = start + element.size();
    }
    return text;
}

// Each match of the expression replaced by what the function makes of it.
template <typename F> QString ReplaceMatches(const QString &text, const QRegularExpression &re, F replacement)
{
    QString out;
    qsizetype last = 0;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Copies the untouched text between the previous match and this one; the rest after the
        // last match is added on return.
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += replacement(m);
        last = m.capturedEnd();
    }
    return out + text.mid(last);
}

} // namespace

QString WrapObjects(QString text)
{
    // The plain tags are handled first, then the same tags in escaped form, as found inside
    // embedded documents.
    for (const auto &[open, close] : {std::pair{QStringLiteral("<"), QStringLiteral(">")},
                                      std::pair{QStringLiteral("&lt;"), QStringLiteral("&gt;")}}) {
        const QString objects = open + QStringLiteral("Objects") + close;
        const QString objectsEnd = open + QStringLiteral("/Objects") + close;
        const QString empty = open + QStringLiteral("Object/") + close;
        const QString start = open + QStringLiteral("Object") + close;
        const QString end = open + QStringLiteral("/Object") + close;
        // None of the inserted tags matches a later search, so each search goes
        // on behind what was inserted.
        text.replace(empty, objects + empty + objectsEnd);
        // "<Object><A/></Object>" ends as "<Objects><Object><A/></Object></Objects>", the form
        // ObjectContent looks for. A second run would wrap it again.
        text.replace(start, objects + start);
        text.replace(end, end + objectsEnd);
    }
    return text;
}

QString ListItemsAsObjects(const QString &text)
{
    // Matches "<Item0>", "&lt;/Item-1&gt;" and the like; "<Items>" has no number and stays. The
    // brackets are captured so that their plain or escaped form is kept.
    static const QRegularExpression item(QStringLiteral("(<|&lt;)(/?)Item[+-]?\\d+(>|&gt;)"));
    return ReplaceMatches(text, item, [](const QRegularExpressionMatch &m) {
        return m.captured(1) + m.captured(2) + QStringLiteral("Object") + m.captured(3);
    });
}

QString DecodeHighCharacterReferences(const QString &text)
{
    static const QRegularExpression reference(QStringLiteral("&(?:amp;)?#x([0-9A-Fa-f]+);"));
    return ReplaceMatches(text, reference, [](const QRegularExpressionMatch &m) {
        bool ok = false;
        const uint code = m.captured(1).toUInt(&ok, 16);
        // Codes below 128 stay references, so "&#x3C;" cannot turn into a markup bracket. Numbers
        // too large for uint fail the conversion and stay too.
        if (!ok || code < 128 || code > 255)
            return m.captured(0);
        const char byte = char(code);
        // The number is taken as a Windows-1251 byte, not as a Unicode code point: "&#xC0;"
        // becomes the Cyrillic capital A.
        return DecodeWin1251(QByteArrayView(&byte, 1));
    });
}

QString DeclareWindows1251(QString text)
{
    // The search is case-sensitive and covers the whole text, embedded documents included.
    return text.replace(QLatin1String("iso-8859-1"), QLatin1String("windows-1251"));
}

QString UnwrapEmbeddedDocuments(const QString &text)
{
    return UnwrapElements(UnwrapElements(text, QStringLiteral("FilterStr"), QStringLiteral("Filter")),
                          QStringLiteral("Settings"), QStringLiteral("Module"));
}

QString ConvertSettingsXml(const QString &text)
{
    // Wrapping precedes the renaming of list items, which would otherwise get an "Objects" wrapper
    // each. Unwrapping comes last because it searches for the wrappers.
    return UnwrapEmbeddedDocuments(
        GroupKeyAsId(DeclareWindows1251(DecodeHighCharacterReferences(ListItemsAsObjects(WrapObjects(text))))));
}

TDBUpdate1_4_19::TDBUpdate1_4_19()
    : TDBUpdateStep(1, 4, 19, false)
{
}

QString TDBUpdate1_4_19::GetDescription()
{
    return KTr("Пакеты выгрузки в XML");
}

void TDBUpdate1_4_19::Execute()
{
    for (const auto &[table, column] : {std::pair{"UserSettings", "Data"}, std::pair{"DefaultSettingsItem", "Data"},
                                        std::pair{"StoredReport", "ReportFilter"}}) {
        const QString t = QLatin1String(table), c = QLatin1String(column);
        // Table and column names cannot be SQL parameters, so they are put into the text. The
        // column's name also serves as the parameter's name.
        IQueryPtr rows = RunStepSQL(QStringLiteral("SELECT Id, %2 FROM %1").arg(t, c));
        IQueryPtr update = PrepareStepSQL(QStringLiteral("UPDATE %1 SET %2 = :%2 WHERE Id = :Id").arg(t, c));
        while (rows->Next()) {
            const TVariant data = rows->GetValue(1);
            // A null stays null instead of becoming an empty text.
            update->SetParamValueByName(c, data.IsNull() ? data : TVariant(ConvertSettingsXml(data.AsString())));
            update->SetParamValueByName(QStringLiteral("Id"), rows->GetValue(0));
            update->Execute();
        }
    }
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_4_19> UVLDBUpdate1_4_19Registered;
} // namespace
