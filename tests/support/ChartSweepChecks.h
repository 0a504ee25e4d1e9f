#pragma once
// What a chart, a dashboard tile's lines and a window's frame owe a person, checked on
// what they show: every text of a chart within its edges and its legend entries whole, no two
// of its texts running into one another, each bar drawn, a series list's entries whole or
// shortened with "…" and told whole as their tooltips, every word of a tile's lines whole (or the line shortened with "…" and told whole as
// its tooltip), and a child window inside its area with the border its kind gives it.
// Each check answers its findings as texts, as the window sweep's checks do.

#include "ChartOnScreen.h"
#include "UKGraph.h"
#include "UVLMoneyItemListGrid.h"
#include "WindowSweepChecks.h"

#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QHelpEvent>
#include <QLegend>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyleOptionViewItem>
#include <QToolTip>

#include <cmath>

namespace ChartSweep {

// The chart's cut texts: one running over the chart's edges (a rotated category label
// under its bars), one the chart shortened ("...", "…": a legend entry with room to
// spare, a tick label). A category label the chart's code shortened to its room with
// "…" is allowed: its bar's hint names it whole.
inline QStringList CutChartTextFindings(const QChart *chart, const QString &name)
{
    QStringList findings;
    const QRectF edges(QPointF(0, 0), chart->size());
    for (const TChartText &t : ChartTexts(chart)) {
        if (!edges.adjusted(-1, -1, 1, 1).contains(t.Rect))
            findings << QStringLiteral("%1: \"%2\" runs over the chart's edge (%3,%4 %5x%6 in %7x%8)")
                            .arg(name, t.Text)
                            .arg(t.Rect.left())
                            .arg(t.Rect.top())
                            .arg(t.Rect.width())
                            .arg(t.Rect.height())
                            .arg(edges.width())
                            .arg(edges.height());
        if (t.Text.endsWith(QStringLiteral("...")) || (t.InLegend && t.Text.endsWith(QChar(0x2026))))
            findings << QStringLiteral("%1: %2 \"%3\" is shortened")
                            .arg(name, t.InLegend ? QStringLiteral("the legend entry") : QStringLiteral("the label"), t.Text);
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

// The entries of a list as it draws them: each text within the list's visible width, or
// shortened with "…" to it and told whole as the tooltip over it.
inline QStringList CutListEntryFindings(QListWidget *list, const QString &name)
{
    QStringList findings;
    const QRect visible = list->viewport()->rect();
    QStyle *style = list->style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem *item = list->item(row);
        const QRect rect = list->visualItemRect(item);
        if (item->isHidden() || item->text().isEmpty() || !rect.intersects(visible))
            continue;
        QStyleOptionViewItem option;
        option.initFrom(list->viewport());
        option.rect = rect;
        option.widget = list;
        option.font = list->font();
        option.fontMetrics = QFontMetrics(option.font);
        option.text = item->text();
        option.features = QStyleOptionViewItem::HasDisplay;
        if (item->flags() & Qt::ItemIsUserCheckable) {
            option.features |= QStyleOptionViewItem::HasCheckIndicator;
            option.checkState = item->checkState();
        }
        const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, list);
        const int need = option.fontMetrics.horizontalAdvance(item->text());
        const QString where = QStringLiteral("%1: %2's entry \"%3\"").arg(name, WindowSweep::NameOf(list), item->text());
        if (need <= text.width() - 2 * margin) {
            if (text.left() + margin + need > visible.right() + 1)
                findings << where + QStringLiteral(" is cut at the list's edge (%1 of %2 pixels)")
                                        .arg(visible.right() + 1 - text.left() - margin)
                                        .arg(need);
            continue;
        }
        if (list->textElideMode() == Qt::ElideNone || text.right() > visible.right()) {
            findings << where + QStringLiteral(" is cut without \"…\" (%1 of %2 pixels)")
                                    .arg(visible.right() + 1 - text.left() - margin)
                                    .arg(need);
            continue;
        }
        QToolTip::hideText();
        const QPoint at = rect.intersected(visible).center();
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        if (!QToolTip::isVisible() || QToolTip::text() != item->text())
            findings << where + QStringLiteral(" is shortened with no tooltip telling it (tooltip \"%1\")")
                                    .arg(QToolTip::isVisible() ? QToolTip::text() : QString());
        QToolTip::hideText();
    }
    // The tip waits a moment before it hides, a label over the list meanwhile.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel"))
            w->hide();
    return findings;
}

// A chart window's cut texts: its chart's, and a caption or value of its panels cut by its
// own width or by a panel or the window narrower than it.
inline QStringList ChartWindowFindings(TfrmGraph *graph, const QString &name)
{
    QStringList findings = CutChartTextFindings(graph->frGraph->chChart->chart(), name);
    // A category label the chart shortened to its room is told whole by its bar's hint.
    for (const TChartText &t : ChartTexts(graph->frGraph->chChart->chart())) {
        if (t.InLegend || !t.Text.endsWith(QChar(0x2026)))
            continue;
        const QString start = t.Text.chopped(1);
        bool told = false;
        for (TGraph *g : graph->Builder()->ActiveGraphs())
            for (int i = 0; i < g->PointCount() && !told; ++i) {
                const QString whole = g->Point(i).Label;
                told = whole.startsWith(start) && whole != start && g->PointHint(i).startsWith(whole);
            }
        if (!told)
            findings << QStringLiteral("%1: the shortened label \"%2\" is told whole by no bar's hint").arg(name, t.Text);
    }
    findings << OverlappingChartTextFindings(graph->frGraph->chChart->chart(), name);
    findings << UndrawnBarFindings(*graph->frGraph->chChart, name);
    for (QListWidget *list : WindowSweep::VisibleOf<QListWidget>(graph))
        findings << CutListEntryFindings(list, name);
    for (const QString &f : WindowSweep::CutTextFindings(graph))
        findings << name + QStringLiteral(": ") + f;
    for (QLabel *label : WindowSweep::VisibleOf<QLabel>(graph)) {
        if (label->text().isEmpty())
            continue;
        for (QWidget *up = label->parentWidget(); up; up = up->parentWidget()) {
            const QRect on(label->mapTo(up, QPoint(0, 0)), label->size());
            if (!up->rect().contains(on)) {
                findings << QStringLiteral("%1: %2 cuts the label \"%3\" (%4 of %5 pixels shown)")
                                .arg(name, WindowSweep::NameOf(up), label->text())
                                .arg(up->rect().intersected(on).width())
                                .arg(on.width());
                break;
            }
            if (up == graph)
                break;
        }
    }
    return findings;
}

// The lines of a tile's grid: each word of a wrapped text within its column and each
// amount within its own, or the line shortened with "…" and told whole as the row's tooltip.
inline QStringList CutGridLineFindings(const TMoneyItemListGrid *grid, const QString &name)
{
    QStringList findings;
    const QFontMetrics fm(grid->font());
    for (int k = 0; k < grid->Items()->Count(); ++k) {
        const TMoneyItemData *item = grid->Items()->GetItem(k);
        for (int column = 0; column < 4; ++column) {
            const int room = grid->ActualColumnWidth(column) - 2 * TMoneyItemListGrid::CellMargin;
            const QString text = grid->GetCellText(item, column);
            if (grid->ActualColumnWidth(column) <= 0 || text.trimmed().isEmpty())
                continue;
            const QString shown = grid->ShownCellText(item, column);
            if (shown != text) {
                if (!shown.endsWith(QChar(0x2026)) || !grid->RowToolTip(item).contains(text.trimmed()))
                    findings << QStringLiteral("%1: \"%2\" is shown as \"%3\" without its whole text as a tooltip")
                                    .arg(name, text, shown);
                if (fm.horizontalAdvance(shown) > room)
                    findings << QStringLiteral("%1: the shortened \"%2\" is still cut (%3 of %4 pixels)")
                                    .arg(name, shown)
                                    .arg(room)
                                    .arg(fm.horizontalAdvance(shown));
                continue;
            }
            const bool wraps = column == 0 || column == 3;
            const QStringList words = wraps ? text.split(QLatin1Char(' '), Qt::SkipEmptyParts) : QStringList{text};
            for (const QString &word : words)
                if (fm.horizontalAdvance(word) > room)
                    findings << QStringLiteral("%1: column %2 cuts \"%3\" of \"%4\" (%5 of %6 pixels)")
                                    .arg(name)
                                    .arg(column)
                                    .arg(word, text)
                                    .arg(room)
                                    .arg(fm.horizontalAdvance(word));
        }
    }
    return findings;
}

// The kinds of frame a child window has.
enum TBorderKind
{
    bkSizeable, // every box, resized by its edges
    bkSingle,   // no maximize box
    bkFixed,    // no maximize box, not resized
};

// A child window lies inside its area and has the border of its kind.
inline QStringList FrameFindings(QMdiSubWindow *sub, TBorderKind expected, const QString &name)
{
    QStringList findings;
    if (QMdiArea *area = sub->mdiArea(); area && !sub->isMaximized() &&
                                         !area->viewport()->rect().contains(sub->geometry()))
        findings << QStringLiteral("%1: the window (%2,%3 %4x%5) lies beyond its area of %6x%7")
                        .arg(name)
                        .arg(sub->x())
                        .arg(sub->y())
                        .arg(sub->width())
                        .arg(sub->height())
                        .arg(area->viewport()->width())
                        .arg(area->viewport()->height());
    const bool maximizeBox = sub->windowFlags().testFlag(Qt::WindowMaximizeButtonHint);
    const bool fixed = sub->minimumSize() == sub->maximumSize();
    if (maximizeBox != (expected == bkSizeable))
        findings << QStringLiteral("%1: the window %2 a maximize box").arg(name, maximizeBox ? QStringLiteral("has") : QStringLiteral("lacks"));
    if (fixed != (expected == bkFixed))
        findings << QStringLiteral("%1: the window %2").arg(name, fixed ? QStringLiteral("cannot be resized") : QStringLiteral("can be resized"));
    return findings;
}

} // namespace ChartSweep
