#include "UKGraphBuilder.h"

#include "ChartOnScreen.h"
#include "GraphTestDescription.h"
#include "UKGraphFrame.h"
#include "UKGraphUtil.h"
#include "UKUtil.h"
#include "WindowTestSupport.h"

#include <QAbstractBarSeries>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QPieSeries>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <gtest/gtest.h>

namespace {

struct BuiltChart
{
    QChart Chart;
    TGraphBuilder Builder{&Chart};
};

} // namespace

TEST(GraphBuilder, TwoKeysAndTwoValueColumnsGiveFourGraphsKeyedByKeyAndColumn)
{
    TTestGraphDescription d;
    d.Columns = {"Kind", "Name", "Income", "Expense"};
    d.Types = {atString, atString, atFloat, atFloat};
    d.Rows = {{"A", "jan", 1.0, 2.0}, {"B", "jan", 3.0, 4.0}, {"A", "feb", 5.0, 6.0}};
    d.KeyFields = {"Kind"};
    d.ValueFields = {"Income", "Expense"};
    d.LabelFields = {"Name"};
    d.Formats = {"0", "0"};
    BuiltChart c;
    c.Builder.Build(d);
    ASSERT_EQ(c.Builder.GetGraphCount(), 4);
    const QStringList expected[] = {{"A", "Income"}, {"A", "Expense"}, {"B", "Income"}, {"B", "Expense"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c.Builder.GetGraph(i)->Key(), TGraphBuilder::MakeSeriesKey(expected[i])) << i;
        EXPECT_EQ(c.Builder.GetGraph(i)->Title(), expected[i].join(" / "));
    }
    // The key holds the packed bytes: count, then each text's length and characters.
    EXPECT_EQ(c.Builder.GetGraph(0)->Key().toLatin1(), PackStrings({"A", "Income"}));
    const TGraph *aExpense = c.Builder.GetGraph(1);
    ASSERT_EQ(aExpense->PointCount(), 2);
    EXPECT_EQ(aExpense->Point(1).Value, 6.0);
    EXPECT_EQ(aExpense->Point(1).Label, "feb");
    // Bars: every graph one set of the one bar series.
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(c.Builder.GetGraph(i)->BarSets().size(), 1);
        EXPECT_EQ(c.Builder.GetGraph(i)->VisibleSeries(), c.Builder.GetGraph(0)->VisibleSeries());
    }
    EXPECT_EQ(c.Chart.series().size(), 1);
}

TEST(GraphBuilder, XColumnsPlaceThePoints)
{
    TTestGraphDescription d;
    d.Columns = {"X", "Total", "Day"};
    d.Types = {atString, atFloat, atDateTime};
    d.Rows = {{"a", 1.0, 45000.0}, {"b", 2.0, 45001.0}, {"a", 3.0, 45003.0}};
    d.ValueFields = {"Total"};
    d.XField = "X";
    d.XNumeric = false;
    BuiltChart c;
    c.Builder.Build(d);
    const TGraph *g = c.Builder.GetGraph(0);
    ASSERT_EQ(g->PointCount(), 3);
    EXPECT_EQ(g->Point(0).X, 0);
    EXPECT_EQ(g->Point(1).X, 1);
    EXPECT_EQ(g->Point(2).X, 0);
    EXPECT_FALSE(c.Builder.XIsDate());

    d.XField = "Day";
    d.XNumeric = true;
    c.Builder.Build(d);
    EXPECT_EQ(c.Builder.GetGraph(0)->Point(2).X, 45003.0);
    EXPECT_TRUE(c.Builder.XIsDate());
}

namespace {
// The value each bar set shows under each category label of the chart's category axis.
QMap<QString, double> UKGraphBuilderBars(const QChart &chart, const QBarSet *set)
{
    QMap<QString, double> bars;
    auto *axis = qobject_cast<QBarCategoryAxis *>(chart.axes(Qt::Horizontal).value(0));
    if (!axis)
        return bars;
    const QStringList categories = axis->categories();
    for (qsizetype c = 0; c < categories.size() && c < set->count(); ++c)
        bars[QString(categories.at(c)).remove(QChar(0x200B))] = set->at(c);
    return bars;
}
} // namespace

TEST(GraphBuilder, BarsMeetByCategoryNotByPosition)
{
    // One income under "Зарплата"; two expenses under "Разное" and "Еда". By position the
    // income would stand under "Разное", the first label of the longer series.
    struct TCase
    {
        const char *Name;
        QString XField;
        bool XNumeric;
    };
    const TCase cases[] = {{"by the labels", QString(), false},
                           {"by a text X column", "Id", false},
                           {"by a numeric X column", "Num", true}};
    for (const TCase &k : cases) {
        TTestGraphDescription d;
        d.Columns = {"Side", "Id", "Num", "Name", "Total"};
        d.Types = {atInteger, atString, atFloat, atString, atFloat};
        d.Rows = {{1, "3", 3.0, "Зарплата", 170000.0}, {0, "1", 1.0, "Разное", 300.0}, {0, "2", 2.0, "Еда", 50.0}};
        d.KeyFields = {"Side"};
        d.ValueFields = {"Total"};
        d.LabelFields = {"Name"};
        d.XField = k.XField;
        d.XNumeric = k.XNumeric;
        d.Types_ = {ctHistogram};
        BuiltChart c;
        c.Builder.Build(d);
        ASSERT_EQ(c.Builder.GetGraphCount(), 2) << k.Name;
        const QMap<QString, double> income = UKGraphBuilderBars(c.Chart, c.Builder.GetGraph(0)->BarSets().value(0));
        const QMap<QString, double> expense = UKGraphBuilderBars(c.Chart, c.Builder.GetGraph(1)->BarSets().value(0));
        EXPECT_EQ(income.value("Зарплата"), 170000.0) << k.Name;
        EXPECT_EQ(income.value("Разное"), 0.0) << k.Name;
        EXPECT_EQ(expense.value("Разное"), 300.0) << k.Name;
        EXPECT_EQ(expense.value("Еда"), 50.0) << k.Name;
        EXPECT_EQ(expense.value("Зарплата"), 0.0) << k.Name;
        // A hint names the point standing in the category, not the one at that position.
        const int salary = int(c.Builder.BarCategoryLabels().indexOf("Зарплата"));
        EXPECT_EQ(c.Builder.GetGraph(0)->BarPoints().value(salary), 0) << k.Name;
    }
}

TEST(GraphBuilder, RepeatedLabelsOfDistinctCategoriesKeepTheirBars)
{
    // Two kinds of one name (a transfer's two sides) and a third: three bars, three labels.
    TTestGraphDescription d;
    d.Columns = {"Kind", "Name", "Amount"};
    d.Types = {atInteger, atString, atFloat};
    d.Rows = {{0, "Перевод", -100.0}, {1, "Перевод", 100.0}, {5, "Курсовая разница", 5000.0}};
    d.ValueFields = {"Amount"};
    d.LabelFields = {"Name"};
    d.XField = "Kind";
    d.XNumeric = true;
    d.Types_ = {ctHistogram};
    d.ByPoint = true;
    BuiltChart c;
    c.Builder.Build(d);
    c.Builder.GetGraph(0)->SetColoredByPoint(true);
    auto *axis = qobject_cast<QBarCategoryAxis *>(c.Chart.axes(Qt::Horizontal).value(0));
    ASSERT_NE(axis, nullptr);
    ASSERT_EQ(axis->count(), 3);
    const QList<QBarSet *> &sets = c.Builder.GetGraph(0)->BarSets();
    ASSERT_EQ(sets.size(), 3);
    EXPECT_EQ(QString(axis->at(2)), "Курсовая разница");
    EXPECT_EQ(sets.at(2)->at(2), 5000.0);
    EXPECT_EQ(QString(axis->at(1)).remove(QChar(0x200B)), "Перевод");
    EXPECT_EQ(sets.at(1)->at(1), 100.0);
}

TEST(GraphBuilder, PointsTakePaletteColoursInOrderAndNullValuesCountAsZero)
{
    auto d = TTestGraphDescription::Simple({1, 2});
    d->Rows.append({TVariant("p2"), TVariant::Null()});
    BuiltChart c;
    c.Builder.Build(*d);
    const TGraph *g = c.Builder.GetGraph(0);
    const TGraphColors palette({});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(g->GetPointColor(i), palette.GetColor(i));
    EXPECT_EQ(g->Point(2).Value, 0.0);
}

TEST(GraphBuilder, DescriptionNarrowsTypesAndGivesColours)
{
    TTestGraphDescription d;
    d.Columns = {"Kind", "Total"};
    d.Types = {atString, atFloat};
    d.Rows = {{"A", 1.0}, {"B", 2.0}};
    d.KeyFields = {"Kind"};
    d.ValueFields = {"Total"};
    d.Types_ = {ctHistogram, ctGraph};
    d.OnInfo = [](const TVariantDynArray &keys, const QString &, QString &, quint32 &color, TChartTypes &types) {
        if (keys.first().AsString() == "B") {
            types = {ctGraph, ctPie}; // the pie is not allowed by the chart
            color = RGBToGraphColor(1, 2, 3);
        }
    };
    BuiltChart c;
    c.Builder.Build(d);
    const TGraph *b = c.Builder.GetGraph(1);
    EXPECT_EQ(b->ChartTypes(), TChartTypes{ctGraph});
    EXPECT_EQ(b->Color(), RGBToGraphColor(1, 2, 3));
    EXPECT_EQ(b->DefaultColor(), RGBToGraphColor(1, 2, 3));
    EXPECT_TRUE(b->IsAutoColor());
    EXPECT_EQ(c.Builder.GetGraph(0)->Color(), clGraphNone);
    // Starting with bars, which B does not allow.
    EXPECT_EQ(c.Builder.ChartType(), ctHistogram);
    EXPECT_FALSE(b->IsActive());
    EXPECT_EQ(c.Builder.ActiveGraphs().size(), 1);
}

TEST(GraphBuilder, ValueAxisFitting)
{
    struct Case
    {
        QList<double> Values;
        TChartYScaleBase Base;
        TChartType Type;
        double Min, Max;
    };
    const Case cases[] = {
        {{7, 7, 7}, sbOrigin, ctGraph, 6, 8},
        {{7, 7, 7}, sbOrigin, ctHistogram, 6, 8},
        {{-10, -20}, sbOrigin, ctGraph, -21, 1},    // the top stays at 0 plus the margin
        {{-10, -20}, sbOrigin, ctHistogram, -21, 1},
        {{10, 20}, sbZero, ctHistogram, 0, 21},     // bars do not go below 0
        {{10, 20}, sbZero, ctGraph, -1, 21},
        {{10, 20}, sbOrigin, ctGraph, 9.5, 20.5},
        {{10, 20}, sbOrigin, ctHistogram, 9.5, 20.5},
    };
    for (const Case &c : cases) {
        const TValueAxisRange r = FitValueAxis(c.Values, c.Base, c.Type);
        EXPECT_FALSE(r.Automatic);
        EXPECT_NEAR(r.Min, c.Min, 1e-9) << c.Values.first() << " " << c.Base << " " << c.Type;
        EXPECT_NEAR(r.Max, c.Max, 1e-9) << c.Values.first() << " " << c.Base << " " << c.Type;
    }
    EXPECT_TRUE(FitValueAxis({}, sbZero, ctGraph).Automatic);
}

TEST(GraphBuilder, TheBuilderFitsTheAxisOverActiveGraphsOnly)
{
    TTestGraphDescription d;
    d.Columns = {"Kind", "Total"};
    d.Types = {atString, atFloat};
    d.Rows = {{"A", 7.0}, {"B", 100.0}};
    d.KeyFields = {"Kind"};
    d.ValueFields = {"Total"};
    BuiltChart c;
    c.Builder.SetYScaleBase(sbOrigin);
    c.Builder.Build(d);
    EXPECT_NEAR(c.Builder.ValueAxisRange().Max, 100 + 93 * 0.05, 1e-9);
    c.Builder.GetGraph(1)->SetActive(false);
    EXPECT_NEAR(c.Builder.ValueAxisRange().Min, 6, 1e-9);
    EXPECT_NEAR(c.Builder.ValueAxisRange().Max, 8, 1e-9);
}

// Stacked bars reach their category's sum: 125 000 + 18 750 = 143 750 up, -30 000 - 10 000
// = -40 000 down, the margin 5% of the 183 750 between.
TEST(GraphBuilder, TheAxisOfStackedBarsHoldsTheirSums)
{
    TTestGraphDescription d;
    d.Columns = {"Name", "Principal", "Interest"};
    d.Types = {atString, atFloat, atFloat};
    d.Rows = {{"Январь", 125000.0, 18750.0}, {"Февраль", -30000.0, -10000.0}};
    d.ValueFields = {"Principal", "Interest"};
    d.LabelFields = {"Name"};
    d.Types_ = {ctHistogram};
    d.Stacked = true;
    BuiltChart c;
    c.Builder.Build(d);
    ASSERT_EQ(c.Builder.GetGraphCount(), 2);
    EXPECT_NEAR(c.Builder.ValueAxisRange().Max, 143750 + 9187.5, 1e-6);
    EXPECT_NEAR(c.Builder.ValueAxisRange().Min, -40000 - 9187.5, 1e-6);
}

TEST(GraphBuilder, PaletteDropsColoursNearUsedOnes)
{
    EXPECT_EQ(TGraphColors({}).Count(), 25);
    EXPECT_EQ(TGraphColors({RGBToGraphColor(41, 71, 157)}).Count(), 24);
    // Listed twice in the palette.
    EXPECT_EQ(TGraphColors({RGBToGraphColor(254, 90, 18)}).Count(), 23);
    // Within 4 on every channel counts as the same colour, 5 away does not.
    EXPECT_EQ(TGraphColors({RGBToGraphColor(45, 67, 161)}).Count(), 24);
    EXPECT_EQ(TGraphColors({RGBToGraphColor(46, 71, 157)}).Count(), 25);
    const TGraphColors rest({RGBToGraphColor(41, 71, 157)});
    EXPECT_EQ(rest.GetColor(0), RGBToGraphColor(250, 0, 38));
    EXPECT_EQ(rest.GetColor(24), RGBToGraphColor(250, 0, 38)); // modulo the remaining count
    EXPECT_EQ(GraphColorToQColor(RGBToGraphColor(1, 2, 3)), QColor(1, 2, 3));
    EXPECT_EQ(RGBToGraphColor(1, 2, 3), 0x030201u);
}

TEST(GraphBuilder, TypeSwitching)
{
    TTestGraphDescription d;
    d.Columns = {"Kind", "Total"};
    d.Types = {atString, atFloat};
    d.Rows = {{"A", 1.0}, {"B", 2.0}, {"C", 3.0}, {"A", 4.0}, {"B", 5.0}, {"C", 6.0}};
    d.KeyFields = {"Kind"};
    d.ValueFields = {"Total"};
    d.OnInfo = [](const TVariantDynArray &keys, const QString &, QString &, quint32 &, TChartTypes &types) {
        if (keys.first().AsString() == "C")
            types = {ctHistogram};
    };
    BuiltChart c;
    c.Builder.Build(d);
    const int fills = c.Builder.FillCount();
    c.Builder.SetChartType(ctGraph);
    EXPECT_EQ(c.Builder.FillCount(), fills + 1); // one fill for the whole switch
    EXPECT_TRUE(c.Builder.GetGraph(0)->IsActive());
    EXPECT_FALSE(c.Builder.GetGraph(2)->IsActive()); // does not allow lines
    auto *line = qobject_cast<QLineSeries *>(c.Builder.GetGraph(0)->VisibleSeries());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->pen().width(), 2);
    EXPECT_EQ(line->points(), (QList<QPointF>{{0, 1}, {1, 4}}));

    c.Builder.SetChartType(ctPie);
    ASSERT_EQ(c.Builder.ActiveGraphs().size(), 1);
    EXPECT_EQ(c.Builder.ActiveGraphs().first(), c.Builder.GetGraph(0));
    ASSERT_EQ(c.Chart.series().size(), 1);
    auto *pie = qobject_cast<QPieSeries *>(c.Chart.series().first());
    ASSERT_NE(pie, nullptr);
    EXPECT_EQ(pie->count(), 2);
    // The slices carry the points' colours.
    EXPECT_EQ(pie->slices().at(1)->color(), GraphColorToQColor(c.Builder.GetGraph(0)->GetPointColor(1)));
}

TEST(GraphBuilder, OnePointLineIsAPointSeries)
{
    auto d = TTestGraphDescription::Simple({5});
    d->Types_ = {ctGraph};
    BuiltChart c;
    c.Builder.Build(*d);
    EXPECT_NE(qobject_cast<QScatterSeries *>(c.Builder.GetGraph(0)->VisibleSeries()), nullptr);
}

TEST(GraphBuilder, ByPointBarsAreOneSetPerCategoryStacked)
{
    auto d = TTestGraphDescription::Simple({5, 6, 7});
    BuiltChart c;
    c.Builder.Build(*d);
    c.Builder.GetGraph(0)->SetPointColor(1, RGBToGraphColor(9, 9, 9));
    c.Builder.GetGraph(0)->SetColoredByPoint(true);
    auto *series = qobject_cast<QStackedBarSeries *>(c.Chart.series().first());
    ASSERT_NE(series, nullptr);
    ASSERT_EQ(series->count(), 3);
    EXPECT_EQ(series->barSets().at(1)->at(1), 6.0);
    EXPECT_EQ(series->barSets().at(1)->at(0), 0.0);
    EXPECT_FALSE(c.Builder.GetGraph(0)->IsPointColorAuto(1));
    EXPECT_TRUE(c.Builder.GetGraph(0)->IsPointColorAuto(2));
}

TEST(GraphBuilder, HintsAndLegendTexts)
{
    auto d = TTestGraphDescription::Simple({1, 3});
    BuiltChart c;
    c.Builder.Build(*d);
    const TGraph *g = c.Builder.GetGraph(0);
    EXPECT_EQ(g->PointHint(1), QString("p1\n3,00\n75 %"));
    EXPECT_EQ(g->LineHint(2.5), QString("Total\n2,50"));
    // A line from (0, 100) to (100, 0) on the screen, values 10 to 20.
    const QList<QPointF> screen{{0, 100}, {100, 0}};
    EXPECT_NEAR(*LineValueNear(screen, {10, 20}, {50, 54}), 15, 1e-9);
    EXPECT_FALSE(LineValueNear(screen, {10, 20}, {50, 55}).has_value());
}

TEST(TrendSeries, LeastSquaresLines)
{
    struct Case
    {
        QList<QPointF> Points; // X, value
        QList<QPointF> Trend;
    };
    const Case cases[] = {
        {{{0, 1}, {1, 2}, {2, 3}}, {{0, 1}, {2, 3}}},                   // slope 1, intercept 1
        {{{0, 5}, {1, 5}}, {{0, 5}, {1, 5}}},                           // slope 0, intercept 5
        {{{0, 1}}, {}},                                                 // too few points
        {{{3, 1}, {3, 7}, {3, 4}}, {{3, 0}, {3, 0}}},                   // equal X: on zero
        {{{45000, 1}, {45002, 5}, {45003, 6}}, {{45000, 16.0 / 14}, {45003, 16.0 / 14 + 3 * 24.0 / 14}}},
        {{{0, 0}, {1, 1}, {2, 1}}, {{0, 0.17}, {2, 1.17}}},             // rounded to hundredths
    };
    for (const Case &c : cases) {
        TGraph source(nullptr, "0", false, ctGraph, {ctGraph}, "S", "s");
        TGraph trend(nullptr, "0", false, ctGraph, {ctGraph}, "T", "t");
        trend.AddPoint(9, "old", 0);
        for (int i = 0; i < c.Points.size(); ++i)
            source.AddXY(c.Points[i].x(), c.Points[i].y(), QString("L%1").arg(i), 0);
        FillTrendSeries(source, trend);
        ASSERT_EQ(trend.PointCount(), c.Trend.size()) << c.Points.size();
        for (int i = 0; i < c.Trend.size(); ++i) {
            EXPECT_NEAR(trend.Point(i).X, c.Trend[i].x(), 1e-9);
            EXPECT_NEAR(trend.Point(i).Value, c.Trend[i].y(), 1e-9) << c.Points.first().x() << " " << i;
            EXPECT_EQ(trend.Point(i).Color, clGraphNone);
        }
    }
    // Index mode keeps the source's labels at the ends.
    TGraph source(nullptr, "0", false, ctGraph, {ctGraph}, "S", "s");
    TGraph trend(nullptr, "0", false, ctGraph, {ctGraph}, "T", "t");
    for (int i = 0; i < 3; ++i)
        source.AddPoint(i, QString("L%1").arg(i), 0);
    FillTrendSeries(source, trend);
    EXPECT_EQ(trend.Point(0).Label, "L0");
    EXPECT_EQ(trend.Point(1).Label, "L2");
}

TEST(TrendSeries, LargeIndexSeriesKeepsPrecision)
{
    // y = 2i + 1000000 over 100000 points: the sums reach 1e15 and more.
    TGraph source(nullptr, "0", false, ctGraph, {ctGraph}, "S", "s");
    TGraph trend(nullptr, "0", false, ctGraph, {ctGraph}, "T", "t");
    const int n = 100000;
    for (int i = 0; i < n; ++i)
        source.AddPoint(2.0 * i + 1000000, QString(), 0);
    FillTrendSeries(source, trend);
    EXPECT_NEAR(trend.Point(0).Value, 1000000, 1e-6);
    EXPECT_NEAR(trend.Point(1).Value, 1000000 + 2.0 * (n - 1), 1e-6);
}

TEST(GraphBuilder, DateAxisTicksFallOnWholeDaysWithinTheRoom)
{
    const struct {
        double FirstDay, LastDay;
        int Room;
        double First;
        int Step, Intervals;
    } cases[] = {
        {45000, 45002, 4, 45000, 1, 2},     // two days: a tick a day, never half a day
        {45000.5, 45002.2, 4, 45000, 1, 3}, // times of day widen to whole days
        {45000, 45000, 4, 45000, 1, 1},     // one day
        {45000, 45008, 4, 45000, 2, 4},
        {45000, 45009, 4, 45000, 3, 3},     // the last tick, 45009, is the last day
        {45000, 45030, 4, 45000, 8, 4},     // a month: the last tick, 45032, lies past it
        {45000, 45029, 1, 45000, 29, 1},    // room for the ends only
        {45000, 45365, 4, 45000, 92, 4},
    };
    for (const auto &c : cases) {
        const TDateAxisTicks t = DateAxisTicks(c.FirstDay, c.LastDay, c.Room);
        EXPECT_EQ(t.First, c.First) << c.FirstDay << ".." << c.LastDay;
        EXPECT_EQ(t.Step, c.Step) << c.FirstDay << ".." << c.LastDay;
        EXPECT_EQ(t.Intervals, c.Intervals) << c.FirstDay << ".." << c.LastDay;
    }
}

// A chart in a dashboard tile: the labels under it name each day once and are never cut to "01.03.2...";
// the numbers of a horizontal bar chart's value axis are not either.
TEST(GraphBuilder, AxisLabelsOfASmallChartStandWholeSideBySide)
{
    TTestGraphDescription lines;
    lines.Columns = {"Total", "Day"};
    lines.Types = {atFloat, atDateTime};
    lines.Rows = {{90.0, 45000.0}, {91.0, 45001.0}, {92.25, 45002.0}};
    lines.ValueFields = {"Total"};
    lines.XField = "Day";
    lines.Types_ = {ctGraph};
    auto bars = TTestGraphDescription::Simple({-200, 0, 700});
    bars->Types_ = {ctHorHistogram};
    for (int width : {180, 260, 420, 900}) {
        SCOPED_TRACE(width);
        QChartView view;
        TGraphBuilder builder(view.chart());
        view.resize(width, 220);
        view.show();
        builder.Build(lines);
        WindowTest::PumpEvents();
        auto *dates = qobject_cast<QDateTimeAxis *>(view.chart()->axes(Qt::Horizontal).value(0));
        ASSERT_NE(dates, nullptr);
        const double days = dates->min().daysTo(dates->max());
        const int gaps = dates->tickCount() - 1;
        ASSERT_GE(gaps, 1);
        EXPECT_EQ(std::fmod(days, gaps), 0) << days << " days in " << gaps;
        EXPECT_GE(days, 2);
        EXPECT_LE(dates->min(), QDateTime(QDate(2023, 3, 15), QTime()));
        EXPECT_GE(dates->max(), QDateTime(QDate(2023, 3, 17), QTime()));
        const QFontMetricsF dateMetrics(dates->labelsFont());
        // Where whole dates have no room, shorter ones; never "17.03.2...".
        const QString shown = QDate(2023, 3, 17).toString(dates->format());
        EXPECT_TRUE(shown.startsWith(QStringLiteral("17.03"))) << shown.toStdString();
        EXPECT_LE(gaps * dateMetrics.horizontalAdvance(shown), view.chart()->plotArea().width()) << shown.toStdString();
        if (width >= 420) {
            EXPECT_EQ(shown, QStringLiteral("17.03.2023"));
        }

        builder.Build(*bars);
        WindowTest::PumpEvents();
        auto *values = qobject_cast<QValueAxis *>(view.chart()->axes(Qt::Horizontal).value(0));
        ASSERT_NE(values, nullptr);
        const double interval = values->tickInterval();
        const double first = std::ceil(values->min() / interval - 1e-9) * interval;
        const double valueGaps = std::round((std::floor(values->max() / interval + 1e-9) * interval - first) / interval);
        const QFontMetricsF valueMetrics(values->labelsFont());
        // "-200" and "700" are the widest labels of any ticks a range of -200..700 can have.
        EXPECT_LE(valueGaps * valueMetrics.horizontalAdvance(QStringLiteral("-200")), view.chart()->plotArea().width())
            << interval;
        EXPECT_GE(valueGaps, 1);
    }
}

namespace {
// Four months of incomes, six-digit sums, categories by date or by label; the trend added as the
// reports add it.
void UKGraphBuilderIncomeMonths(TTestGraphDescription &d, bool byDate)
{
    d.Columns = {"Month", "Day", "Income"};
    d.Types = {atString, atDateTime, atFloat};
    d.Rows = {{"Январь 2026", 46023.0, 120000.0},
              {"Февраль 2026", 46054.0, 245500.5},
              {"Март 2026", 46082.0, 198300.25},
              {"Апрель 2026", 46113.0, 310750.75}};
    d.ValueFields = {"Income"};
    d.LabelFields = {"Month"};
    if (byDate)
        d.XField = "Day";
    d.Formats = {"#,##0.00"};
    d.Types_ = {ctHistogram, ctGraph};
    d.OnBuilt = [](TGraphBuilder *builder) {
        TGraph *source = builder->GetGraph(0);
        auto *trend = new TGraph(source->Chart(), source->ValueFormat(), false, ctGraph, {ctHistogram, ctGraph},
                                 "Тренд (Доходы)", source->Key() + " (Trend)");
        trend->SetKeepsChartType(true);
        trend->SetColor(0);
        FillTrendSeries(*source, *trend);
        builder->AddGraph(trend);
    };
}

} // namespace

// A trend switched on over a bar chart keeps its line form: a line on the bars' own axes, from the
// first month's bar to the last's, drawn over the bars.
TEST(GraphBuilder, ATrendLineIsDrawnOverTheBars)
{
    for (bool byDate : {true, false}) {
        SCOPED_TRACE(byDate ? "categories by date" : "categories by label");
        TTestGraphDescription d;
        UKGraphBuilderIncomeMonths(d, byDate);
        QChartView view;
        view.resize(900, 500);
        view.show();
        TGraphBuilder builder(view.chart());
        builder.Build(d);
        WindowTest::PumpEvents();
        ASSERT_EQ(builder.GetGraphCount(), 2);
        ASSERT_EQ(builder.ChartType(), ctHistogram);
        TGraph *trend = builder.GetGraph(1);
        ASSERT_TRUE(trend->IsActive());
        auto *bars = qobject_cast<QAbstractBarSeries *>(builder.GetGraph(0)->VisibleSeries());
        ASSERT_NE(bars, nullptr);
        auto *line = qobject_cast<QLineSeries *>(trend->VisibleSeries());
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(view.chart()->series().contains(line));
        EXPECT_TRUE(line->isVisible());
        ASSERT_EQ(bars->attachedAxes().size(), 2);
        for (QAbstractAxis *axis : bars->attachedAxes())
            EXPECT_TRUE(line->attachedAxes().contains(axis)) << axis->type();
        ASSERT_EQ(line->count(), 2);
        EXPECT_EQ(line->at(0), QPointF(0, trend->Point(0).Value));
        EXPECT_EQ(line->at(1), QPointF(3, trend->Point(1).Value));
        // Black on the screen between February's and March's bars, and across February's bar,
        // which rises above the line there.
        const double februaryOnLine = line->at(0).y() + (line->at(1).y() - line->at(0).y()) / 3;
        ASSERT_LT(februaryOnLine, 245500.5);
        const QImage image = view.grab().toImage();
        EXPECT_TRUE(DarkPixelNear(image, ChartPointOnView(view, line, (line->at(0) + line->at(1)) / 2)));
        EXPECT_TRUE(DarkPixelNear(image, ChartPointOnView(view, line, QPointF(1, februaryOnLine))));
        WindowTest::GrabToPng(&view, WindowTest::ShotPath(QStringLiteral("trend-over-bars-%1.png").arg(byDate)));
    }
}

// Marks write each value as the graph's format gives it ("10 153,30", where the chart library wrote
// "10 153,3", "250 000" and on lines "1,23457e+06"), inside the plot: the tallest bar's mark is not
// cut at the top, at a window's size or a dashboard tile's.
TEST(GraphBuilder, MarksWriteTheValuesInTheGraphsFormatInsideThePlot)
{
    struct TCase
    {
        const char *Name;
        TChartType Type;
        QSize Size;
        bool All; // every mark has room
    };
    const TCase cases[] = {
        {"bars", ctHistogram, {900, 520}, true},
        {"bars in a tile", ctHistogram, {420, 260}, false},
        {"horizontal bars", ctHorHistogram, {900, 520}, true},
        {"horizontal bars in a tile", ctHorHistogram, {420, 260}, false},
        {"lines", ctGraph, {900, 520}, true},
        {"lines in a tile", ctGraph, {420, 260}, false},
    };
    TTestGraphDescription d;
    d.Columns = {"Kind", "Month", "Total"};
    d.Types = {atString, atString, atFloat};
    d.Rows = {{"Доходы", "Январь 2026", 1234567.89}, {"Баланс", "Январь 2026", 987654.32},
              {"Доходы", "Февраль 2026", 10153.3},   {"Баланс", "Февраль 2026", -1890.0},
              {"Доходы", "Март 2026", 250000.0},     {"Баланс", "Март 2026", 45210.05}};
    d.KeyFields = {"Kind"};
    d.ValueFields = {"Total"};
    d.LabelFields = {"Month"};
    d.Formats = {"#,##0.00"};
    const QStringList marks{"1 234 567,89", "987 654,32", "10 153,30", "-1 890,00", "250 000,00", "45 210,05"};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        QChartView view;
        view.resize(c.Size);
        view.show();
        TGraphBuilder builder(view.chart());
        d.Types_ = {c.Type};
        builder.Build(d);
        builder.BeginUpdate();
        for (int i = 0; i < builder.GetGraphCount(); ++i)
            builder.GetGraph(i)->SetMarksVisible(true);
        builder.EndUpdate();
        WindowTest::PumpEvents(200);
        WindowTest::GrabToPng(&view, WindowTest::ShotPath(QStringLiteral("marks-%1.png").arg(c.Name)));
        const QList<TChartText> texts = SettledChartTexts(view.chart());
        const QRectF plot = view.chart()->plotArea().adjusted(-1, -1, 1, 1);
        QList<QRectF> shown;
        for (const QString &mark : marks) {
            const TChartText text = FindChartText(texts, mark);
            if (text.Text.isEmpty()) {
                EXPECT_FALSE(c.All) << mark.toStdString() << " is not shown";
                continue;
            }
            EXPECT_TRUE(plot.contains(text.Rect)) << mark.toStdString() << " leaves the plot";
            for (const QRectF &other : shown)
                EXPECT_FALSE(other.intersects(text.Rect)) << mark.toStdString() << " covers another mark";
            shown << text.Rect;
        }
        // The tallest bar, the first value, always has its mark.
        EXPECT_FALSE(FindChartText(texts, marks.first()).Text.isEmpty());
        // Nor do the axes' labels run into one another on an axis widened for the marks
        // ("1 000 0001 500 000" under a tile's horizontal bars).
        for (qsizetype i = 0; i < texts.size(); ++i)
            for (qsizetype j = i + 1; j < texts.size(); ++j)
                EXPECT_FALSE(texts.at(i).Rect.intersects(texts.at(j).Rect))
                    << texts.at(i).Text.toStdString() << " covers " << texts.at(j).Text.toStdString();
    }
}

// A month of daily values close to one another: a line's marks that would run into each other
// are left out (or go below their point), and the rest stand apart.
TEST(GraphBuilder, LineMarksThatWouldCoverOneAnotherAreLeftOut)
{
    TTestGraphDescription d;
    d.Columns = {"Total", "Day"};
    d.Types = {atFloat, atDateTime};
    QStringList texts;
    for (int day = 0; day < 31; ++day) {
        const double value = 150000 + (day % 3) * 1250.5;
        d.Rows.append({value, 46023.0 + day});
        texts << FormatFloat(u"#,##0.00", value).replace(QChar(0xA0), QLatin1Char(' '));
    }
    d.ValueFields = {"Total"};
    d.XField = "Day";
    d.Formats = {"#,##0.00"};
    d.Types_ = {ctGraph};
    QChartView view;
    view.resize(700, 400);
    view.show();
    TGraphBuilder builder(view.chart());
    builder.Build(d);
    builder.GetGraph(0)->SetMarksVisible(true);
    WindowTest::PumpEvents();
    WindowTest::GrabToPng(&view, WindowTest::ShotPath(QStringLiteral("marks-crowded-line.png")));
    const QRectF plot = view.chart()->plotArea().adjusted(-1, -1, 1, 1);
    QList<QRectF> shown;
    for (const TChartText &t : ChartTexts(view.chart())) {
        if (!texts.contains(t.Text))
            continue;
        EXPECT_TRUE(plot.contains(t.Rect)) << t.Text.toStdString();
        for (const QRectF &other : shown)
            EXPECT_FALSE(other.intersects(t.Rect)) << t.Text.toStdString();
        shown << t.Rect;
    }
    EXPECT_GE(shown.size(), 6);
}

// The room marks take beyond their values, worked out by hand: a value at V needs its mark's
// pixels beyond V's place on an axis of Length pixels over the widened range.
TEST(GraphBuilder, TheValueAxisWidensForTheMarks)
{
    struct TCase
    {
        const char *Name;
        double Min, Max, Length;
        QList<TMarkExtent> Extents;
        double Low, High;
    };
    const TCase cases[] = {
        // 100 at 9/10 of 111.11: 180 of 200 pixels, then 20 for the mark.
        {"one mark above", 0, 100, 200, {{100, 20, true}}, 0, 100 / 0.9},
        // A mark lower down has room already.
        {"a lower mark", 0, 100, 200, {{50, 60, true}, {100, 10, true}}, 0, 100 / 0.95},
        // Both ends: a span of 150 / (0.9 + 0.9 - 1) = 187.5, the top at 100 + 0.1 x 187.5.
        {"above and below", -50, 100, 300, {{100, 30, true}, {-50, 30, false}}, -68.75, 118.75},
        // The values keep half the axis: 40 of 90 pixels is room enough, 50 is not.
        {"near half", 0, 100, 90, {{100, 40, true}}, 0, 180},
        {"too long", 0, 100, 90, {{100, 50, true}}, 0, 100},
        // Half the axis in all: below, only what the marks above leave.
        {"above first", -50, 100, 300, {{100, 120, true}, {-50, 60, false}}, -50, 200},
        {"no marks", 0, 100, 200, {}, 0, 100},
    };
    for (const TCase &c : cases) {
        const QPair<double, double> range = RangeWithRoomForMarks(c.Min, c.Max, c.Length, c.Extents);
        EXPECT_NEAR(range.first, c.Low, 1e-6) << c.Name;
        EXPECT_NEAR(range.second, c.High, 1e-6) << c.Name;
    }
}

namespace {

// Sixty articles of a family's month (names of 15-40 characters): three incomes of 7 000 000,00,
// 1 500 000,00 and 187 450,00, and an expense of 150,00 to some 250 000,00 on each of the rest.
void UKGraphBuilderManyArticles(TTestGraphDescription &d)
{
    static const char *const kinds[] = {"Молочные продукты и сыры", "Овощи и фрукты с рынка", "Бытовая химия и уборка",
                                        "Детская одежда и обувь",   "Лекарства и витамины",   "Книги и канцелярия"};
    static const char *const occasions[] = {"", " (ежемесячно)", " для дачи", " к праздникам", " в командировке",
                                            " по акции", " для бабушки", " на день рождения", " в отпуске",
                                            " для школы"};
    d.Columns = {"Name", "Income", "Expense"};
    d.Types = {atString, atFloat, atFloat};
    const double incomes[] = {7000000, 1500000, 187450};
    for (int i = 0; i < 60; ++i) {
        const QString name = QString::fromUtf8(kinds[i % 6]) + QString::fromUtf8(occasions[i / 6]);
        const double income = i < 3 ? incomes[i] : 0;
        const double expense = i < 3 ? 0 : i == 3 ? 150 : 150 + (i * 7919 % 9973) * 25.3;
        d.Rows.append({name, income, expense});
    }
    d.ValueFields = {"Income", "Expense"};
    d.LabelFields = {"Name"};
    d.Formats = {"#,##0.00", "#,##0.00"};
}

} // namespace

// Sixty bars side by side under an axis to 7 000 000: each value is drawn as a bar a person sees
// (150,00 among them), and the labels under or beside them do not run into one another, upright,
// across and stacked in one colour per bar.
TEST(GraphBuilder, ManyBarsAreEachDrawnAndTheirLabelsKeepApart)
{
    struct TCase
    {
        const char *Name;
        TChartType Type;
        bool ByPoint;
    };
    const TCase cases[] = {
        {"bars", ctHistogram, false},
        {"horizontal bars", ctHorHistogram, false},
        {"bars coloured by point", ctHistogram, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TTestGraphDescription d;
        UKGraphBuilderManyArticles(d);
        d.Types_ = {c.Type};
        if (c.ByPoint)
            d.ValueFields = {"Expense"};
        QChartView view;
        view.resize(c.Type == ctHorHistogram ? QSize(760, 900) : QSize(900, 480));
        view.show();
        TGraphBuilder builder(view.chart());
        builder.Build(d);
        if (c.ByPoint) {
            TGraph *g = builder.GetGraph(0);
            const TGraphColors palette({});
            for (int i = 0; i < g->PointCount(); ++i)
                g->SetAutoPointColor(i, palette.GetColor(i));
            g->SetColoredByPoint(true);
        }
        WindowTest::PumpEvents(100);
        WindowTest::GrabToPng(&view, WindowTest::ShotPath(QStringLiteral("many-bars-%1.png").arg(c.Name)));
        for (const QString &f : UndrawnBarFindings(view, c.Name))
            ADD_FAILURE() << f.toStdString();
        for (const QString &f : OverlappingChartTextFindings(view.chart(), c.Name))
            ADD_FAILURE() << f.toStdString();
        // In turn, not left out: a label at least for every third bar.
        int labelled = 0;
        for (const TChartText &t : ChartTexts(view.chart()))
            labelled += t.Text.contains(QRegularExpression(QStringLiteral("[А-Яа-я]"))) && !t.InLegend ? 1 : 0;
        EXPECT_GE(labelled, 60 / 3);
        // The fourth article's 150,00 is drawn taller than its share of 7 000 000, and still told as 150,00.
        const TGraph *expenses = builder.GetGraph(c.ByPoint ? 0 : 1);
        ASSERT_GT(expenses->BarValues().size(), 3);
        EXPECT_EQ(expenses->BarValues().at(3), 150.0);
        EXPECT_EQ(expenses->PointHint(3).section(QLatin1Char('\n'), 1, 1), QStringLiteral("150,00"));
    }
}

// A legend beside the plot draws each of its entries whole, on one line or broken at its spaces,
// however wide the chart: the room of an entry's text is what the legend lays out, not a guess.
TEST(GraphFrame, ALegendBesideThePlotDrawsEachEntryWholeAtAnyWidth)
{
    TTestGraphDescription d;
    d.Columns = {"Kind", "Month", "Total"};
    d.Types = {atString, atString, atFloat};
    const QStringList kinds{"Супермаркет «Пятерочка» на Ленинском проспекте", "Заработная плата основная",
                            "Проценты по накопительному вкладу в Северном банке", "Аптека «Здоровье и красота»",
                            "Коммунальные платежи"};
    for (int m = 0; m < 3; ++m)
        for (int k = 0; k < kinds.size(); ++k)
            d.Rows.append({kinds.at(k), QString("Месяц %1").arg(m + 1), 98765.43 * (k + 1) + 125000.5 * m});
    d.KeyFields = {"Kind"};
    d.ValueFields = {"Total"};
    d.LabelFields = {"Month"};
    d.Formats = {"#,##0.00"};
    d.OnInfo = [](const TVariantDynArray &keys, const QString &, QString &title, quint32 &, TChartTypes &) {
        title = keys.first().AsString();
    };
    TfrGraph frame;
    frame.resize(900, 520);
    frame.show();
    frame.Build(std::make_shared<TTestGraphDescription>(d));
    frame.Builder()->SetLegendVisible(true);
    for (int width = 420; width <= 1300; width += 40) {
        frame.resize(width, 520);
        // Laid out in turns (the plot, then the legend fitted to it), each in an event of its
        // own: judged once they are through, however long a busy machine takes.
        QStringList findings;
        WindowTest::WaitUntil([&] {
            findings = CutLegendEntryFindings(frame.chChart->chart(), QString::number(width));
            return findings.isEmpty();
        }, 10000);
        for (const QString &f : std::as_const(findings))
            ADD_FAILURE() << f.toStdString();
    }
}

// A year of incomes, expenses and balances to fourteen digits, marks on, as the dynamics of incomes
// and expenses draws them: every bar's mark is drawn, or the chart tells how many it left out; a
// mark within its bar stays within the bar's width; at a restored window's size and a maximised one's.
TEST(GraphFrame, EveryBarsMarkIsDrawnOrToldLeftOut)
{
    TTestGraphDescription d;
    d.Columns = {"Kind", "Month", "Total"};
    d.Types = {atString, atString, atFloat};
    for (int m = 0; m < 12; ++m) {
        const QString month = QDate(2026, m + 1, 1).toString(QStringLiteral("MM.yyyy"));
        const double income = 12345678901234.56 - m * 987654321.5, expense = 1234567.89 + m * 7654321.0;
        d.Rows.append({QStringLiteral("Доходы"), month, income});
        d.Rows.append({QStringLiteral("Расходы"), month, expense});
        d.Rows.append({QStringLiteral("Баланс"), month, m % 4 == 3 ? -12810465053720.55 : income - expense});
    }
    d.KeyFields = {"Kind"};
    d.ValueFields = {"Total"};
    d.LabelFields = {"Month"};
    d.Formats = {"#,##0.00"};
    d.Types_ = {ctHistogram, ctHorHistogram};
    d.OnInfo = [](const TVariantDynArray &keys, const QString &, QString &title, quint32 &, TChartTypes &) {
        title = keys.first().AsString();
    };
    for (const TChartType type : {ctHistogram, ctHorHistogram})
        for (const QSize size : {QSize(560, 420), QSize(820, 560), QSize(1400, 800)}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(int(type)).arg(size.width()).toStdString());
            TfrGraph frame;
            frame.resize(size);
            frame.show();
            frame.Build(std::make_shared<TTestGraphDescription>(d));
            TGraphBuilder *builder = frame.Builder();
            builder->BeginUpdate();
            builder->SetChartType(type);
            for (int i = 0; i < builder->GetGraphCount(); ++i)
                builder->GetGraph(i)->SetMarksVisible(true);
            builder->EndUpdate();
            SettledChartTexts(frame.chChart->chart());
            WindowTest::GrabToPng(&frame, WindowTest::ShotPath(
                                              QStringLiteral("marks-14-digits-%1-%2.png").arg(int(type)).arg(size.width())));
            for (const QString &f : MissingMarkFindings(frame.chChart->chart(), builder->ActiveGraphs(), QStringLiteral("chart")))
                ADD_FAILURE() << f.toStdString();
            for (const QString &f : OverlappingChartTextFindings(frame.chChart->chart(), QStringLiteral("chart")))
                ADD_FAILURE() << f.toStdString();
        }
}

// Four organisations of 53-60 characters under their bars: each name is shown whole, broken at its
// spaces under its own bar, not shortened to "Супермаркет «Пятероч…" while the chart has room for it;
// at a restored window's size and a maximised one's.
TEST(GraphBuilder, FewBarsShowTheirLongLabelsWhole)
{
    const QStringList names{"Супермаркет «Пятерочка» на Ленинском проспекте, дом 112",
                            "Аптека «Здоровье и красота» у станции метро Академическая",
                            "Автозаправка «Лукойл» на Садовой улице у моста, круглосуточно",
                            "Северный народный банк, отделение на Профсоюзной улице"};
    auto d = TTestGraphDescription::Simple({7000000, 1234567.89, 150, 12345678.9});
    for (int i = 0; i < names.size(); ++i)
        d->Rows[i][0] = TVariant(names.at(i));
    d->Types_ = {ctHistogram};
    for (const QSize size : {QSize(560, 420), QSize(820, 560)}) {
        SCOPED_TRACE(size.width());
        QChartView view;
        view.resize(size);
        view.show();
        TGraphBuilder builder(view.chart());
        builder.Build(*d);
        const QList<TChartText> texts = SettledChartTexts(view.chart());
        WindowTest::GrabToPng(&view, WindowTest::ShotPath(QStringLiteral("few-long-labels-%1.png").arg(size.width())));
        for (const QString &name : names)
            EXPECT_FALSE(FindChartText(texts, name).Text.isEmpty()) << name.toStdString() << " is not shown whole";
        const QRectF edges(QPointF(0, 0), view.chart()->size());
        for (const TChartText &t : texts)
            EXPECT_TRUE(edges.contains(t.Rect)) << t.Text.toStdString() << " runs over the chart's edge";
        for (const QString &f : OverlappingChartTextFindings(view.chart(), QStringLiteral("chart")))
            ADD_FAILURE() << f.toStdString();
    }
}
