/*
 * Covers two helpers of the income and expense reports: the conversions that replace a commodity
 * group by its ancestor at a chosen level, and the trend lines added to the dynamics charts.
 * Convert runs a report, plants a group id in its first row and lets both conversions read that
 * row. The chart tests save incomes, let the graph builder build from a description of the data,
 * and look at the resulting graphs.
 */
#include "IncomeExpenseTestEnv.h"
#include "UKClassifier.h"
#include "UKGraphBuilder.h"
#include "UKRegistryItemDM.h"
#include "UVLIncomeExpenseDynamicsReport.h"
#include "UVLIncomeExpenseDynamicsReportData.h"
#include "UVLRefBookRegistry.h"
#include "UVLReportUtil.h"

#include <QChart>
#include <gtest/gtest.h>

namespace {

class ReportUtil : public IncomeExpenseData
{
protected:
    // The conversions of a row whose group column holds the id.
    QPair<TVariant, TVariant> Convert(TId id, int level)
    {
        TTestIncomeExpenseData data;
        data.Prepare();
        data.Execute();
        // ASSERT cannot be used in a function that returns a value. The caller must have saved a
        // purchase first, since the next line takes row 0.
        EXPECT_GT(data.RowCount(), 0);
        TAttrList *row = data.GetRow(0);
        const int column = data.FieldIndex("Comm.Parent");
        // Id 0 is turned into NULL, the way a row with no group looks.
        row->SetValue(column, id == 0 ? TVariant::Null() : TVariant(id));
        TClassifier *classifier = data.Filter()->GetCommGroupClassifier();
        const IRepositoryLookupPtr lookup =
            DataModule<TdmCommGroupRegistry>()->riRepository->RepositoryLookup();
        TParentFieldConversion parent(classifier, "Comm.Parent", level);
        TParentNameFieldConversion name(classifier, lookup, "Comm.Parent", level);
        parent.Prepare(&data);
        name.Prepare(&data);
        QPair<TVariant, TVariant> result;
        // The value passed in is empty on purpose: the conversion has to take the id from the
        // row's group column.
        parent.Convert(TVariant(), *row, result.first);
        name.Convert(TVariant(), *row, result.second);
        return result;
    }
};

TEST_F(ReportUtil, ParentConversionsGiveTheAncestorAtTheLevel)
{
    SaveLines<TExpense>(A, Day(2026, 3, 1), {{Beef, 1}});
    const TId drinks = NewGroup("Напитки (проба)", Food);
    const TId deep = NewGroup("Чай (проба)", drinks);
    const TId gone = 987654; // a group deleted after the tree was read
    struct TCase
    {
        TId Id;
        int Level;
        TVariant Parent;
        QString Name;
    };
    // Level 1 is the top of the tree and 0 is treated as 1. A level deeper than the group gives
    // the group itself: Meat is on level 2, so 5 still gives Meat. For the path Food, drinks,
    // deep, level 2 gives drinks. An id missing from the tree is kept as it is, but has no name.
    const TCase cases[] = {
        {Meat, 0, Food, "Еда (проба)"},
        {Meat, 1, Food, "Еда (проба)"},
        {Meat, 2, Meat, "Мясо (проба)"},
        {Meat, 5, Meat, "Мясо (проба)"},
        {deep, 2, drinks, "Напитки (проба)"},
        {deep, 3, deep, "Чай (проба)"},
        {Food, 3, Food, "Еда (проба)"},
        {0, 1, TVariant::Null(), "Неклассифицированные"},
        {gone, 1, gone, QString()},
    };
    for (const TCase &c : cases) {
        const auto [parent, name] = Convert(c.Id, c.Level);
        EXPECT_EQ(parent.IsNull(), c.Parent.IsNull()) << c.Id << " " << c.Level;
        if (!c.Parent.IsNull()) {
            EXPECT_EQ(parent.AsInt64(), c.Parent.AsInt64()) << c.Id << " " << c.Level;
        }
        // A null name is told apart from an empty one, which the text comparison below cannot do.
        EXPECT_EQ(name.IsNull(), c.Name.isNull()) << c.Id << " " << c.Level;
        EXPECT_EQ(name.AsString(), c.Name) << c.Id << " " << c.Level;
    }
    EXPECT_EQ(TParentFieldConversion(nullptr, "Comm.Parent", 0).Level(), 1);
}

TEST_F(ReportUtil, DynamicsChartsGetTrendLinesOffByDefault)
{
    // Incomes of 1, 2 and 6 on three days: the least-squares line runs from 0.5 to 5.5.
    SaveLines<TIncome>(A, Day(2026, 3, 1), {{Salary, 1}});
    SaveLines<TIncome>(A, Day(2026, 3, 2), {{Salary, 2}});
    SaveLines<TIncome>(A, Day(2026, 3, 3), {{Salary, 6}});
    TIncomeExpenseDynamicsReportData data;
    data.Filter()->SetAttrValue("MoneyType", Rub);
    data.Filter()->SetAttrValue("IncludeCreditPrincipal", false);
    TIncomeExpenseDynamicsGraphDataDescription description(&data);
    QChart chart;
    TGraphBuilder builder(&chart);
    builder.Build(description);
    // Three series and a trend for each, in the same order, so the trend of graph i is graph i +
    // 3.
    ASSERT_EQ(builder.GetGraphCount(), 6);
    QStringList titles;
    for (int i = 0; i < builder.GetGraphCount(); ++i)
        titles << builder.GetGraph(i)->Title();
    EXPECT_EQ(titles, QStringList({"Доходы", "Расходы", "Баланс", "Тренд (Доходы)", "Тренд (Расходы)", "Тренд (Баланс)"}));
    const TGraph *income = builder.GetGraph(0);
    const TGraph *trend = builder.GetGraph(3);
    EXPECT_TRUE(income->ChartTypes().contains(ctPie));
    EXPECT_FALSE(builder.GetGraph(2)->ChartTypes().contains(ctPie)) << "no balance pie";
    EXPECT_EQ(trend->Key(), income->Key() + " (Trend)");
    EXPECT_FALSE(trend->EnabledByDefault());
    EXPECT_EQ(trend->Color(), 0u);
    EXPECT_EQ(trend->ChartTypes(), TChartTypes({ctHistogram, ctGraph}));
    ASSERT_EQ(trend->PointCount(), 2);
    // The mean is 3 and the slope (1 x 2 + 1 x 3) / 2 = 2.5 a day, so the ends are 3 - 2.5 = 0.5
    // and 3 + 2.5 = 5.5. Two points are enough to draw a straight line.
    EXPECT_NEAR(trend->Point(0).Value, 0.5, 1e-9);
    EXPECT_NEAR(trend->Point(1).Value, 5.5, 1e-9);
    builder.SetChartType(ctHistogram);
    EXPECT_EQ(trend->ChartType(), ctGraph) << "a line whatever the chart type";
    EXPECT_EQ(income->ChartType(), ctHistogram);
}

TEST_F(ReportUtil, TheTrendOfOnePointStaysEmpty)
{
    // With one day there is no spread of dates to take a slope from. The trend graph still exists,
    // so the count and the positions stay the same, but it has no points.
    SaveLines<TIncome>(A, Day(2026, 3, 1), {{Salary, 1}});
    TIncomeExpenseDynamicsReportData data;
    data.Filter()->SetAttrValue("MoneyType", Rub);
    data.Filter()->SetAttrValue("IncludeCreditPrincipal", false);
    TIncomeExpenseDynamicsGraphDataDescription description(&data);
    QChart chart;
    TGraphBuilder builder(&chart);
    builder.Build(description);
    ASSERT_EQ(builder.GetGraphCount(), 6);
    EXPECT_EQ(builder.GetGraph(0)->PointCount(), 1);
    EXPECT_EQ(builder.GetGraph(3)->PointCount(), 0);
}

} // namespace
