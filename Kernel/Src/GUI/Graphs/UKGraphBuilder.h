#pragma once
// The chart built from a graph data description: one TGraph per series keeps
// its points as plain data, and the builder puts all of them into the chart's
// Qt series in one go whenever an update closes, fitting the value axis.

#include "UKGraphDataDescription.h"
#include "UKGraphMarks.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAbstractAxis;
class QAbstractSeries;
class QBarSet;
class QChart;
class QPieSeries;
class QValueAxis;
class QXYSeries;
class TGraphBuilder;

enum TChartYScaleBase
{
    sbZero,
    sbOrigin,
};

// The platform's colours: 0x00BBGGRR.
using TColor = quint32;
QColor GraphColorToQColor(TColor color);
TColor QColorToGraphColor(const QColor &color);
inline TColor RGBToGraphColor(int r, int g, int b)
{
    return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}

// The first allowed type in the order of preference.
TChartType FirstChartType(const TChartTypes &types);

struct TGraphPoint
{
    double X = 0;
    double Value = 0;
    QString Label;
    TColor Color = clGraphNone;
};

// Bounds of the value axis; Automatic when there were no values.
struct TValueAxisRange
{
    bool Automatic = true;
    double Min = 0;
    double Max = 0;
    double Origin = 0; // where bars start
};
TValueAxisRange FitValueAxis(const QList<double> &values, TChartYScaleBase base, TChartType chartType);

// Ticks of a value axis at round values (1, 2 or 5 times a power of ten), about
// the given number of intervals over the range, and the decimals their labels need.
struct TValueAxisTicks
{
    double Interval = 1;
    int Decimals = 0;
};
TValueAxisTicks ValueAxisTicks(double min, double max, int intervals = 5);

// Ticks of a date axis on whole days, no more intervals than given: the first
// day, the days between ticks and their count. The last tick may lie past the
// last day, so that each label names a day of its own.
struct TDateAxisTicks
{
    double First = 0;
    int Step = 1;
    int Intervals = 1;
};
TDateAxisTicks DateAxisTicks(double firstDay, double lastDay, int maxIntervals);

// The value of a line at the mouse, when the mouse lies within 4 pixels of it;
// screen points in the order of the line.
std::optional<double> LineValueNear(const QList<QPointF> &screenPoints, const QList<double> &values,
                                    const QPointF &mouse);

class TGraph;

// The categories of a bar chart and where each graph's points stand among
// them. A category is an X value when the points stand at the values of an X
// column (ordered by X), else a label (in order of first appearance); points
// of different graphs meet in their category, whatever their positions.
struct TBarCategories
{
    QStringList Labels;          // the label of each category, as the points give it
    QList<double> Xs;            // by X: the X of each category, rising
    QList<QList<int>> PointAt;   // per graph and category: the point's index, -1 for none
    QList<QList<double>> Values; // per graph and category: the value (several points add up)
};
TBarCategories BarCategories(const QList<TGraph *> &graphs, bool byX);
// Where a point of a line drawn over the bars stands among the categories: by X
// between the categories around it, else at the category of its label (at its
// own position when no category has that label).
double CategoryPosition(const TBarCategories &categories, const TGraphPoint &point, bool byX);
// The labels as a category axis can take them: each distinct (an axis drops a
// repeated text), and empty ones numbered by their position.
QStringList DistinctCategoryTexts(const QStringList &labels);

// The words of a text in lines no wider than Width, as WidthOf measures a line; a longer
// word on a line of its own.
QStringList ChartTextLines(const QString &text, const std::function<double(const QString &)> &widthOf, double width);
// The lines as the chart's rich text shows them.
QString ChartHtmlLines(const QStringList &lines);

class TGraphColors
{
public:
    explicit TGraphColors(const QList<TColor> &usedColors);
    // Black when no colour remains.
    TColor GetColor(int index) const;
    int Count() const { return int(m_colors.size()); }

private:
    QList<TColor> m_colors;
};

class TGraph
{
public:
    TGraph(QChart *chart, const QString &valueFormat, bool stackedBars, TChartType chartType,
           const TChartTypes &chartTypes, const QString &title, const QString &key);
    virtual ~TGraph();
    TGraph(const TGraph &) = delete;
    TGraph &operator=(const TGraph &) = delete;

    void BeginUpdate();
    void EndUpdate();

    TChartType ChartType() const { return m_chartType; }
    void SetChartType(TChartType chartType);
    const TChartTypes &ChartTypes() const { return m_chartTypes; }

    TColor Color() const { return m_color; }
    bool IsAutoColor() const { return m_autoColor; }
    void SetColor(TColor color);
    void SetAutoColor(TColor color);
    TColor DefaultColor() const { return m_defaultColor; }
    void SetDefaultColor(TColor color) { m_defaultColor = color; }

    void SetPointColor(int index, TColor color);
    void SetAutoPointColor(int index, TColor color);
    bool IsPointColorAuto(int index) const;
    TColor GetPointColor(int index) const;

    bool ColoredByPoint() const { return m_coloredByPoint; }
    void SetColoredByPoint(bool value);
    // Colours go to the points: pies, and graphs the window colours by point.
    bool ColorEachPoint() const { return m_chartType == ctPie || m_coloredByPoint; }

    void SetActive(bool wanted);
    bool IsActive() const { return m_wanted && m_chartTypes.contains(m_chartType); }
    bool EnabledByDefault() const { return m_enabledByDefault; }
    void SetEnabledByDefault(bool value) { m_enabledByDefault = value; }
    // A graph that keeps its chart type is drawn as that over the others (a trend line over bars).
    bool KeepsChartType() const { return m_keepsChartType; }
    void SetKeepsChartType(bool value) { m_keepsChartType = value; }

    bool MarksVisible() const { return m_marksVisible; }
    void SetMarksVisible(bool visible);
    void SetLegendVisible(bool visible);

    const QString &Title() const { return m_title; }
    const QString &Key() const { return m_key; }
    const QString &ValueFormat() const { return m_valueFormat; }
    bool StackedBars() const { return m_stackedBars; }
    QChart *Chart() const { return m_chart; }
    TGraphBuilder *Builder() const { return m_builder; }

    // Points; without X a point stands at its position.
    void AddPoint(double value, const QString &label, TColor color);
    void AddXY(double x, double value, const QString &label, TColor color);
    void ClearPoints();
    int PointCount() const { return int(m_points.size()); }
    const TGraphPoint &Point(int index) const { return m_points.at(index); }
    const QList<TGraphPoint> &Points() const { return m_points; }

    // A value in the graph's number format, as marks and hints show it.
    QString ValueText(double value) const;
    // The value as marks show it.
    QString MarkText(int index) const;
    // Share of the point in the series' total, in percent (0 for a zero total).
    double Percent(int index) const;
    // A bar's or slice's hint: label, mark and, for several points, the percentage.
    QString PointHint(int index) const;
    // A line's hint: title and the value there.
    QString LineHint(double value) const;

    // The Qt series now showing the graph (line, point or pie series), or nil
    // for bars and when hidden; the bar set of a bar chart.
    QAbstractSeries *VisibleSeries() const { return m_series; }
    const QList<QBarSet *> &BarSets() const { return m_barSets; }
    // Per category of the bar chart now shown: the point standing there, -1 for none.
    const QList<int> &BarPoints() const { return m_barPoints; }
    // Per category of the bar chart now shown: the value its bar tells (its points' sum), which
    // its hint and mark show; a bar small beside the axis is drawn taller than that.
    const QList<double> &BarValues() const { return m_barValues; }

private:
    friend class TGraphBuilder;
    void Changed();

    QChart *m_chart;
    TGraphBuilder *m_builder = nullptr;
    QString m_valueFormat;
    bool m_stackedBars;
    TChartType m_chartType;
    TChartTypes m_chartTypes;
    QString m_title;
    QString m_key;
    TColor m_color = clGraphNone;
    TColor m_defaultColor = clGraphNone;
    bool m_autoColor = true;
    bool m_enabledByDefault = true;
    bool m_keepsChartType = false;
    bool m_wanted = true;
    bool m_marksVisible = false;
    bool m_coloredByPoint = false;
    QList<bool> m_pointColorAuto; // missing entries are automatic
    QList<TGraphPoint> m_points;
    int m_updateCount = 0;
    bool m_pending = false;
    // Made by the builder at each fill; owned by the chart.
    QAbstractSeries *m_series = nullptr;
    QList<QBarSet *> m_barSets;
    QList<int> m_barPoints;
    QList<double> m_barValues;
};

class TGraphBuilder
{
public:
    explicit TGraphBuilder(QChart *chart);
    ~TGraphBuilder();
    TGraphBuilder(const TGraphBuilder &) = delete;
    TGraphBuilder &operator=(const TGraphBuilder &) = delete;

    QChart *Chart() const { return m_chart; }
    void Build(IGraphDataDescription &description);
    // Takes the graph over.
    void AddGraph(TGraph *graph);
    TGraph *GetGraph(int index) const { return m_graphs.at(index).get(); }
    int GetGraphCount() const { return int(m_graphs.size()); }
    TGraph *FindGraph(const QString &key) const;
    void Clear();

    TChartType ChartType() const { return m_chartType; }
    void SetChartType(TChartType chartType);
    TChartYScaleBase YScaleBase() const { return m_yScaleBase; }
    void SetYScaleBase(TChartYScaleBase base);

    void BeginUpdate();
    void EndUpdate();
    void Invalidate();

    static QString MakeSeriesKey(const QStringList &texts);

    const TValueAxisRange &ValueAxisRange() const { return m_range; }
    // Whether X comes from a date-time column.
    bool XIsDate() const { return m_xIsDate; }
    void SetXIsDate(bool value) { m_xIsDate = value; }
    // Whether bars meet by their X values (the description has an X column), else by their labels.
    bool CategoriesByX() const { return m_categoriesByX; }
    void SetCategoriesByX(bool value) { m_categoriesByX = value; }
    // The labels of the bar chart's categories as last shown.
    const QStringList &BarCategoryLabels() const { return m_barCategories; }
    // The plot's least size for the bars of the chart now shown to be drawn a few pixels wide
    // each; nil across, and for a chart of other kinds.
    QSizeF LeastPlotSize() const { return m_leastPlot; }
    bool LegendShowsPercent() const { return m_legendShowsPercent; }
    void SetLegendShowsPercent(bool value) { m_legendShowsPercent = value; }
    bool LegendVisible() const { return m_legendVisible; }
    void SetLegendVisible(bool visible);
    // The graphs now shown.
    QList<TGraph *> ActiveGraphs() const;
    // How often the Qt series were filled (each time in one go).
    int FillCount() const { return m_fillCount; }
    // The value marks of the chart now shown, nil without marks.
    TGraphMarks *Marks() const { return m_marks; }
    // Called after each fill, which makes the legend's entries anew from their plain titles.
    void SetOnFilled(std::function<void()> handler) { m_onFilled = std::move(handler); }

private:
    void FitAxis();
    void Fill();
    void FillBars(const QList<TGraph *> &graphs, const QList<TGraph *> &lines, bool horizontal);
    void FillLines(const QList<TGraph *> &graphs);
    // A line or point series of the graph over the axes, with its hint.
    QXYSeries *AddLine(TGraph *graph, const QList<QPointF> &points, QAbstractAxis *xAxis, QAbstractAxis *valueAxis,
                       int colorIndex);
    TGraphMarks *NewMarks();
    void FillPie(TGraph *graph);
    void ConnectHints(TGraph *graph);

    QChart *m_chart;
    std::vector<std::unique_ptr<TGraph>> m_graphs;
    int m_updateCount = 0;
    bool m_pending = false;
    TChartYScaleBase m_yScaleBase = sbZero;
    TChartType m_chartType = ctHistogram;
    TValueAxisRange m_range;
    bool m_xIsDate = false;
    bool m_categoriesByX = false;
    QStringList m_barCategories;
    QSizeF m_leastPlot;
    bool m_legendShowsPercent = true;
    bool m_legendVisible = false;
    std::function<void()> m_onFilled;
    int m_fillCount = 0;
    QPointer<TGraphMarks> m_marks; // owned by the chart
};
