#pragma once
// A printed report's PDF file read back word by word with the words' places (poppler's
// pdftotext -bbox), and what a reader would trip over, told from those places: a date, a number or
// a money sign broken over two lines; a word broken that a column of the page could hold whole
// (a name longer than any column may break, at its column's edge); two figures of neighbouring
// columns no farther apart than the blank between a figure's thousands, so that they read as one.

#include "ReportPdfText.h"
#include "UKReportPreparer.h"

#include <QMap>
#include <QRectF>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace ReportPdfWords {

// A word as poppler reads it, in millimetres from the page's top left corner.
struct TWord
{
    QString Text;
    QRectF Rect;
};

inline QString Unescaped(QString text)
{
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
        .replace(QStringLiteral("&#39;"), QStringLiteral("'"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    // The thousands are set apart by no-break spaces.
    return text.replace(QChar(0x00A0), QLatin1Char(' '));
}

// The words of each page of the PDF file; an empty list and a word naming the failure when it fails.
inline QList<QList<TWord>> Pages(const QString &pdf)
{
    const QString html =
        ReportPdfText::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression tag(QStringLiteral(
        "<page [^>]*>|<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    const double toMM = 25.4 / 72;
    QList<QList<TWord>> pages;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            pages << QList<TWord>();
            continue;
        }
        if (pages.isEmpty())
            continue;
        const QRectF rect(QPointF(m.captured(1).toDouble() * toMM, m.captured(2).toDouble() * toMM),
                          QPointF(m.captured(3).toDouble() * toMM, m.captured(4).toDouble() * toMM));
        pages.last() << TWord{Unescaped(m.captured(5)), rect};
    }
    if (pages.isEmpty() && html.startsWith(QStringLiteral("<failed")))
        pages << QList<TWord>{TWord{html, QRectF()}};
    return pages;
}

// A date, or a number with its minus and its decimals ("05.01.2026", "-12 345 678 901 234,56", "3").
inline const QRegularExpression &SolidPattern()
{
    static const QRegularExpression solid(QStringLiteral(
        "(?<![\\w.,])(?:\\d{1,2}\\.\\d{1,2}\\.\\d{2,4}|-?\\d{1,3}(?: \\d{3})+(?:,\\d+)?|-?\\d+(?:,\\d+)?)(?![\\w.,])"));
    return solid;
}

inline QStringList Solids(const QString &text)
{
    QStringList found;
    for (auto it = SolidPattern().globalMatch(text); it.hasNext();)
        found << it.next().captured();
    std::sort(found.begin(), found.end());
    return found;
}

inline QStringList Words(const QString &text)
{
    QStringList words = QString(text).replace(QChar(0x00A0), QLatin1Char(' ')).split(QRegularExpression(QStringLiteral("\\s+")),
                                                                                       Qt::SkipEmptyParts);
    std::sort(words.begin(), words.end());
    return words;
}

// What A holds that B does not, as often as it holds it more.
inline QStringList Without(const QStringList &a, QStringList b)
{
    QStringList rest;
    for (const QString &s : a) {
        const qsizetype at = b.indexOf(s);
        if (at >= 0)
            b.removeAt(at);
        else
            rest << s;
    }
    return rest;
}

// The width of a blank in the item's font, in millimetres.
inline double Blank(const TPreparedItem &item)
{
    const QFont font = ReportItemFont(item.FontFamily, item.FontSize, item.Bold, item.Italic);
    return ReportTextWidth(font, QStringLiteral("0 0")) - ReportTextWidth(font, QStringLiteral("00"));
}

inline QString Describe(const TPreparedItem &item)
{
    return QStringLiteral("\"%1\" at %2,%3")
        .arg(QString(item.Text).replace(QLatin1Char('\n'), QLatin1Char('|')))
        .arg(item.Rect.x(), 0, 'f', 1)
        .arg(item.Rect.y(), 0, 'f', 1);
}

// A line of an item as the PDF shows it.
struct TLine
{
    QString Text;
    QRectF Rect;
    bool LastWhole = true; // whether the line ends with a whole word of the item
};

inline QStringList Findings(const TPreparedPage &page, const QList<TWord> &words)
{
    const double tolerance = 0.3; // millimetres
    QStringList findings;
    QList<const TPreparedItem *> texts;
    for (const TPreparedItem &item : page.Items)
        if (item.Kind == TReportItemKind::Text && !item.Text.trimmed().isEmpty())
            texts << &item;
    // Each word goes to the smallest text item it lies in.
    QMap<const TPreparedItem *, QList<TWord>> byItem;
    for (const TWord &word : words) {
        const TPreparedItem *owner = nullptr;
        for (const TPreparedItem *item : std::as_const(texts))
            if (item->Rect.adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(word.Rect.center()) &&
                (!owner || item->Rect.width() * item->Rect.height() < owner->Rect.width() * owner->Rect.height()))
                owner = item;
        if (owner)
            byItem[owner] << word;
        else
            findings << QStringLiteral("\"%1\" at %2,%3 lies in no text of the page")
                            .arg(word.Text)
                            .arg(word.Rect.x(), 0, 'f', 1)
                            .arg(word.Rect.y(), 0, 'f', 1);
    }
    // The columns of words of the page: texts other than figures that stand beside another text in a row.
    const auto rowsMeet = [tolerance](const QRectF &a, const QRectF &b) {
        return a.top() < b.bottom() - tolerance && b.top() < a.bottom() - tolerance;
    };
    static const QRegularExpression onlyFigures(QStringLiteral("^[-\\d\\s,]*$"));
    double widestColumn = 0;
    for (const TPreparedItem *a : std::as_const(texts))
        for (const TPreparedItem *b : std::as_const(texts))
            if (a != b && rowsMeet(a->Rect, b->Rect) && !onlyFigures.match(a->Text).hasMatch())
                widestColumn = std::max(widestColumn, ReportTextRect(a->Rect, a->Framed).width());
    // The blank a text keeps from the column after it.
    widestColumn -= 1.2;
    struct TFigure
    {
        const TPreparedItem *Item;
        QRectF Rect;
    };
    QList<TFigure> figures;
    static const QRegularExpression figure(QStringLiteral("^-?\\d{1,3}(?: \\d{3})*(?:,\\d+)?$"));
    for (const TPreparedItem *item : std::as_const(texts)) {
        QList<TWord> mine = byItem.value(item);
        std::sort(mine.begin(), mine.end(), [](const TWord &a, const TWord &b) {
            return std::abs(a.Rect.top() - b.Rect.top()) > 0.5 ? a.Rect.top() < b.Rect.top() : a.Rect.left() < b.Rect.left();
        });
        const QStringList itemWords = Words(item->Text);
        QList<TLine> lines;
        for (const TWord &word : std::as_const(mine)) {
            if (lines.isEmpty() || std::abs(word.Rect.top() - lines.last().Rect.top()) > 0.5)
                lines << TLine{word.Text, word.Rect};
            else {
                lines.last().Text += QLatin1Char(' ') + word.Text;
                lines.last().Rect |= word.Rect;
            }
        }
        QStringList lineSolids, lineWords;
        for (TLine &line : lines) {
            lineSolids << Solids(line.Text);
            const QStringList w = Words(line.Text);
            lineWords << w;
            const QStringList ordered = line.Text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            line.LastWhole = ordered.isEmpty() || itemWords.contains(ordered.last());
        }
        std::sort(lineSolids.begin(), lineSolids.end());
        const QString where = Describe(*item);
        const QStringList solids = Solids(QString(item->Text).replace(QChar(0x00A0), QLatin1Char(' ')));
        if (lineSolids != solids)
            findings << QStringLiteral("%1: dates and numbers read back as \"%2\", not \"%3\"")
                            .arg(where, lineSolids.join(QStringLiteral("\", \"")), solids.join(QStringLiteral("\", \"")));
        const QFont font = ReportItemFont(item->FontFamily, item->FontSize, item->Bold, item->Italic);
        const QRectF room = ReportTextRect(item->Rect, item->Framed);
        for (const QString &broken : Without(itemWords, lineWords)) {
            // The blanks that open the text stay with its first word.
            qsizetype blanks = 0;
            while (blanks < item->Text.size() && item->Text.at(blanks) == QLatin1Char(' '))
                ++blanks;
            const QString opening = item->Text.left(blanks);
            const QString indent = item->Text.startsWith(opening + broken) ? opening : QString();
            const double width = ReportTextWidth(font, indent + broken);
            if (width <= std::min(widestColumn, room.width() - 1.2) + tolerance)
                findings << QStringLiteral("%1: \"%2\" (%3 mm) is broken, though a column of %4 mm could hold it")
                                .arg(where, broken)
                                .arg(width, 0, 'f', 1)
                                .arg(widestColumn, 0, 'f', 1);
        }
        // A word too long for any column breaks where its line meets the column's edge.
        const double em = item->FontSize * 25.4 / 72;
        for (qsizetype l = 0; l + 1 < lines.size(); ++l)
            if (!lines.at(l).LastWhole && lines.at(l).Rect.right() < room.right() - em)
                findings << QStringLiteral("%1: \"%2\" breaks %3 mm before its column's edge")
                                .arg(where, lines.at(l).Text)
                                .arg(room.right() - lines.at(l).Rect.right(), 0, 'f', 1);
        bool allFigures = !lines.isEmpty();
        for (const TLine &line : std::as_const(lines))
            allFigures = allFigures && figure.match(line.Text).hasMatch();
        if (allFigures)
            for (const TLine &line : std::as_const(lines))
                figures << TFigure{item, line.Rect};
    }
    // Two figures side by side stand farther apart than the blank between a figure's thousands.
    for (qsizetype i = 0; i < figures.size(); ++i)
        for (qsizetype j = i + 1; j < figures.size(); ++j) {
            const TFigure &a = figures.at(i), &b = figures.at(j);
            if (a.Item == b.Item || !rowsMeet(a.Rect, b.Rect))
                continue;
            const double gap = a.Rect.left() < b.Rect.left() ? b.Rect.left() - a.Rect.right() : a.Rect.left() - b.Rect.right();
            const double least = 1.5 * std::max(Blank(*a.Item), Blank(*b.Item));
            if (gap < least)
                findings << QStringLiteral("%1 and %2 stand %3 mm apart, less than %4 mm")
                                .arg(Describe(*a.Item), Describe(*b.Item))
                                .arg(gap, 0, 'f', 2)
                                .arg(least, 0, 'f', 2);
        }
    return findings;
}

} // namespace ReportPdfWords
