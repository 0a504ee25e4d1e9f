#pragma once
// A printed report as a reader of its PDF file gets it: the text poppler's pdftotext reads back,
// laid out as on the page, and the sums found in it each whole on its line with the money sign
// that stands after it in its row ("-2 129 112,28 МШЖЩ", not "-2 129 112, МШЖЩ" over "28", nor
// "1 999 999,98МШЖЩ", nor a total beside the next line's sign).

#include "UKReportPreparer.h"

#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <functional>

namespace ReportPdfText {

// What the program writes to its standard output; a text naming the failure when it fails.
inline QString RunTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<failed: %1 %2>").arg(program, QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of each page of the PDF file, as pdftotext -layout reads it.
inline QStringList Pages(const QString &pdf)
{
    QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // The thousands are set apart by no-break spaces.
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    QStringList pages = text.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// A sum as the reports print it, with 2 to 4 decimals ("12 345 678 901 234,56", "-0,75", "92,5000").
inline QString AmountPattern()
{
    return QStringLiteral("-?\\d{1,3}(?: \\d{3})*,\\d{2,4}");
}

// A sum with the sign that follows it on its line ("" when none does).
struct TAmount
{
    QString Amount, Sign;
    bool operator==(const TAmount &other) const { return Amount == other.Amount && Sign == other.Sign; }
};

inline QString Describe(const TAmount &a)
{
    return a.Sign.isEmpty() ? QStringLiteral("\"%1\"").arg(a.Amount) : QStringLiteral("\"%1 %2\"").arg(a.Amount, a.Sign);
}

// Every whole sum on the page's text with the first money sign after it on its line, set apart by
// a blank: a sum glued to a letter is no sum a reader can take apart.
inline QList<TAmount> Found(const QString &page, const QStringList &signs)
{
    QStringList escaped;
    for (const QString &sign : signs)
        escaped << QRegularExpression::escape(sign);
    const QRegularExpression amount(QStringLiteral("(?<![\\d,])%1(?=\\s|$)").arg(AmountPattern()));
    const QRegularExpression sign(QStringLiteral("(?<=\\s)(%1)(?=\\s|$)").arg(escaped.join(QLatin1Char('|'))));
    QList<TAmount> found;
    for (const QString &line : page.split(QLatin1Char('\n')))
        for (auto it = amount.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QRegularExpressionMatch after = sign.match(line, m.capturedEnd());
            found << TAmount{m.captured(), after.hasMatch() ? after.captured(1) : QString()};
        }
    return found;
}

// The sums the prepared page prints, line by line, each with the line of the same number of the
// first text of signs after it in its row: what a reader must find whole beside its sign.
inline QList<TAmount> Printed(const TPreparedPage &page, const QStringList &signs)
{
    const QRegularExpression whole(QStringLiteral("^%1$").arg(AmountPattern()));
    const auto linesOf = [](const TPreparedItem &item) {
        QStringList lines;
        for (QString line : item.Text.split(QLatin1Char('\n')))
            lines << line.replace(QChar(0x00A0), QLatin1Char(' ')).trimmed();
        return lines;
    };
    const auto all = [&](const QStringList &lines, const std::function<bool(const QString &)> &is) {
        bool any = false;
        for (const QString &line : lines) {
            if (line.isEmpty())
                continue;
            if (!is(line))
                return false;
            any = true;
        }
        return any;
    };
    QList<TAmount> printed;
    for (const TPreparedItem &item : page.Items) {
        if (item.Kind != TReportItemKind::Text)
            continue;
        const QStringList lines = linesOf(item);
        if (!all(lines, [&](const QString &l) { return whole.match(l).hasMatch(); }))
            continue;
        const TPreparedItem *signItem = nullptr;
        for (const TPreparedItem &other : page.Items)
            if (other.Kind == TReportItemKind::Text && std::abs(other.Rect.top() - item.Rect.top()) < 0.5 &&
                other.Rect.left() >= item.Rect.right() - 0.01 &&
                (!signItem || other.Rect.left() < signItem->Rect.left()) &&
                all(linesOf(other), [&](const QString &l) { return signs.contains(l); }))
                signItem = &other;
        const QStringList signLines = signItem ? linesOf(*signItem) : QStringList();
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (!lines.at(i).isEmpty())
                printed << TAmount{lines.at(i), signLines.value(i)};
    }
    return printed;
}

// What the reader misses: each sum the page prints that its text does not show whole beside its
// own sign, as often as it is printed.
inline QStringList Missing(const TPreparedPage &page, const QString &text, const QStringList &signs)
{
    QList<TAmount> found = Found(text, signs);
    QStringList missing;
    for (const TAmount &wanted : Printed(page, signs)) {
        const qsizetype at = found.indexOf(wanted);
        if (at >= 0)
            found.removeAt(at);
        else
            missing << Describe(wanted);
    }
    return missing;
}

} // namespace ReportPdfText
