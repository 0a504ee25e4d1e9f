#pragma once
// What a chart, a dashboard tile's lines and a window's frame owe a person, checked on
// what they show: every text of a chart within its edges and its legend entries whole, no two
// of its texts running into one another, each bar drawn (ChartOnScreen.h), a series list's
// entries whole or shortened with "…" and told whole as their tooltips, every word of a
// tile's lines whole (or the line shortened with "…" and told whole as its tooltip), and a
// child window inside its area with the border its kind gives it. Each check answers its
// findings as texts, as the window sweep's checks do.

#include "ChartOnScreen.h"
#include "UKGraph.h"
#include "UVLMoneyItemListGrid.h"
#include "WindowSweepChecks.h"

#include <QChart>
#include <QHelpEvent>
#include <QLegend>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyleOptionViewItem>
#include <QToolTip>
#include <QValueAxis>

namespace ChartSweep {

// The chart's cut texts: one running over the chart's edges (a rotated category label
// under its bars), a label the chart shortened ("...": a tick label). A category label the
// chart's code shortened to its room with "…" is allowed: its bar's hint names it whole.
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
        if (!t.InLegend && t.Text.endsWith(QStringLiteral("...")))
            findings << QStringLiteral("%1: the label \"%2\" is shortened").arg(name, t.Text);
    }
    return findings;
}

// A value axis's labels drawn whole: Qt shortens a label wider than the room the chart gives
// its axis ("12 000 000 00..."), so each text beside the plot on the axis's side is the whole
// number of one of its ticks, in the chart's format, and every tick has its label.
inline QStringList CutValueAxisLabelFindings(const QChart *chart, const QString &name)
{
    QStringList findings;
    const auto plain = [](QString text) {
        for (const QChar apart : {QChar(0xA0), QChar(0x202F)})
            text.replace(apart, QLatin1Char(' '));
        return text;
    };
    static const QRegularExpression fixed(QStringLiteral("^%\\.(\\d+)f$"));
    const QRectF plot = chart->plotArea();
    const QList<TChartText> texts = ChartTexts(chart);
    for (QAbstractAxis *a : chart->axes()) {
        auto *axis = qobject_cast<QValueAxis *>(a);
        const QRegularExpressionMatch format = axis ? fixed.match(axis->labelFormat()) : QRegularExpressionMatch();
        if (!axis || !axis->isVisible() || !axis->labelsVisible() || !format.hasMatch())
            continue;
        const int decimals = format.captured(1).toInt();
        QList<double> ticks;
        if (axis->tickType() == QValueAxis::TicksDynamic && axis->tickInterval() > 0) {
            const double step = axis->tickInterval();
            for (double k = std::ceil((axis->min() - axis->tickAnchor()) / step - 1e-9);
                 axis->tickAnchor() + k * step <= axis->max() + step * 1e-9; ++k)
                ticks << axis->tickAnchor() + k * step;
        } else
            for (int k = 0; k < axis->tickCount(); ++k)
                ticks << axis->min() + (axis->max() - axis->min()) * k / std::max(1, axis->tickCount() - 1);
        QStringList whole;
        for (const double tick : ticks)
            whole << plain(chart->locale().toString(std::abs(tick) < 1e-9 * axis->tickInterval() ? 0.0 : tick, 'f',
                                                    decimals));
        const bool left = axis->alignment() == Qt::AlignLeft;
        const bool bottom = axis->alignment() == Qt::AlignBottom;
        if (!left && !bottom)
            continue;
        QStringList drawn;
        for (const TChartText &t : texts) {
            const double w = t.Rect.width(), h = t.Rect.height();
            const bool beside = left ? t.Rect.right() <= plot.left() + 1 && t.Rect.bottom() >= plot.top() - h &&
                                           t.Rect.top() <= plot.bottom() + h
                                     : t.Rect.top() >= plot.bottom() - 1 && t.Rect.right() >= plot.left() - w &&
                                           t.Rect.left() <= plot.right() + w;
            if (t.InLegend || !beside)
                continue;
            const QString text = plain(t.Text);
            drawn << text;
            if (!QRectF(QPointF(0, 0), chart->size()).adjusted(-1, -1, 1, 1).contains(t.Rect))
                findings << QStringLiteral("%1: the axis label \"%2\" runs over the chart's edge").arg(name, text);
            if (!whole.contains(text))
                findings << QStringLiteral("%1: the axis label \"%2\" is not a whole tick's number (%3)")
                                .arg(name, text, whole.join(QStringLiteral(" | ")));
        }
        for (const QString &label : std::as_const(whole))
            if (!drawn.contains(label))
                findings << QStringLiteral("%1: the axis has no label \"%2\" (drawn: %3)")
                                .arg(name, label, drawn.join(QStringLiteral(" | ")));
    }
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
        if (item->data(Qt::CheckStateRole).isValid()) {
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
    findings << CutLegendEntryFindings(graph->frGraph->chChart->chart(), name);
    findings << OverlappingChartTextFindings(graph->frGraph->chChart->chart(), name);
    findings << UndrawnBarFindings(*graph->frGraph->chChart, name);
    for (QListWidget *list : WindowSweep::VisibleOf<QListWidget>(graph))
        findings << CutListEntryFindings(list, name);
    for (const QString &f : WindowSweep::CutTextFindings(graph) + WindowSweep::OutOfSightFindings(graph))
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
