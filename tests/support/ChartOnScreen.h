#pragma once
// What a chart shows as a person sees it: the texts (value marks, axis and
// legend labels) of its scene, with where they stand on the chart, and its pixels.

#include <QAbstractSeries>
#include <QChart>
#include <QChartView>
#include <QColor>
#include <QGraphicsScene>
#include <QImage>
#include <QLegend>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QList>
#include <QRectF>
#include <QString>
#include <QTextDocument>

#include <algorithm>

struct TChartText
{
    QString Text;          // thousands and lines apart by plain spaces
    QRectF Rect;           // on the chart
    bool InLegend = false; // an entry of the chart's legend
};

inline QList<TChartText> ChartTexts(const QChart *chart)
{
    QList<TChartText> texts;
    if (!chart->scene())
        return texts;
    for (QGraphicsItem *item : chart->scene()->items()) {
        if (!item->isVisible() || !chart->isAncestorOf(item))
            continue;
        QString text;
        QRectF rect = item->boundingRect();
        if (auto *simple = dynamic_cast<QGraphicsSimpleTextItem *>(item))
            text = simple->text();
        else if (auto *rich = dynamic_cast<QGraphicsTextItem *>(item)) {
            text = rich->toPlainText();
            // The text itself, within the margin of its document.
            const double margin = rich->document()->documentMargin();
            rect.adjust(margin, margin, -margin, -margin);
        } else
            continue;
        // A category left unlabelled has an invisible text.
        if (QString(text).remove(QChar(0x200B)).trimmed().isEmpty())
            continue;
        // A text wrapped over lines is told whole as well.
        for (const QChar apart : {QChar(0xA0), QChar(0x2028), QChar(QLatin1Char('\n'))})
            text.replace(apart, QLatin1Char(' '));
        texts.append({text, chart->mapRectFromItem(item, rect),
                      chart->legend()->isAncestorOf(item)});
    }
    return texts;
}

// The first shown text equal to Text, or an empty one.
inline TChartText FindChartText(const QList<TChartText> &texts, const QString &text)
{
    for (const TChartText &t : texts)
        if (t.Text == text)
            return t;
    return {};
}

// Where a value of a series stands on the chart's view.
inline QPoint ChartPointOnView(const QChartView &view, QAbstractSeries *series, const QPointF &value)
{
    QChart *chart = view.chart();
    return view.mapFromScene(chart->mapToScene(chart->mapToPosition(value, series)));
}

// Whether a near-black pixel (a black line) lies within two pixels of the point.
inline bool DarkPixelNear(const QImage &image, const QPoint &at)
{
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const QPoint p = at + QPoint(dx, dy);
            if (!image.rect().contains(p))
                continue;
            const QColor c = image.pixelColor(p);
            if (std::max({c.red(), c.green(), c.blue()}) < 90)
                return true;
        }
    return false;
}
