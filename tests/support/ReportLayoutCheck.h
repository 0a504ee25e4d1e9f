#pragma once
// What a reader of a printed page would trip over: a text that does not fit its
// box, two boxes over one another, and two texts of one line closer than a
// millimetre ("50 000,00руб.", "ОстатокВалюта"). Texts are taken as the page's
// painter draws them on a device of the resolution asked for: the preview and the
// printer draw at 1200 dots per inch, PDF files at 300, pictures at 96.

#include "UKReportPainter.h"
#include "UKReportPreparer.h"

#include "PaintedTextRecorder.h"

#include <QPainter>
#include <QRegularExpression>
#include <QStringList>

namespace ReportLayout {

// A run of text the painter drew, in millimetres from the page's corner (see PaintedText::TRun).
using TRun = PaintedText::TRun;

// The runs the painter draws for one item of the page, at that resolution.
inline QList<TRun> PaintedRuns(const TPreparedPage &page, const TPreparedItem &item, int dpi)
{
    TPreparedPage alone = page;
    alone.Items = {item};
    const double toMM = 25.4 / dpi;
    PaintedText::TRecorder device(dpi, QSize(int(page.Width / toMM), int(page.Height / toMM)));
    QPainter painter(&device);
    PaintPreparedPage(painter, alone);
    painter.end();
    QList<TRun> runs = device.Runs;
    const QTransform scale = QTransform::fromScale(toMM, toMM);
    for (TRun &run : runs) {
        run.Rect = scale.mapRect(run.Rect);
        run.Shown = scale.mapRect(run.Shown);
        run.Own *= toMM;
    }
    return runs;
}

inline QString Describe(const TPreparedItem &item)
{
    return QStringLiteral("\"%1\" at %2,%3").arg(QString(item.Text).replace(QLatin1Char('\n'), QLatin1Char('|')))
        .arg(item.Rect.x(), 0, 'f', 1)
        .arg(item.Rect.y(), 0, 'f', 1);
}

// The painted text of each text item whole within its box at that resolution: no line
// outside the box or cut by a clip, none squeezed past easy reading, no part of the
// text left out, no word broken over two lines where the column could have been made
// wide enough for it.
inline QStringList CutTextFindings(const TPreparedPage &page, int dpi)
{
    const double tolerance = 0.2; // millimetres
    const double readable = 0.9;  // the least share of its own width a line is readable at
    static const QRegularExpression space(QStringLiteral("\\s"));
    QStringList findings;
    for (const TPreparedItem &item : page.Items) {
        if (item.Kind != TReportItemKind::Text || item.Text.trimmed().isEmpty())
            continue;
        const QString where = QStringLiteral("%1 dpi: %2 in its box %3 x %4 mm")
                                  .arg(dpi)
                                  .arg(Describe(item))
                                  .arg(item.Rect.width(), 0, 'f', 1)
                                  .arg(item.Rect.height(), 0, 'f', 1);
        const QRectF room = ReportTextRect(item.Rect, item.Framed).adjusted(-tolerance, -tolerance, tolerance, tolerance);
        const QList<TRun> runs = PaintedRuns(page, item, dpi);
        const QFont font = ReportItemFont(item.FontFamily, item.FontSize, item.Bold, item.Italic);
        // The width of the whole word the text has at that place (millimetres).
        const auto wordAt = [&font](const QString &text, qsizetype at) {
            qsizetype from = at, to = at;
            while (from > 0 && !IsReportBreakSpace(text.at(from - 1)))
                --from;
            while (to < text.size() && !IsReportBreakSpace(text.at(to)))
                ++to;
            // The blanks that open a paragraph stay with its first word.
            qsizetype start = from;
            while (start > 0 && text.at(start - 1) == QLatin1Char(' '))
                --start;
            if (start == 0 || text.at(start - 1) == QLatin1Char('\n'))
                from = start;
            return ReportTextWidth(font, text.mid(from, to - from));
        };
        QString painted;
        qsizetype at = 0; // where in the text the next run starts
        double lineTop = -1;
        for (const TRun &run : runs) {
            if (!room.contains(run.Rect))
                findings << QStringLiteral("%1: \"%2\" is drawn outside it").arg(where, run.Text);
            else if (run.Shown.width() < run.Rect.width() - 1e-6 || run.Shown.height() < run.Rect.height() - 1e-6)
                findings << QStringLiteral("%1: \"%2\" is cut").arg(where, run.Text);
            if (run.Rect.width() < run.Own * readable)
                findings << QStringLiteral("%1: \"%2\" is squeezed from %3 to %4 mm")
                                .arg(where, run.Text)
                                .arg(run.Own, 0, 'f', 1)
                                .arg(run.Rect.width(), 0, 'f', 1);
            const QString word = QString(run.Text).remove(space);
            const qsizetype found = word.isEmpty() ? at : item.Text.indexOf(run.Text.trimmed(), at);
            const bool newLine = lineTop >= 0 && run.Rect.top() > lineTop + tolerance;
            // "руб" over "." is as broken as "RU" over "B"; only a word longer than its box may break.
            if (newLine && found > 0 && found < item.Text.size() && !item.Text.at(found).isSpace() &&
                item.Text.at(found - 1).isLetterOrNumber() && wordAt(item.Text, found) <= room.width())
                findings << QStringLiteral("%1: a word is broken before \"%2\"").arg(where, run.Text);
            if (found >= 0)
                at = found + run.Text.trimmed().size();
            lineTop = run.Rect.top();
            painted += word;
        }
        if (painted != QString(item.Text).remove(space))
            findings << QStringLiteral("%1: painted as \"%2\"").arg(where, painted);
    }
    return findings;
}

// The part of the page the item's text covers, in millimetres, as painted at 600 dots per inch.
inline QRectF PaintedRect(const TPreparedPage &page, const TPreparedItem &item)
{
    QRectF painted;
    for (const TRun &run : PaintedRuns(page, item, 600))
        painted |= run.Rect;
    return painted;
}

inline QStringList Problems(const TPreparedPage &page)
{
    const double tolerance = 0.2; // millimetres
    QStringList problems = CutTextFindings(page, 600);
    QList<const TPreparedItem *> texts;
    for (const TPreparedItem &item : page.Items)
        if (item.Kind == TReportItemKind::Text && !item.Text.trimmed().isEmpty())
            texts << &item;
    QList<QRectF> painted;
    for (const TPreparedItem *item : texts)
        painted << PaintedRect(page, *item);
    for (qsizetype i = 0; i < texts.size(); ++i)
        for (qsizetype j = i + 1; j < texts.size(); ++j) {
            const QRectF a = texts[i]->Rect, b = texts[j]->Rect;
            const bool rowsMeet = a.top() < b.bottom() - tolerance && b.top() < a.bottom() - tolerance;
            if (!rowsMeet)
                continue;
            if (a.left() < b.right() - tolerance && b.left() < a.right() - tolerance)
                problems << QStringLiteral("%1 and %2 overlap").arg(Describe(*texts[i]), Describe(*texts[j]));
            else {
                const QRectF pa = painted[i], pb = painted[j];
                const double gap = pa.left() < pb.left() ? pb.left() - pa.right() : pa.left() - pb.right();
                if (gap < 1.0)
                    problems << QStringLiteral("%1 and %2 run together").arg(Describe(*texts[i]), Describe(*texts[j]));
            }
        }
    return problems;
}

} // namespace ReportLayout
