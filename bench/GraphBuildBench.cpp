// Building a chart through the graph builder against putting the same points
// into Qt series directly: three series of ten years of daily values.

#include "BenchCheck.h"
#include "BenchRatioReporter.h"
#include "UKGraphBuilder.h"
#include "UKStorageUtil.h"
#include "UKSysUtils.h"

#include <QApplication>
#include <QChart>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QValueAxis>
#include <QXYSeries>

#include <clocale>
#include <cmath>

namespace {

// Builds one chart twice from the same in-memory rows, once through TGraphBuilder and once with Qt
// series filled by hand, and times both. TBenchDescription supplies the data: its constructor
// makes the rows once, and GetQuery wraps them in a new query for either path. CheckPaths first
// turns both charts into text lines and compares them, so the timings stand beside a check that
// the two paths draw the same points. main then registers the two benchmarks, runs them through a
// ratio reporter and takes the exit code from it.
const int Days = 3650;
// Day 44000 is 2020-06-18; with 3650 days the last row falls on day 47649.
const double FirstDay = 44000; // days since 1899-12-30
const char *const Kinds[] = {"Доходы", "Расходы", "Остаток"};

// The sine moves each kind by at most 300 around its own level, so the values stay positive: kind
// 0 lies within 700 to 1300 and kind 2 within 2700 to 3300. Day 0 of kind 0 gives exactly 1000.
double ValueOf(int kind, int day)
{
    return 1000 * (kind + 1) + 300 * std::sin(day / 30.0 + kind);
}

class TBenchDescription : public IGraphDataDescription
{
public:
    TBenchDescription()
    {
        // The day is the outer loop, so the three kinds alternate row by row, 10950 rows in all,
        // and a reader has to sort them into series itself.
        for (int day = 0; day < Days; ++day)
            for (int k = 0; k < 3; ++k)
                m_rows.append({TVariant(QString::fromUtf8(Kinds[k])), TVariant(TDateTime(FirstDay + day)),
                               TVariant(ValueOf(k, day))});
        // Names and types are matched to the row values by position: text, date, number.
        m_meta = std::make_shared<TUserDefinedMetaData>(QStringList{"Kind", "Day", "Total"},
                                                        QList<TAttrType>{atString, atDateTime, atFloat});
    }
    void GetGraphInfo(const TVariantDynArray &keys, const QString &, QString &title, quint32 &, TChartTypes &) override
    {
        title = keys.first().AsString();
    }
    void GetKeyFields(QStringList &names) override { names = {"Kind"}; }
    void GetValueFields(QStringList &names) override { names = {"Total"}; }
    void GetLabelFields(QStringList &names) override { names.clear(); }
    bool GetXField(QString &name, bool &isNumeric) override
    {
        name = "Day";
        isNumeric = true;
        return true;
    }
    void GetValueFormats(QStringList &formats) override { formats = {"0.00"}; }
    QString GetCaption() override { return "Bench"; }
    QString GetSettingsId() override { return "Bench"; }
    bool AllowColors() override { return true; }
    bool AllowGraphSelection() override { return true; }
    TChartTypes GetChartTypes() override { return {ctGraph}; }
    // Each call gives a new query over the stored rows, so every build starts at the first row and
    // no iteration pays for generating the data.
    void GetQuery(IQueryPtr &query) override { query = std::make_shared<TUserDefinedQuery>(m_meta, m_rows); }
    bool ColorsByPoint() override { return false; }
    bool LegendShowsPercent() override { return true; }
    bool StackedBars() override { return false; }
    void GraphsBuilt(TGraphBuilder *) override {}

private:
    IMetaDataPtr m_meta;
    TVariantDynMatrix m_rows;
};

void BuildWithBuilder(TBenchDescription &description, QChart &chart)
{
    // The builder lives only for this call, while the caller goes on reading the chart after it.
    TGraphBuilder builder(&chart);
    builder.Build(description);
}

// The same rows read from the same query, put into three line series, one replace each.
void BuildRaw(TBenchDescription &description, QChart &chart)
{
    IQueryPtr query;
    description.GetQuery(query);
    query->Execute();
    QHash<QString, QList<QPointF>> points;
    // QHash keeps no order, so the kinds are also listed as they first appear; the series are
    // added in that order, which the line-by-line comparison depends on.
    QStringList order;
    double yMin = 1e308, yMax = -1e308, xMin = 1e308, xMax = -1e308;
    while (query->Next()) {
        const QString kind = query->GetValue(0).AsString();
        if (!points.contains(kind))
            order.append(kind);
        const double x = query->GetValue(1).AsDouble(), y = query->GetValue(2).AsDouble();
        // QDateTimeAxis works in milliseconds since the epoch, so the day number is converted for
        // each point.
        points[kind].append(QPointF(double(DateTimeToQDateTime(TDateTime(x)).toMSecsSinceEpoch()), y));
        yMin = std::min(yMin, y);
        yMax = std::max(yMax, y);
        xMin = std::min(xMin, x);
        xMax = std::max(xMax, x);
    }
    auto *xAxis = new QDateTimeAxis;
    xAxis->setRange(DateTimeToQDateTime(TDateTime(xMin)), DateTimeToQDateTime(TDateTime(xMax)));
    auto *yAxis = new QValueAxis;
    yAxis->setRange(0, yMax * 1.05);
    chart.addAxis(xAxis, Qt::AlignBottom);
    chart.addAxis(yAxis, Qt::AlignLeft);
    for (const QString &kind : order) {
        auto *series = new QLineSeries;
        series->setName(kind);
        series->replace(points[kind]);
        chart.addSeries(series);
        // Qt attaches a series only to an axis of the same chart, so this follows both addAxis and
        // addSeries. The chart owns the series and axes from then on.
        series->attachAxis(xAxis);
        series->attachAxis(yAxis);
    }
}

// Every point of every series: its name, x and y.
QStringList ChartPoints(const QChart &chart)
{
    // x is whole milliseconds and needs no decimals; y is compared to six decimals.
    QStringList lines;
    for (QAbstractSeries *s : chart.series())
        if (auto *xy = qobject_cast<QXYSeries *>(s))
            for (const QPointF &p : xy->points())
                lines << QStringLiteral("%1 %2 %3").arg(xy->name()).arg(p.x(), 0, 'f', 0).arg(p.y(), 0, 'f', 6);
        else
            lines << s->name() + QStringLiteral(" is no line");
    return lines;
}

void CheckPaths()
{
    TBenchDescription description;
    QChart built, raw;
    BuildWithBuilder(description, built);
    BuildRaw(description, raw);
    TBenchCheck(QStringLiteral("the chart"), QStringLiteral("builder"), QStringLiteral("raw"))
        .Lines(QStringLiteral("points"), ChartPoints(built), ChartPoints(raw));
}

void BM_GraphBuilderBuild(benchmark::State &state)
{
    TBenchDescription description;
    for (auto _ : state) {
        // The chart is made and destroyed inside the timed loop, in both benchmarks alike.
        QChart chart;
        BuildWithBuilder(description, chart);
        benchmark::DoNotOptimize(chart.series().size());
    }
}

void BM_RawQtSeries(benchmark::State &state)
{
    TBenchDescription description;
    for (auto _ : state) {
        QChart chart;
        BuildRaw(description, chart);
        benchmark::DoNotOptimize(chart.series().size());
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Qt reads the platform name when QApplication is constructed, so the default has to be set
    // before that; a value given from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_ALL, "");
    CheckPaths();
    benchmark::RegisterBenchmark("BM_GraphBuilderBuild", BM_GraphBuilderBuild)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RawQtSeries", BM_RawQtSeries)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must equal those registered above, and the ratio needs the finished runs.
    reporter.PrintRatio("BM_GraphBuilderBuild", "BM_RawQtSeries");
    benchmark::Shutdown();
    return reporter.Failed ? 1 : 0;
}
