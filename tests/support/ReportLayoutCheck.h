#pragma once
// What a reader of a printed page would trip over: a text that does not fit its
// box, two boxes over one another, and two texts of one line closer than a
// millimetre ("50 000,00руб.", "ОстатокВалюта"). Texts are measured as the
// preparer measures them, at 600 dots per inch.

#include "UKReportPreparer.h"

#include <QFontMetricsF>
#include <QImage>
#include <QStringList>

namespace ReportLayout {

inline const QPaintDevice &MeasureDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setDotsPerMeterX(int(600 / 0.0254 + 0.5));
        image.setDotsPerMeterY(int(600 / 0.0254 + 0.5));
        return image;
    }();
    return device;
}

inline double PixelsPerMM()
{
    return 600 / 25.4;
}

// The part of the item's box its text covers, in millimetres.
inline QRectF PaintedRect(const TPreparedItem &item)
{
    const QFontMetricsF metrics(ReportItemFont(item.FontFamily, item.FontSize, item.Bold, item.Italic),
                                const_cast<QPaintDevice *>(&MeasureDevice()));
    const double k = PixelsPerMM();
    const QRectF room = ReportTextRect(item.Rect, item.Framed);
    const QRectF box(room.x() * k, room.y() * k, room.width() * k, room.height() * k);
    QRectF painted = metrics.boundingRect(box, int(item.Align) | (item.Wrap ? Qt::TextWordWrap : 0), item.Text);
    return QRectF(painted.x() / k, painted.y() / k, painted.width() / k, painted.height() / k);
}

inline QString Describe(const TPreparedItem &item)
{
    return QStringLiteral("\"%1\" at %2,%3").arg(QString(item.Text).replace(QLatin1Char('\n'), QLatin1Char('|')))
        .arg(item.Rect.x(), 0, 'f', 1)
        .arg(item.Rect.y(), 0, 'f', 1);
}

inline QStringList Problems(const TPreparedPage &page)
{
    const double tolerance = 0.2; // millimetres
    QStringList problems;
    QList<const TPreparedItem *> texts;
    for (const TPreparedItem &item : page.Items)
        if (item.Kind == TReportItemKind::Text && !item.Text.trimmed().isEmpty())
            texts << &item;
    QList<QRectF> painted;
    for (const TPreparedItem *item : texts) {
        const QRectF p = PaintedRect(*item);
        const QRectF room = ReportTextRect(item->Rect, item->Framed);
        painted << p;
        if (p.left() < room.left() - tolerance || p.right() > room.right() + tolerance ||
            p.bottom() > room.bottom() + tolerance)
            problems << QStringLiteral("%1 does not fit its box %2 x %3 mm")
                            .arg(Describe(*item))
                            .arg(item->Rect.width(), 0, 'f', 1)
                            .arg(item->Rect.height(), 0, 'f', 1);
    }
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
