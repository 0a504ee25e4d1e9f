#pragma once
// What a chart shows as a person sees it: the texts (value marks, axis and
// legend labels) of its scene, with where they stand on the chart, and its pixels;
// and what is wrong with them, as findings that name the chart: texts that run into
// one another, a legend entry not drawn whole, a bar not drawn.

#include <QAbstractBarSeries>
#include <QAbstractSeries>
#include <QBarCategoryAxis>
#include <QBarLegendMarker>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QColor>
#include <QGraphicsScene>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QPieLegendMarker>
#include <QPieSlice>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QList>
#include <QRectF>
#include <QString>
#include <QTextDocument>

#include "UKGraphBuilder.h"
#include "WindowTestSupport.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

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

// The texts once the chart has settled: it lays itself out in posted events, and refits its
// axes and marks on each new plot area, later the busier the machine. Two looks 50 ms apart
// that agree (at most five seconds) end the wait.
inline QList<TChartText> SettledChartTexts(const QChart *chart)
{
    const auto same = [](const QList<TChartText> &a, const QList<TChartText> &b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const TChartText &x, const TChartText &y) {
            return x.Text == y.Text && x.Rect == y.Rect && x.InLegend == y.InLegend;
        });
    };
    QList<TChartText> texts = ChartTexts(chart);
    for (int look = 0; look < 100; ++look) {
        WindowTest::PumpEvents(50);
        QList<TChartText> now = ChartTexts(chart);
        if (same(now, texts))
            break;
        texts = std::move(now);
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

// The whole text of a legend entry: the title of its series, bar set or slice.
inline QString LegendEntryTitle(QLegendMarker *marker)
{
    if (auto *bar = qobject_cast<QBarLegendMarker *>(marker))
        return bar->barset()->label();
    if (auto *pie = qobject_cast<QPieLegendMarker *>(marker))
        return pie->slice()->label();
    return marker->series()->name();
}

// Each entry of the chart's legend as the legend draws it: its series' whole title, on one line
// or broken at its spaces, within what the legend shows.
inline QStringList CutLegendEntryFindings(QChart *chart, const QString &name)
{
    QStringList findings;
    QLegend *legend = chart->legend();
    if (!legend->isVisible() || !legend->isAttachedToChart())
        return findings;
    const QRectF shown = legend->geometry().adjusted(-1, -1, 1, 1);
    QList<TChartText> drawn;
    for (const TChartText &t : ChartTexts(chart))
        if (t.InLegend)
            drawn << t;
    for (QLegendMarker *marker : legend->markers()) {
        if (!marker->isVisible())
            continue;
        const QString whole = LegendEntryTitle(marker).simplified();
        const auto same = std::find_if(drawn.begin(), drawn.end(),
                                       [&whole](const TChartText &t) { return t.Text.simplified() == whole; });
        if (same == drawn.end())
            findings << QStringLiteral("%1: the legend entry \"%2\" is not drawn whole").arg(name, whole);
        else if (!shown.contains(same->Rect))
            findings << QStringLiteral("%1: the legend entry \"%2\" lies beyond the legend").arg(name, whole);
    }
    return findings;
}

// The chart's texts that run into one another as they are drawn (category labels side by side,
// a mark over a label); the legend lays out its own entries.
inline QStringList OverlappingChartTextFindings(const QChart *chart, const QString &name)
{
    QStringList findings;
    QList<TChartText> texts;
    for (const TChartText &t : ChartTexts(chart))
        if (!t.InLegend)
            texts << t;
    int overlaps = 0;
    for (qsizetype i = 0; i < texts.size(); ++i)
        for (qsizetype j = i + 1; j < texts.size(); ++j) {
            const QRectF both = texts.at(i).Rect.intersected(texts.at(j).Rect);
            if (both.width() <= 1 || both.height() <= 1)
                continue;
            if (++overlaps <= 5)
                findings << QStringLiteral("%1: \"%2\" and \"%3\" run into one another").arg(name, texts.at(i).Text,
                                                                                            texts.at(j).Text);
        }
    if (overlaps > 5)
        findings << QStringLiteral("%1: %2 pairs of texts run into one another in all").arg(name).arg(overlaps);
    return findings;
}

// Whether the pixel shows the colour painted over a white plot, covering at least half of it.
inline bool ShowsChartColor(const QColor &pixel, const QColor &color)
{
    const double towards[] = {255.0 - color.red(), 255.0 - color.green(), 255.0 - color.blue()};
    const double shown[] = {255.0 - pixel.red(), 255.0 - pixel.green(), 255.0 - pixel.blue()};
    double length = 0, along = 0;
    for (int i = 0; i < 3; ++i) {
        length += towards[i] * towards[i];
        along += towards[i] * shown[i];
    }
    if (length < 1)
        return false;
    const double share = along / length;
    double aside = 0;
    for (int i = 0; i < 3; ++i)
        aside += (shown[i] - share * towards[i]) * (shown[i] - share * towards[i]);
    return share >= 0.45 && std::sqrt(aside) <= 30;
}

// The colour a bar set is painted in: its plain brush's, or the last of its gradient's.
inline QColor BarSetColor(const QBarSet *set)
{
    const QBrush brush = set->brush();
    if (const QGradient *gradient = brush.gradient(); gradient && !gradient->stops().isEmpty())
        return gradient->stops().last().second;
    return brush.color();
}

// Each value of a bar chart other than zero is drawn as a bar a person sees: pixels of its set's
// colour within its category, between the bar's base and its end, or within a few pixels of its
// base where the value is small beside the axis.
inline QStringList UndrawnBarFindings(QChartView &view, const QString &name)
{
    QStringList findings;
    QChart *chart = view.chart();
    const QImage image = view.grab().toImage();
    const QRect plot = QRect(view.mapFromScene(chart->mapToScene(chart->plotArea().topLeft())),
                             view.mapFromScene(chart->mapToScene(chart->plotArea().bottomRight())))
                           .normalized();
    int undrawn = 0, bars = 0;
    for (QAbstractSeries *s : chart->series()) {
        auto *series = qobject_cast<QAbstractBarSeries *>(s);
        if (!series || !series->isVisible())
            continue;
        const QAbstractSeries::SeriesType type = series->type();
        const bool horizontal = type == QAbstractSeries::SeriesTypeHorizontalBar ||
                                type == QAbstractSeries::SeriesTypeHorizontalStackedBar ||
                                type == QAbstractSeries::SeriesTypeHorizontalPercentBar;
        const bool stacked = type == QAbstractSeries::SeriesTypeStackedBar ||
                             type == QAbstractSeries::SeriesTypeHorizontalStackedBar;
        QStringList categories;
        for (QAbstractAxis *axis : series->attachedAxes())
            if (auto *categoryAxis = qobject_cast<QBarCategoryAxis *>(axis))
                categories = categoryAxis->categories();
        QHash<int, double> above, below; // stacked bars' ends per category
        for (QBarSet *set : series->barSets()) {
            const QColor color = BarSetColor(set);
            for (int c = 0; c < set->count(); ++c) {
                const double value = set->at(c);
                double base = 0;
                if (stacked) {
                    double &end = value < 0 ? below[c] : above[c];
                    base = end;
                    end += value;
                }
                if (value == 0)
                    continue;
                ++bars;
                const auto onView = [&](double category, double v) {
                    const QPointF point = horizontal ? QPointF(v, category) : QPointF(category, v);
                    return view.mapFromScene(chart->mapToScene(chart->mapToPosition(point, series)));
                };
                QRect region = QRect(onView(c - 0.5, base), onView(c + 0.5, base + value)).normalized();
                region = (horizontal ? region.adjusted(-3, 0, 3, 0) : region.adjusted(0, -3, 0, 3)).intersected(plot);
                bool drawn = false;
                for (int y = region.top(); y <= region.bottom() && !drawn; ++y)
                    for (int x = region.left(); x <= region.right() && !drawn; ++x)
                        drawn = image.rect().contains(x, y) && ShowsChartColor(image.pixelColor(x, y), color);
                if (drawn)
                    continue;
                if (++undrawn <= 5)
                    findings << QStringLiteral("%1: the bar of \"%2\" at \"%3\" (%4) is not drawn")
                                    .arg(name, set->label(), c < categories.size() ? categories.at(c) : QString::number(c))
                                    .arg(value);
            }
        }
    }
    if (undrawn > 5)
        findings << QStringLiteral("%1: %2 of %3 bars are not drawn").arg(name).arg(undrawn).arg(bars);
    return findings;
}

// Where a bar of a side-by-side (not stacked) series stands on the chart: the K-th of its sets
// at category C, from Base to Value.
inline QRectF BarOnChart(QChart *chart, QAbstractBarSeries *series, int k, int c, double base, double value)
{
    const bool horizontal = series->type() == QAbstractSeries::SeriesTypeHorizontalBar;
    const double width = series->barWidth() / std::max<qsizetype>(1, series->count());
    const double from = c - series->barWidth() / 2 + width * k;
    const auto at = [&](double category, double v) {
        return chart->mapToPosition(horizontal ? QPointF(v, category) : QPointF(category, v), series);
    };
    return QRectF(at(from, base), at(from + width, value)).normalized();
}

// Each bar whose graph asks for marks has its value's mark drawn, or the chart tells how many
// marks it left out ("Скрыто меток: N"); a mark drawn over its own bar lies within it, so that
// the light mark it is given there never stands on the plot's white beside it.
inline QStringList MissingMarkFindings(QChart *chart, const QList<TGraph *> &graphs, const QString &name)
{
    QStringList findings;
    static const QRegularExpression note(QStringLiteral("^Скрыто меток: (\\d+)"));
    QHash<QString, QList<QRectF>> drawn;
    int told = 0;
    for (const TChartText &t : ChartTexts(chart)) {
        if (t.InLegend)
            continue;
        if (const QRegularExpressionMatch m = note.match(t.Text); m.hasMatch())
            told = m.captured(1).toInt();
        else
            drawn[t.Text] << t.Rect;
    }
    int missing = 0;
    QStringList unmarked;
    for (TGraph *g : graphs) {
        if (!g->MarksVisible() || g->BarSets().size() != 1)
            continue;
        QBarSet *set = g->BarSets().first();
        auto *series = qobject_cast<QAbstractBarSeries *>(g->VisibleSeries());
        const bool sideBySide = series && (series->type() == QAbstractSeries::SeriesTypeBar ||
                                           series->type() == QAbstractSeries::SeriesTypeHorizontalBar);
        for (int c = 0; c < g->BarPoints().size(); ++c) {
            if (g->BarPoints().at(c) < 0)
                continue;
            const double value = g->BarValues().at(c);
            const QString text = g->ValueText(value).replace(QChar(0xA0), QLatin1Char(' '));
            QList<QRectF> &rects = drawn[text];
            if (rects.isEmpty()) {
                if (++missing <= 5)
                    unmarked << QStringLiteral("%1: the bar of \"%2\" at %3 (%4) has no mark").arg(name, g->Title()).arg(c).arg(text);
                continue;
            }
            const QRectF mark = rects.takeFirst();
            if (!sideBySide)
                continue;
            const QRectF bar = BarOnChart(chart, series, int(series->barSets().indexOf(set)), c, 0, set->at(c));
            if (bar.intersected(mark).width() > 1 && bar.intersected(mark).height() > 1 &&
                !bar.adjusted(-1, -1, 1, 1).contains(mark))
                findings << QStringLiteral("%1: the mark %2 stands over its bar's edge (%3 px wide bar, %4 px mark)")
                                .arg(name, text)
                                .arg(bar.width())
                                .arg(mark.width());
        }
    }
    if (missing != told)
        findings << unmarked
                 << QStringLiteral("%1: %2 bars have no mark, and the chart tells %3 left out").arg(name).arg(missing).arg(told);
    return findings;
}

// Marks of side-by-side bars drawn over another bar than their own, where a reader takes them for
// that bar's: each drawn mark of a bar's value against every other bar of the chart.
inline QStringList MarkOverOtherBarFindings(QChart *chart, const QList<TGraph *> &graphs, const QString &name)
{
    QStringList findings;
    QHash<QString, QList<QRectF>> drawn;
    for (const TChartText &t : ChartTexts(chart))
        if (!t.InLegend)
            drawn[t.Text] << t.Rect;
    struct TBar
    {
        QRectF Rect;
        QString Owner;
    };
    QList<TBar> bars;
    QList<QPair<QRectF, QString>> marks; // a mark and its own bar's name
    for (TGraph *g : graphs) {
        auto *series = qobject_cast<QAbstractBarSeries *>(g->VisibleSeries());
        if (g->BarSets().size() != 1 || !series ||
            (series->type() != QAbstractSeries::SeriesTypeBar && series->type() != QAbstractSeries::SeriesTypeHorizontalBar))
            continue;
        QBarSet *set = g->BarSets().first();
        for (int c = 0; c < g->BarPoints().size(); ++c) {
            if (g->BarPoints().at(c) < 0)
                continue;
            const QString owner = QStringLiteral("\"%1\" at %2").arg(g->Title()).arg(c);
            const QRectF bar = BarOnChart(chart, series, int(series->barSets().indexOf(set)), c, 0, set->at(c));
            bars << TBar{bar, owner};
            if (!g->MarksVisible())
                continue;
            // Of the marks with its value's text, the one nearest to its bar.
            const QString text = g->ValueText(g->BarValues().at(c)).replace(QChar(0xA0), QLatin1Char(' '));
            QList<QRectF> &rects = drawn[text];
            qsizetype nearest = -1;
            double least = 1e18;
            for (qsizetype i = 0; i < rects.size(); ++i) {
                const QPointF d = rects.at(i).center() - bar.center();
                if (const double far = QPointF::dotProduct(d, d); far < least) {
                    least = far;
                    nearest = i;
                }
            }
            if (nearest >= 0)
                marks << qMakePair(rects.takeAt(nearest), owner);
        }
    }
    for (const auto &[mark, owner] : std::as_const(marks))
        for (const TBar &bar : std::as_const(bars)) {
            const QRectF over = bar.Rect.intersected(mark);
            if (bar.Owner != owner && over.width() > 1 && over.height() > 1)
                findings << QStringLiteral("%1: the mark of the bar %2 stands over the bar %3").arg(name, owner, bar.Owner);
        }
    return findings;
}
