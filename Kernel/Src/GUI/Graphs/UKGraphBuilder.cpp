#include "UKGraphBuilder.h"

#include "UKAttrInfo.h"
#include "UKSysUtils.h"
#include "UKUtil.h"

#include <QBarCategoryAxis>
#include <QGraphicsLayout>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCursor>
#include <QDateTimeAxis>
#include <QFontMetricsF>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLinearGradient>
#include <QPieSeries>
#include <QPieSlice>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <map>
#include <tuple>

QColor GraphColorToQColor(TColor color)
{
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

TColor QColorToGraphColor(const QColor &color)
{
    return RGBToGraphColor(color.red(), color.green(), color.blue());
}

TChartType FirstChartType(const TChartTypes &types)
{
    KernelAssert(!types.isEmpty(), QStringLiteral("A chart allows no type"));
    for (TChartType t : {ctHistogram, ctGraph, ctPie, ctHorHistogram})
        if (types.contains(t))
            return t;
    return ctHistogram;
}

TValueAxisRange FitValueAxis(const QList<double> &values, TChartYScaleBase base, TChartType chartType)
{
    TValueAxisRange r;
    double min = 1.7E308;
    double max = 5E-324; // so the top never lies below zero
    for (double v : values) {
        min = std::min(min, v);
        max = std::max(max, v);
    }
    if (min > max)
        return r;
    r.Automatic = false;
    if (base == sbZero && min > 0)
        min = 0;
    if (max - min <= 0.00001) {
        r.Min = min - 1;
        r.Max = max + 1;
    } else {
        const double margin = (max - min) * 0.05;
        r.Min = (chartType == ctHistogram && min >= 0) ? std::max(0.0, min - margin) : min - margin;
        r.Max = max + margin;
    }
    r.Origin = std::max(0.0, r.Min);
    return r;
}

TValueAxisTicks ValueAxisTicks(double min, double max, int intervals)
{
    TValueAxisTicks ticks;
    const double raw = (max - min) / std::max(1, intervals);
    if (!(raw > 0) || !std::isfinite(raw))
        return ticks;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / power;
    ticks.Interval = (f < 1.5 ? 1 : f < 3 ? 2 : f < 7 ? 5 : 10) * power;
    ticks.Decimals = std::max(0, -int(std::floor(std::log10(ticks.Interval) + 1e-9)));
    return ticks;
}

TDateAxisTicks DateAxisTicks(double firstDay, double lastDay, int maxIntervals)
{
    TDateAxisTicks ticks;
    ticks.First = std::floor(firstDay);
    const double span = std::max(1.0, std::ceil(lastDay) - ticks.First);
    if (!std::isfinite(span) || span > 1e7)
        return ticks;
    const int days = int(span);
    ticks.Intervals = std::clamp(maxIntervals, 1, days);
    ticks.Step = (days + ticks.Intervals - 1) / ticks.Intervals;
    // The fewest ticks at that step that still reach the last day.
    ticks.Intervals = (days + ticks.Step - 1) / ticks.Step;
    return ticks;
}

std::optional<double> LineValueNear(const QList<QPointF> &screenPoints, const QList<double> &values,
                                    const QPointF &mouse)
{
    for (int i = 0; i + 1 < screenPoints.size() && i + 1 < values.size(); ++i) {
        const QPointF a = screenPoints[i], b = screenPoints[i + 1];
        const double left = std::min(a.x(), b.x()), right = std::max(a.x(), b.x());
        if (mouse.x() < left || mouse.x() > right)
            continue;
        const double dx = b.x() - a.x();
        const double t = std::abs(dx) < 1e-9 ? 0.0 : (mouse.x() - a.x()) / dx;
        const double lineY = a.y() + t * (b.y() - a.y());
        if (std::abs(mouse.y() - lineY) <= 4)
            return values[i] + t * (values[i + 1] - values[i]);
    }
    return std::nullopt;
}

TBarCategories BarCategories(const QList<TGraph *> &graphs, bool byX)
{
    TBarCategories result;
    // Each point's category key: its X, or its label.
    std::map<double, QString> xs;
    QHash<QString, int> labelIndex;
    for (const TGraph *g : graphs)
        for (const TGraphPoint &p : g->Points()) {
            if (byX)
                xs.emplace(p.X, p.Label);
            else if (!labelIndex.contains(p.Label)) {
                labelIndex.insert(p.Label, int(result.Labels.size()));
                result.Labels.append(p.Label);
            }
        }
    QHash<double, int> xIndex;
    if (byX)
        for (const auto &[x, label] : xs) {
            xIndex.insert(x, int(result.Labels.size()));
            result.Labels.append(label);
            result.Xs.append(x);
        }
    const qsizetype count = result.Labels.size();
    for (const TGraph *g : graphs) {
        QList<int> at(count, -1);
        QList<double> values(count, 0.0);
        for (int i = 0; i < g->PointCount(); ++i) {
            const TGraphPoint &p = g->Point(i);
            const int c = byX ? xIndex.value(p.X) : labelIndex.value(p.Label);
            if (at[c] < 0)
                at[c] = i;
            values[c] += p.Value;
        }
        result.PointAt.append(at);
        result.Values.append(values);
    }
    return result;
}

double CategoryPosition(const TBarCategories &categories, const TGraphPoint &point, bool byX)
{
    if (!byX) {
        const qsizetype at = categories.Labels.indexOf(point.Label);
        return at >= 0 ? double(at) : point.X;
    }
    const QList<double> &xs = categories.Xs;
    if (xs.isEmpty())
        return 0;
    const auto above = std::lower_bound(xs.begin(), xs.end(), point.X);
    if (above == xs.begin())
        return 0;
    if (above == xs.end())
        return double(xs.size() - 1);
    const qsizetype i = above - xs.begin();
    const double before = xs.at(i - 1), after = xs.at(i);
    return double(i - 1) + (point.X - before) / (after - before);
}

QStringList DistinctCategoryTexts(const QStringList &labels)
{
    QStringList texts;
    QSet<QString> taken;
    for (qsizetype c = 0; c < labels.size(); ++c) {
        QString text = labels.at(c).isEmpty() ? QString::number(c + 1) : labels.at(c);
        // Zero-width spaces tell a repeated text apart without showing.
        while (taken.contains(text))
            text += QChar(0x200B);
        taken.insert(text);
        texts.append(text);
    }
    return texts;
}

QStringList ChartTextLines(const QString &text, const std::function<double(const QString &)> &widthOf, double width)
{
    QStringList lines;
    QString line;
    // A sign after a number ("4,12 %") stays on the number's line.
    QString glued = text;
    glued.replace(QStringLiteral(" %"), QStringLiteral("\u00A0%"));
    for (const QString &word : glued.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (!line.isEmpty() && widthOf(longer) > width) {
            lines << line;
            line = word;
        } else
            line = longer;
    }
    lines << line;
    return lines;
}

QString ChartHtmlLines(const QStringList &lines)
{
    QStringList escaped;
    for (const QString &line : lines)
        escaped << line.toHtmlEscaped();
    return escaped.join(QStringLiteral("<br>"));
}

namespace {

const TColor Palette[] = {
    RGBToGraphColor(41, 71, 157),   RGBToGraphColor(250, 0, 38),    RGBToGraphColor(113, 176, 0),
    RGBToGraphColor(247, 251, 1),   RGBToGraphColor(243, 1, 102),   RGBToGraphColor(158, 73, 161),
    RGBToGraphColor(103, 198, 221), RGBToGraphColor(237, 231, 36),  RGBToGraphColor(254, 90, 18),
    RGBToGraphColor(0, 160, 198),   RGBToGraphColor(249, 129, 162), RGBToGraphColor(152, 206, 41),
    RGBToGraphColor(255, 255, 65),  RGBToGraphColor(0, 118, 101),   RGBToGraphColor(248, 19, 20),
    RGBToGraphColor(89, 156, 36),   RGBToGraphColor(254, 159, 52),  RGBToGraphColor(249, 79, 91),
    RGBToGraphColor(76, 173, 115),  RGBToGraphColor(242, 202, 33),  RGBToGraphColor(14, 49, 146),
    RGBToGraphColor(43, 239, 84),   RGBToGraphColor(254, 90, 18),   RGBToGraphColor(40, 174, 207),
    RGBToGraphColor(198, 89, 148),
};

bool Near(TColor a, TColor b)
{
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) >= 5)
            return false;
    return true;
}

// Days since 1899-12-30 as the axis's milliseconds since the epoch.
double DateToMSecs(double days)
{
    return double(DateTimeToQDateTime(TDateTime(days)).toMSecsSinceEpoch());
}

QString LegendLine(const TGraph &graph, int index, bool percent)
{
    const QString share = percent ? FormatFloat(u"0.##", graph.Percent(index)) + QStringLiteral(" %")
                                  : graph.MarkText(index);
    return QStringLiteral("%1 (%2)").arg(graph.Point(index).Label, share);
}

void ShowHint(const QString &text)
{
    if (!text.isEmpty())
        QToolTip::showText(QCursor::pos(), text, nullptr, {}, std::numeric_limits<int>::max());
}

// The chart's left margin as its owner set it, kept while a value axis's labels widen it.
constexpr const char *UKGraphBuilderOwnLeftMargin = "velmoraOwnLeftMargin";

} // namespace

// ---------------------------------------------------------------------------

TGraphColors::TGraphColors(const QList<TColor> &usedColors)
{
    for (TColor c : Palette)
        if (std::none_of(usedColors.begin(), usedColors.end(), [c](TColor u) { return Near(c, u); }))
            m_colors.append(c);
}

TColor TGraphColors::GetColor(int index) const
{
    if (m_colors.isEmpty())
        return 0;
    return m_colors[index % m_colors.size()];
}

// ---------------------------------------------------------------------------

TGraph::TGraph(QChart *chart, const QString &valueFormat, bool stackedBars, TChartType chartType,
               const TChartTypes &chartTypes, const QString &title, const QString &key)
    : m_chart(chart)
    , m_valueFormat(valueFormat)
    , m_stackedBars(stackedBars)
    , m_chartType(chartType)
    , m_chartTypes(chartTypes)
    , m_title(title)
    , m_key(key)
{
}

TGraph::~TGraph() = default;

void TGraph::BeginUpdate()
{
    ++m_updateCount;
}

void TGraph::EndUpdate()
{
    if (--m_updateCount == 0 && m_pending) {
        m_pending = false;
        Changed();
    }
}

void TGraph::Changed()
{
    if (m_updateCount > 0)
        m_pending = true;
    else if (m_builder)
        m_builder->Invalidate();
}

void TGraph::SetChartType(TChartType chartType)
{
    if (chartType == m_chartType)
        return;
    m_chartType = chartType;
    Changed();
}

void TGraph::SetColor(TColor color)
{
    m_color = color;
    m_autoColor = false;
    Changed();
}

void TGraph::SetAutoColor(TColor color)
{
    m_color = color;
    m_autoColor = true;
    Changed();
}

void TGraph::SetPointColor(int index, TColor color)
{
    while (m_pointColorAuto.size() <= index)
        m_pointColorAuto.append(true);
    m_pointColorAuto[index] = false;
    m_points[index].Color = color;
    Changed();
}

void TGraph::SetAutoPointColor(int index, TColor color)
{
    if (index < m_pointColorAuto.size())
        m_pointColorAuto[index] = true;
    m_points[index].Color = color;
    Changed();
}

bool TGraph::IsPointColorAuto(int index) const
{
    return index >= m_pointColorAuto.size() || m_pointColorAuto[index];
}

TColor TGraph::GetPointColor(int index) const
{
    return m_points.at(index).Color;
}

void TGraph::SetColoredByPoint(bool value)
{
    if (value == m_coloredByPoint)
        return;
    m_coloredByPoint = value;
    Changed();
}

void TGraph::SetActive(bool wanted)
{
    m_wanted = wanted;
    Changed();
}

void TGraph::SetMarksVisible(bool visible)
{
    m_marksVisible = visible;
    Changed();
}

void TGraph::SetLegendVisible(bool visible)
{
    if (m_builder)
        m_builder->SetLegendVisible(visible);
}

void TGraph::AddPoint(double value, const QString &label, TColor color)
{
    AddXY(double(m_points.size()), value, label, color);
}

void TGraph::AddXY(double x, double value, const QString &label, TColor color)
{
    m_points.append({x, value, label, color});
    Changed();
}

void TGraph::ClearPoints()
{
    m_points.clear();
    m_pointColorAuto.clear();
    Changed();
}

QString TGraph::ValueText(double value) const
{
    return m_valueFormat.isEmpty() ? FloatToStr(value) : FormatFloat(m_valueFormat, value);
}

QString TGraph::MarkText(int index) const
{
    return ValueText(m_points.at(index).Value);
}

double TGraph::Percent(int index) const
{
    double total = 0;
    for (const TGraphPoint &p : m_points)
        total += p.Value;
    return std::abs(total) < 1e-12 ? 0.0 : m_points.at(index).Value * 100.0 / total;
}

QString TGraph::PointHint(int index) const
{
    if (index < 0 || index >= m_points.size())
        return {};
    QString text = m_points[index].Label + QLatin1Char('\n') + MarkText(index);
    if (m_points.size() > 1)
        text += QLatin1Char('\n') + FormatFloat(u"0.##", Percent(index)) + QStringLiteral(" %");
    return text;
}

QString TGraph::LineHint(double value) const
{
    return m_title + QLatin1Char('\n') + ValueText(value);
}

// ---------------------------------------------------------------------------

TGraphBuilder::TGraphBuilder(QChart *chart)
    : m_chart(chart)
{
    // Axis and value labels in the program's number format, whatever the machine's.
    if (m_chart) {
        m_chart->setLocalizeNumbers(true);
        m_chart->setLocale(QLocale(QLocale::Russian));
    }
}

TGraphBuilder::~TGraphBuilder()
{
    // The chart may already be gone with its widget; the graphs touch no series when freed.
    m_graphs.clear();
}

QString TGraphBuilder::MakeSeriesKey(const QStringList &texts)
{
    // One character per byte, so the key keeps the packed bytes as they are.
    return QString::fromLatin1(PackStrings(texts));
}

void TGraphBuilder::AddGraph(TGraph *graph)
{
    KernelAssert(graph->m_builder == nullptr, QStringLiteral("The graph belongs to a builder already"));
    graph->m_builder = this;
    m_graphs.emplace_back(graph);
    Invalidate();
}

TGraph *TGraphBuilder::FindGraph(const QString &key) const
{
    for (const auto &g : m_graphs)
        if (g->Key() == key)
            return g.get();
    return nullptr;
}

void TGraphBuilder::Clear()
{
    if (m_chart)
        m_chart->removeAllSeries();
    m_graphs.clear();
    Invalidate();
}

void TGraphBuilder::Build(IGraphDataDescription &description)
{
    BeginUpdate();
    Clear();
    IQueryPtr query;
    description.GetQuery(query);
    KernelAssert(query != nullptr, QStringLiteral("The chart has no query"));
    query->Execute();
    const TChartTypes types = description.GetChartTypes();
    m_chartType = FirstChartType(types);
    QStringList keyFields, valueFields, labelFields, formats;
    description.GetKeyFields(keyFields);
    description.GetValueFields(valueFields);
    description.GetLabelFields(labelFields);
    description.GetValueFormats(formats);
    KernelAssert(!valueFields.isEmpty(), QStringLiteral("The chart has no value column"));
    const IMetaDataPtr meta = query->GetMetaData();
    const QList<int> keyIdx = meta->FieldIndexes(keyFields);
    const QList<int> valueIdx = meta->FieldIndexes(valueFields);
    const QList<int> labelIdx = meta->FieldIndexes(labelFields);
    QString xName;
    bool xNumeric = false;
    int xIdx = -1;
    if (description.GetXField(xName, xNumeric))
        xIdx = meta->FieldIndex(xName);
    m_xIsDate = xIdx >= 0 && xNumeric && meta->FieldInfo(xIdx).FieldType == atDateTime;
    m_categoriesByX = xIdx >= 0;
    m_legendShowsPercent = description.LegendShowsPercent();
    const bool stacked = description.StackedBars();
    const TGraphColors palette({});
    QHash<QString, TGraph *> byKey;
    QHash<QString, int> xTexts;
    while (query->Next()) {
        TVariantDynArray keyValues;
        QStringList keyTexts;
        for (int i : keyIdx) {
            keyValues.append(query->GetValue(i));
            keyTexts.append(keyValues.last().AsString());
        }
        QStringList labels;
        for (int i : labelIdx)
            labels.append(query->GetValue(i).AsString());
        const QString label = labels.join(QStringLiteral(", "));
        double x = 0;
        if (xIdx >= 0) {
            const TVariant xv = query->GetValue(xIdx);
            if (xNumeric) {
                x = xv.AsDouble();
            } else {
                const QString text = xv.AsString();
                auto it = xTexts.find(text);
                if (it == xTexts.end())
                    it = xTexts.insert(text, int(xTexts.size()));
                x = it.value();
            }
        }
        for (int j = 0; j < valueFields.size(); ++j) {
            const QString key = MakeSeriesKey(keyTexts + QStringList{valueFields[j]});
            TGraph *graph = byKey.value(key);
            if (!graph) {
                QString title;
                quint32 color = clGraphNone;
                TChartTypes graphTypes = types;
                description.GetGraphInfo(keyValues, valueFields[j], title, color, graphTypes);
                graphTypes &= types;
                graph = new TGraph(m_chart, formats.value(j), stacked, m_chartType, graphTypes, title, key);
                AddGraph(graph);
                graph->SetAutoColor(color);
                graph->SetDefaultColor(color);
                graph->SetActive(true);
                byKey.insert(key, graph);
            }
            const double value = query->GetValue(valueIdx[j]).AsDouble();
            const TColor pointColor = palette.GetColor(graph->PointCount());
            if (xIdx < 0)
                graph->AddPoint(value, label, pointColor);
            else
                graph->AddXY(x, value, label, pointColor);
        }
    }
    description.GraphsBuilt(this);
    EndUpdate();
}

void TGraphBuilder::SetChartType(TChartType chartType)
{
    BeginUpdate();
    m_chartType = chartType;
    bool pieTaken = false;
    for (const auto &g : m_graphs) {
        if (g->ChartTypes().contains(chartType)) {
            if (!g->KeepsChartType())
                g->SetChartType(chartType);
            if (chartType == ctPie) {
                if (g->IsActive() && !pieTaken)
                    pieTaken = true;
                else
                    g->SetActive(false);
            }
        } else {
            g->SetActive(false);
        }
    }
    Invalidate();
    EndUpdate();
}

void TGraphBuilder::SetYScaleBase(TChartYScaleBase base)
{
    if (base == m_yScaleBase)
        return;
    m_yScaleBase = base;
    Invalidate();
}

void TGraphBuilder::SetLegendVisible(bool visible)
{
    if (visible == m_legendVisible)
        return;
    m_legendVisible = visible;
    Invalidate();
}

void TGraphBuilder::BeginUpdate()
{
    ++m_updateCount;
}

void TGraphBuilder::EndUpdate()
{
    if (--m_updateCount == 0 && m_pending) {
        m_pending = false;
        FitAxis();
        Fill();
        if (m_onFilled)
            m_onFilled();
    }
}

void TGraphBuilder::Invalidate()
{
    m_pending = true;
    if (m_updateCount == 0) {
        BeginUpdate();
        EndUpdate();
    }
}

QList<TGraph *> TGraphBuilder::ActiveGraphs() const
{
    QList<TGraph *> result;
    for (const auto &g : m_graphs)
        if (g->IsActive())
            result.append(g.get());
    return result;
}

namespace {

// The graphs a bar chart draws as bars; the rest (a trend keeping its line) go to Lines.
QList<TGraph *> BarGraphs(const QList<TGraph *> &active, TChartType chartType, QList<TGraph *> *lines = nullptr)
{
    QList<TGraph *> bars;
    for (TGraph *g : active)
        if (!g->KeepsChartType() || g->ChartType() == chartType)
            bars << g;
        else if (lines)
            *lines << g;
    return bars;
}

} // namespace

void TGraphBuilder::FitAxis()
{
    const QList<TGraph *> active = ActiveGraphs();
    QList<double> values;
    for (TGraph *g : active)
        for (const TGraphPoint &p : g->Points())
            values.append(p.Value);
    // Stacked bars reach their category's sum on each side of zero.
    const QList<TGraph *> bars = m_chartType == ctHistogram || m_chartType == ctHorHistogram
                                     ? BarGraphs(active, m_chartType)
                                     : QList<TGraph *>();
    if (!bars.isEmpty() && bars.first()->StackedBars()) {
        const TBarCategories categories = BarCategories(bars, m_categoriesByX);
        for (qsizetype c = 0; c < categories.Labels.size(); ++c) {
            double up = 0, down = 0;
            for (const QList<double> &graph : categories.Values)
                (graph[c] > 0 ? up : down) += graph[c];
            if (up > 0)
                values.append(up);
            if (down < 0)
                values.append(down);
        }
    }
    m_range = FitValueAxis(values, m_yScaleBase, m_chartType);
}

void TGraphBuilder::Fill()
{
    ++m_fillCount;
    m_barCategories.clear();
    m_leastPlot = QSizeF();
    for (const auto &g : m_graphs) {
        g->m_series = nullptr;
        g->m_barSets.clear();
        g->m_barPoints.clear();
        g->m_barValues.clear();
    }
    if (!m_chart)
        return;
    m_chart->removeAllSeries();
    for (QAbstractAxis *axis : m_chart->axes()) {
        m_chart->removeAxis(axis);
        delete axis;
    }
    // The margin grown for the labels of the axis gone (a pie has none) is the owner's again.
    if (const QVariant own = m_chart->property(UKGraphBuilderOwnLeftMargin); own.isValid()) {
        QMargins margins = m_chart->margins();
        margins.setLeft(own.toInt());
        m_chart->setMargins(margins);
    }
    delete m_marks;
    const QList<TGraph *> active = ActiveGraphs();
    m_chart->legend()->setVisible(m_legendVisible);
    if (active.isEmpty())
        return;
    switch (m_chartType) {
    case ctHistogram:
    case ctHorHistogram: {
        // A graph that keeps its line form (a trend) is drawn over the bars, on their categories.
        QList<TGraph *> lines;
        const QList<TGraph *> bars = BarGraphs(active, m_chartType, &lines);
        if (bars.isEmpty())
            FillLines(lines);
        else
            FillBars(bars, lines, m_chartType == ctHorHistogram);
        break;
    }
    case ctGraph:
        FillLines(active);
        break;
    case ctPie:
        FillPie(active.first());
        break;
    }
}

namespace {

QColor SeriesColor(const TGraph &graph, int index)
{
    const TColor c = graph.Color() == clGraphNone ? TGraphColors({}).GetColor(index) : graph.Color();
    return GraphColorToQColor(c);
}

QBrush GradientBrush(const QColor &color, bool horizontal)
{
    QLinearGradient gradient(0, 0, horizontal ? 0 : 1, horizontal ? 1 : 0);
    gradient.setCoordinateMode(QGradient::ObjectMode);
    gradient.setColorAt(0, color.lighter(150));
    gradient.setColorAt(1, color);
    return QBrush(gradient);
}

// Fits an axis now and whenever the chart is laid out anew: the room of its labels
// is known only then, and changes with the chart's size.
template <class TFit>
void FitOnLayout(QChart *chart, QAbstractAxis *axis, TFit fit)
{
    fit();
    QObject::connect(chart, &QChart::plotAreaChanged, axis, fit);
}

// The axis's categories: the labels, each shortened with "…" to Room when Room
// is given (> 0), only every Step-th from the first shown, then made distinct (a
// label left out is an invisible text: the axis wants one per category).
void SetShortenedCategories(QBarCategoryAxis *axis, const QStringList &labels, const QFontMetricsF &metrics,
                            double room, int step = 1)
{
    QStringList shown = labels;
    for (qsizetype c = 0; c < shown.size(); ++c)
        if (c % step != 0)
            shown[c] = QChar(0x200B);
        else if (room > 0)
            shown[c] = metrics.elidedText(shown[c], Qt::ElideRight, room);
    const QStringList texts = DistinctCategoryTexts(shown);
    if (axis->categories() != texts)
        axis->setCategories(texts);
    // Lines between categories denser than the labels would hatch the thin bars over.
    if (axis->isGridLineVisible() != (step == 1))
        axis->setGridLineVisible(step == 1);
}

// Labels a line high, one per slot of that many pixels, run into one another unless
// only every so many of them is shown (each bar's hint names its category whole).
int UKGraphBuilderLabelStep(double slot, double lineHeight)
{
    if (!(slot > 0))
        return 1;
    return std::max(1, int(std::ceil((lineHeight + 1) / slot)));
}

// Category labels stand upright when they do not fit side by side, rather than
// being cut to "Зарпл..." or running into one another. Upright, they share the
// room under the plot, which the chart gives at most two fifths of the height below
// its title, letting longer labels run off its bottom edge: a longer one is shortened
// with "…" (its bar's hint names it whole), less the room of the axis's ticks.
// Upright labels of more bars than they have room for side by side are shown in turn.
void FitCategoryLabels(const QChart *chart, QBarCategoryAxis *axis, const QStringList &labels)
{
    const QFontMetricsF metrics(axis->labelsFont());
    double widest = 0;
    for (const QString &category : DistinctCategoryTexts(labels))
        widest = std::max(widest, metrics.horizontalAdvance(category));
    const double slot = chart->plotArea().width() / std::max<qsizetype>(1, labels.size());
    const bool upright = widest + metrics.height() > slot;
    const double room =
        (chart->size().height() - chart->margins().bottom() - chart->plotArea().top()) * 2 / 5 - metrics.height();
    const bool laidOut = chart->plotArea().width() >= 1 && chart->plotArea().height() >= 1;
    // A long label breaks at its spaces into lines rather than being shortened, where the room
    // holds them: across under its own bar where the bar's width holds its words, else upright,
    // its lines side by side within its bar's width.
    const auto wrapped = [&](double width, double across, int angle) {
        const auto widthOf = [&metrics](const QString &line) { return metrics.horizontalAdvance(line); };
        QStringList texts;
        for (const QString &label : labels) {
            const QStringList lines = ChartTextLines(label, widthOf, width);
            if (width < 1 || double(lines.size()) * metrics.lineSpacing() > across ||
                std::any_of(lines.begin(), lines.end(), [&](const QString &line) { return widthOf(line) > width; }))
                return false;
            texts << ChartHtmlLines(lines);
        }
        texts = DistinctCategoryTexts(texts);
        if (axis->categories() != texts)
            axis->setCategories(texts);
        if (!axis->isGridLineVisible())
            axis->setGridLineVisible(true);
        if (axis->labelsAngle() != angle)
            axis->setLabelsAngle(angle);
        return true;
    };
    if (upright && laidOut &&
        (wrapped(slot - metrics.height(), room, 0) || wrapped(room, slot - metrics.height(), -90)))
        return;
    SetShortenedCategories(axis, labels, metrics, upright && room >= 1 && laidOut ? room : 0,
                           upright && laidOut ? UKGraphBuilderLabelStep(slot, metrics.height()) : 1);
    const int angle = upright ? -90 : 0;
    if (axis->labelsAngle() != angle)
        axis->setLabelsAngle(angle);
}

// Category labels beside horizontal bars: the chart gives an axis at most two fifths of its width
// and lets longer labels run off its edge, so a longer one is shortened with "…", less the room
// of the axis's own ticks and spacing. (Beside the bars, the chart itself leaves out a label that
// would cover the one above it.)
void FitSideCategoryLabels(const QChart *chart, QBarCategoryAxis *axis, const QStringList &labels)
{
    const QFontMetricsF metrics(axis->labelsFont());
    const QMargins margins = chart->margins();
    const double room = (chart->size().width() - margins.left() - margins.right()) * 2 / 5 - metrics.height();
    if (room < 1)
        return;
    SetShortenedCategories(axis, labels, metrics, room);
}

// However many bars stand side by side and however small a value is beside the largest, each
// is drawn: a few pixels wide (the bars widened up to their whole category's room), a value other
// than zero as many pixels tall from the bars' base (its hint and mark tell the value itself), and
// a bar too thin for its gradient in its plain colour.
struct TUKGraphBuilderBarFit
{
    QAbstractBarSeries *Series = nullptr;
    QValueAxis *ValueAxis = nullptr;
    QList<QBarSet *> Sets;
    QList<QList<double>> Values; // per set, as the graphs give them
    QList<QColor> Colors;        // per set
    int PerCategory = 1;         // bars side by side in a category
    bool Horizontal = false;
};

// The least a bar is drawn, wide and tall.
constexpr double UKGraphBuilderLeastBarPixels = 3;
// A bar narrower than this shows its gradient's light edge only.
constexpr double UKGraphBuilderGradientBarPixels = 6;

void UKGraphBuilderFitBars(const QChart *chart, const TUKGraphBuilderBarFit &fit)
{
    const QRectF plot = chart->plotArea();
    const qsizetype categories = fit.Values.isEmpty() ? 0 : fit.Values.first().size();
    const double along = fit.Horizontal ? plot.height() : plot.width();
    const double across = fit.Horizontal ? plot.width() : plot.height();
    if (categories == 0 || along < 1 || across < 1)
        return;
    const double slot = along / double(categories);
    // Qt's own half of the slot where that is wide enough.
    const double width = std::clamp(UKGraphBuilderLeastBarPixels * fit.PerCategory / slot, 0.5, 1.0);
    if (std::abs(fit.Series->barWidth() - width) > 1e-9)
        fit.Series->setBarWidth(width);
    const bool plain = slot * width / fit.PerCategory < UKGraphBuilderGradientBarPixels;
    for (qsizetype k = 0; k < fit.Sets.size(); ++k) {
        const QBrush brush = plain ? QBrush(fit.Colors.at(k)) : GradientBrush(fit.Colors.at(k), fit.Horizontal);
        if (fit.Sets.at(k)->brush() != brush)
            fit.Sets.at(k)->setBrush(brush);
    }
    const double min = fit.ValueAxis->min(), max = fit.ValueAxis->max();
    if (!(max > min))
        return;
    const double least = (max - min) * UKGraphBuilderLeastBarPixels / across;
    const double base = std::clamp(0.0, min, max);
    for (qsizetype k = 0; k < fit.Sets.size(); ++k)
        for (qsizetype c = 0; c < categories; ++c) {
            const double value = fit.Values.at(k).at(c);
            double shown = value;
            if (value != 0 && std::abs(value - base) < least)
                shown = base + (value < base ? -least : least);
            if (fit.Sets.at(k)->at(c) != shown)
                fit.Sets.at(k)->replace(c, shown);
        }
}

// How many gaps between labels of that size the axis has room for, a label's
// height between neighbours, in the share of the axis the labels span; before the
// chart is laid out, any number.
int AxisRoom(const QChart *chart, Qt::Orientation orientation, double labelWidth, double labelHeight,
             double share = 1)
{
    const QRectF plot = chart->plotArea();
    const double length = (orientation == Qt::Horizontal ? plot.width() : plot.height()) * share;
    const double label = (orientation == Qt::Horizontal ? labelWidth : labelHeight) + labelHeight;
    if (length < 1 || label < 1)
        return INT_MAX;
    return std::max(1, int(length / label));
}

// Round ticks from zero, no more than the axis has room for, their numbers in the
// chart's (Russian) format: "126 900", not "126900.0", and never cut to "1 0...".
void FitValueAxisTicks(const QChart *chart, QValueAxis *axis, const TValueAxisRange &range)
{
    const QFontMetricsF metrics(axis->labelsFont());
    TValueAxisTicks ticks;
    for (int intervals = 5; intervals >= 1; --intervals) {
        ticks = ValueAxisTicks(range.Min, range.Max, intervals);
        const double first = std::ceil(range.Min / ticks.Interval - 1e-9) * ticks.Interval;
        const double last = std::floor(range.Max / ticks.Interval + 1e-9) * ticks.Interval;
        const double widest = std::max(metrics.horizontalAdvance(chart->locale().toString(first, 'f', ticks.Decimals)),
                                       metrics.horizontalAdvance(chart->locale().toString(last, 'f', ticks.Decimals)));
        const double gaps = std::round((last - first) / ticks.Interval);
        // An axis widened for marks runs on beyond its last label.
        const double share = range.Max > range.Min ? (last - first) / (range.Max - range.Min) : 1;
        if (gaps <= AxisRoom(chart, axis->orientation(), widest, metrics.height(), share))
            break;
    }
    if (axis->tickInterval() != ticks.Interval)
        axis->setTickInterval(ticks.Interval);
    const QString labelFormat = QStringLiteral("%.") + QString::number(ticks.Decimals) + QLatin1Char('f');
    if (axis->labelFormat() != labelFormat)
        axis->setLabelFormat(labelFormat);
}

// Qt gives the axes at most a share of the chart's width and shortens a longer label to
// "12 000 000 00...", though the plot has room to spare: the labels of an upright axis are drawn
// whole, and the chart's margin on their side grows by as much as they need beyond the axis's
// width (the plot gives way). They need their widest, in the axis's font, with the text's margins,
// Qt's padding and the tick marks beside it.
// The plot's least width beside the axis's labels.
constexpr double UKGraphBuilderLeastLabelledPlot = 160;

void FitValueAxisLabelRoom(QChart *chart, const QValueAxis *axis, const TValueAxisRange &range)
{
    constexpr double besideLabels = 16;
    const QRectF plot = chart->plotArea();
    if (axis->orientation() != Qt::Vertical || axis->alignment() != Qt::AlignLeft || plot.width() < 1 ||
        plot.height() < 1 || !(axis->tickInterval() > 0))
        return;
    // The margin the chart's owner gave it, before any grew.
    QMargins margins = chart->margins();
    if (!chart->property(UKGraphBuilderOwnLeftMargin).isValid())
        chart->setProperty(UKGraphBuilderOwnLeftMargin, margins.left());
    const int own = chart->property(UKGraphBuilderOwnLeftMargin).toInt();
    const QFontMetricsF metrics(axis->labelsFont());
    const int decimals = axis->labelFormat().mid(2).chopped(1).toInt();
    double widest = 0;
    const double step = axis->tickInterval();
    for (const double end : {std::ceil(range.Min / step - 1e-9), std::floor(range.Max / step + 1e-9)})
        widest = std::max(widest, metrics.horizontalAdvance(chart->locale().toString(end * step, 'f', decimals)));
    qreal left = 0, top = 0, right = 0, bottom = 0;
    chart->layout()->getContentsMargins(&left, &top, &right, &bottom);
    const double axisWidth = plot.left() - left - margins.left();
    // A chart too narrow for its plot, legend and labels keeps its plot (and its legend's room).
    const double spare = plot.width() + margins.left() - own - UKGraphBuilderLeastLabelledPlot;
    const int wanted = own + int(std::clamp(std::ceil(widest + besideLabels - axisWidth), 0.0, std::max(0.0, spare)));
    if (wanted != margins.left()) {
        margins.setLeft(wanted);
        chart->setMargins(margins);
    }
}

// The axis over the range, widened where value marks need room beyond their values; the
// marks are laid out once the axis stands.
void SetValueAxis(QChart *chart, QValueAxis *axis, const TValueAxisRange &range, TGraphMarks *marks)
{
    if (range.Automatic)
        return;
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTruncateLabels(false);
    const QPointer<TGraphMarks> guard(marks);
    FitOnLayout(chart, axis, [chart, axis, range, guard] {
        TValueAxisRange shown = range;
        if (guard)
            std::tie(shown.Min, shown.Max) = guard->RangeWithRoom(range.Min, range.Max);
        if (axis->min() != shown.Min || axis->max() != shown.Max)
            axis->setRange(shown.Min, shown.Max);
        FitValueAxisTicks(chart, axis, shown);
        FitValueAxisLabelRoom(chart, axis, shown);
        if (guard)
            guard->Place();
    });
}

// A point of a bar chart: its category and value, across or up the chart.
QPointF ValuePoint(double category, double value, bool horizontal)
{
    return horizontal ? QPointF(value, category) : QPointF(category, value);
}

// Dates on whole days, each label a day of its own and shown whole.
void FitDateAxis(const QChart *chart, QDateTimeAxis *axis, double firstDay, double lastDay)
{
    const QFontMetricsF metrics(axis->labelsFont());
    const auto widthOf = [&metrics](const QString &format) {
        return metrics.horizontalAdvance(QDate(2000, 12, 28).toString(format));
    };
    // Where even the two ends have no room for whole dates, shorter ones (Qt cuts
    // an end's label to about twice its room beyond the plot's edge).
    const double plot = chart->plotArea().width();
    QString format = QStringLiteral("dd.MM.yyyy");
    for (const QString &shorter : {QStringLiteral("dd.MM.yy"), QStringLiteral("dd.MM")})
        if (plot >= 1 && 2 * widthOf(format) > plot)
            format = shorter;
    if (axis->format() != format)
        axis->setFormat(format);
    const double width = widthOf(format);
    // Qt's usual five at most.
    const int room = std::min(4, AxisRoom(chart, Qt::Horizontal, width, metrics.height()));
    const TDateAxisTicks ticks = DateAxisTicks(firstDay, lastDay, room);
    const QDateTime min = DateTimeToQDateTime(TDateTime(ticks.First));
    const QDateTime max = DateTimeToQDateTime(TDateTime(ticks.First + double(ticks.Step) * ticks.Intervals));
    if (axis->min() != min || axis->max() != max)
        axis->setRange(min, max);
    if (axis->tickCount() != ticks.Intervals + 1)
        axis->setTickCount(ticks.Intervals + 1);
}

} // namespace

TGraphMarks *TGraphBuilder::NewMarks()
{
    m_marks = new TGraphMarks(m_chart);
    return m_marks;
}

void TGraphBuilder::FillBars(const QList<TGraph *> &graphs, const QList<TGraph *> &lines, bool horizontal)
{
    const bool byPoint = graphs.size() == 1 && graphs.first()->ColoredByPoint();
    const bool stacked = byPoint || graphs.first()->StackedBars();
    QAbstractBarSeries *series;
    if (horizontal)
        series = stacked ? static_cast<QAbstractBarSeries *>(new QHorizontalStackedBarSeries)
                         : new QHorizontalBarSeries;
    else
        series = stacked ? static_cast<QAbstractBarSeries *>(new QStackedBarSeries) : new QBarSeries;
    // The lines' points take their places among the bars' categories.
    const TBarCategories categories = BarCategories(graphs + lines, m_categoriesByX);
    m_barCategories = categories.Labels;
    const qsizetype count = categories.Labels.size();
    TUKGraphBuilderBarFit fit;
    fit.Series = series;
    fit.PerCategory = stacked ? 1 : int(graphs.size());
    fit.Horizontal = horizontal;
    if (byPoint) {
        TGraph *g = graphs.first();
        g->m_barPoints = categories.PointAt.first();
        g->m_barValues = categories.Values.first();
        QList<QBarSet *> sets;
        for (qsizetype c = 0; c < count; ++c) {
            const int i = g->m_barPoints.at(c);
            if (i < 0)
                continue;
            auto *set = new QBarSet(LegendLine(*g, i, m_legendShowsPercent));
            QList<qreal> values(count, 0.0);
            values[c] = categories.Values.first().at(c);
            set->append(values);
            const QColor color = GraphColorToQColor(g->Point(i).Color);
            set->setBrush(GradientBrush(color, horizontal));
            set->setPen(Qt::NoPen);
            fit.Sets << set;
            fit.Values << values;
            fit.Colors << color;
            QObject::connect(set, &QBarSet::hovered, set, [g, i](bool status, int) {
                if (status)
                    ShowHint(g->PointHint(i));
            });
            sets.append(set);
        }
        g->m_barSets = sets;
        series->append(sets);
        g->m_series = series;
    } else {
        QList<QBarSet *> sets;
        for (qsizetype k = 0; k < graphs.size(); ++k) {
            TGraph *g = graphs.at(k);
            g->m_barPoints = categories.PointAt.at(k);
            g->m_barValues = categories.Values.at(k);
            auto *set = new QBarSet(g->Title());
            set->append(categories.Values.at(k));
            set->setBrush(GradientBrush(SeriesColor(*g, int(k)), horizontal));
            set->setPen(Qt::NoPen);
            fit.Sets << set;
            fit.Values << categories.Values.at(k);
            fit.Colors << SeriesColor(*g, int(k));
            QObject::connect(set, &QBarSet::hovered, set, [g](bool status, int c) {
                if (status && c >= 0 && c < g->m_barPoints.size())
                    ShowHint(g->PointHint(g->m_barPoints.at(c)));
            });
            g->m_barSets = {set};
            g->m_series = series;
            sets.append(set);
        }
        series->append(sets);
    }
    m_chart->addSeries(series);
    auto *categoryAxis = new QBarCategoryAxis;
    categoryAxis->append(DistinctCategoryTexts(categories.Labels));
    auto *valueAxis = new QValueAxis;
    m_chart->addAxis(categoryAxis, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    m_chart->addAxis(valueAxis, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(categoryAxis);
    series->attachAxis(valueAxis);
    QList<QXYSeries *> lineSeries;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        QList<QPointF> points;
        for (const TGraphPoint &p : lines.at(k)->Points())
            points.append(ValuePoint(CategoryPosition(categories, p, m_categoriesByX), p.Value, horizontal));
        lineSeries.append(AddLine(lines.at(k), points, categoryAxis, valueAxis, int(graphs.size() + k)));
    }
    // Marks beyond their bars' ends, in the graphs' number format.
    const auto marked = [](TGraph *g) { return g->MarksVisible(); };
    if (std::any_of(graphs.begin(), graphs.end(), marked) || std::any_of(lines.begin(), lines.end(), marked)) {
        TGraphMarks *marks = NewMarks();
        marks->SetValuesUp(!horizontal);
        const double barWidth = series->barWidth() / (stacked ? 1 : graphs.size());
        marks->SetBarWidth(barWidth);
        QList<double> above(count, 0.0), below(count, 0.0); // stacked bars' ends
        for (qsizetype k = 0; k < graphs.size(); ++k) {
            TGraph *g = graphs.at(k);
            for (qsizetype c = 0; c < count; ++c) {
                if (categories.PointAt.at(k).at(c) < 0)
                    continue;
                const double value = categories.Values.at(k).at(c);
                const QString text = g->ValueText(value);
                if (byPoint || !stacked) {
                    const double at = stacked ? double(c) : c - series->barWidth() / 2 + barWidth * (k + 0.5);
                    const QColor color = byPoint ? GraphColorToQColor(g->Point(categories.PointAt.at(k).at(c)).Color)
                                                 : SeriesColor(*g, int(k));
                    if (g->MarksVisible())
                        marks->AddBar(series, ValuePoint(at, value, horizontal),
                                      ValuePoint(at, m_range.Origin, horizontal), text, color);
                } else {
                    // A part of a stack is marked in its middle.
                    double &end = value < 0 ? below[c] : above[c];
                    if (g->MarksVisible())
                        marks->Add(series, ValuePoint(double(c), end + value / 2, horizontal), text, TMarkSide::Centre,
                                   TMarkSide::Centre);
                    end += value;
                }
            }
        }
        for (qsizetype k = 0; k < lines.size(); ++k)
            if (lines.at(k)->MarksVisible())
                for (int i = 0; i < lines.at(k)->PointCount(); ++i)
                    marks->Add(lineSeries.at(k), lineSeries.at(k)->at(i), lines.at(k)->MarkText(i), TMarkSide::Above,
                               TMarkSide::Below);
    }
    SetValueAxis(m_chart, valueAxis, m_range, m_marks);
    fit.ValueAxis = valueAxis;
    categoryAxis->setTruncateLabels(false);
    QChart *chart = m_chart;
    m_leastPlot = horizontal ? QSizeF(0, UKGraphBuilderLeastBarPixels * fit.PerCategory * double(count))
                             : QSizeF(UKGraphBuilderLeastBarPixels * fit.PerCategory * double(count), 0);
    const QPointer<QAbstractBarSeries> guard(series);
    FitOnLayout(chart, valueAxis, [chart, fit, guard] {
        if (guard)
            UKGraphBuilderFitBars(chart, fit);
    });
    if (horizontal)
        FitOnLayout(chart, categoryAxis, [chart, categoryAxis, labels = categories.Labels] {
            FitSideCategoryLabels(chart, categoryAxis, labels);
        });
    else
        FitOnLayout(chart, categoryAxis, [chart, categoryAxis, labels = categories.Labels] {
            FitCategoryLabels(chart, categoryAxis, labels);
        });
}

void TGraphBuilder::FillLines(const QList<TGraph *> &graphs)
{
    QAbstractAxis *xAxis;
    double xMin = DBL_MAX, xMax = -DBL_MAX;
    for (const TGraph *g : graphs)
        for (const TGraphPoint &p : g->Points()) {
            xMin = std::min(xMin, p.X);
            xMax = std::max(xMax, p.X);
        }
    if (xMin > xMax)
        xMin = xMax = 0;
    if (xMax - xMin < 1e-9) {
        xMin -= 1;
        xMax += 1;
    }
    if (m_xIsDate) {
        auto *axis = new QDateTimeAxis;
        axis->setFormat(QStringLiteral("dd.MM.yyyy"));
        QChart *chart = m_chart;
        FitOnLayout(chart, axis, [chart, axis, xMin, xMax] { FitDateAxis(chart, axis, xMin, xMax); });
        xAxis = axis;
    } else {
        auto *axis = new QValueAxis;
        axis->setRange(xMin, xMax);
        xAxis = axis;
    }
    auto *valueAxis = new QValueAxis;
    m_chart->addAxis(xAxis, Qt::AlignBottom);
    m_chart->addAxis(valueAxis, Qt::AlignLeft);
    TGraphMarks *marks =
        std::any_of(graphs.begin(), graphs.end(), [](TGraph *g) { return g->MarksVisible(); }) ? NewMarks() : nullptr;
    int index = 0;
    for (TGraph *g : graphs) {
        QList<QPointF> points;
        points.reserve(g->PointCount());
        for (const TGraphPoint &p : g->Points())
            points.append(QPointF(m_xIsDate ? DateToMSecs(p.X) : p.X, p.Value));
        QXYSeries *series = AddLine(g, points, xAxis, valueAxis, index++);
        // Above its point, or below where the room above is taken.
        if (marks && g->MarksVisible())
            for (int i = 0; i < points.size(); ++i)
                marks->Add(series, points.at(i), g->MarkText(i), TMarkSide::Above, TMarkSide::Below);
    }
    SetValueAxis(m_chart, valueAxis, m_range, marks);
}

QXYSeries *TGraphBuilder::AddLine(TGraph *g, const QList<QPointF> &points, QAbstractAxis *xAxis,
                                  QAbstractAxis *valueAxis, int colorIndex)
{
    QXYSeries *series;
    if (g->PointCount() == 1) {
        auto *scatter = new QScatterSeries;
        scatter->setMarkerSize(10);
        series = scatter;
    } else {
        auto *line = new QLineSeries;
        QPen pen = line->pen();
        pen.setWidth(2);
        line->setPen(pen);
        series = line;
    }
    series->setName(g->Title());
    series->setColor(SeriesColor(*g, colorIndex));
    if (g->ColorEachPoint()) {
        // Both lines and points: one colour per point, given at once.
        QHash<int, QHash<QXYSeries::PointConfiguration, QVariant>> configuration;
        for (int i = 0; i < g->PointCount(); ++i)
            configuration[i][QXYSeries::PointConfiguration::Color] = GraphColorToQColor(g->Point(i).Color);
        series->setPointsConfiguration(configuration);
    }
    series->replace(points);
    m_chart->addSeries(series);
    series->attachAxis(xAxis);
    series->attachAxis(valueAxis);
    g->m_series = series;
    if (g->PointCount() > 1)
        QObject::connect(series, &QXYSeries::hovered, series, [this, g, series](const QPointF &point, bool state) {
            if (!state)
                return;
            // The graph's own values: over horizontal bars a line's values run across.
            QList<QPointF> screen;
            QList<double> values;
            for (int i = 0; i < series->count() && i < g->PointCount(); ++i) {
                screen.append(m_chart->mapToPosition(series->at(i), series));
                values.append(g->Point(i).Value);
            }
            if (auto v = LineValueNear(screen, values, m_chart->mapToPosition(point, series)))
                ShowHint(g->LineHint(*v));
        });
    return series;
}

void TGraphBuilder::FillPie(TGraph *graph)
{
    auto *series = new QPieSeries;
    series->setName(graph->Title());
    QList<QPieSlice *> slices;
    for (int i = 0; i < graph->PointCount(); ++i) {
        auto *slice = new QPieSlice(LegendLine(*graph, i, m_legendShowsPercent), graph->Point(i).Value);
        slice->setColor(GraphColorToQColor(graph->Point(i).Color));
        slice->setLabelVisible(graph->MarksVisible());
        QObject::connect(slice, &QPieSlice::hovered, slice, [graph, i](bool state) {
            if (state)
                ShowHint(graph->PointHint(i));
        });
        slices.append(slice);
    }
    series->append(slices);
    m_chart->addSeries(series);
    graph->m_series = series;
}
