/*
 * Checks the figures and captions that the income and expense report, its chart and its exporter
 * draw from one data object. The first test saves a few dated lines, builds the report from a
 * one-band template and asks it for values by name; the second creates the chart and the exporter
 * straight from the data. The data object's filter is shared: the report reads it again at each
 * lookup, so a test can change the filter after the report is made, while the chart needs its
 * money type set before construction.
 */
#include "IncomeExpenseTestEnv.h"
#include "TextReportTemplate.h"
#include "UKRegistryItemDM.h"
#include "UKStorageException.h"
#include "UVLIncomeExpenseReport.h"
#include "UVLDocumentRegistry.h"
#include "UVLRefBookRegistry.h"

#include <gtest/gtest.h>

namespace {

// Opens the report's by-name lookups to the tests; the inherited constructors let Make build it
// like the plain report.
class TUVLIncomeExpenseProbeReport : public TIncomeExpenseReport
{
public:
    using TIncomeExpenseReport::TIncomeExpenseReport;
    // A name the report does not know leaves the variant empty, which the Filter.Nothing check
    // relies on.
    TVariant Value(const QString &name)
    {
        TVariant v;
        GetValue(name, v);
        return v;
    }
    TVariant Function(const QString &name, const TVariant &arg)
    {
        TVariant v;
        DoUserFunction(name, arg, TVariant(), TVariant(), v);
        return v;
    }
};

IReportTemplatePtr UVLIncomeExpenseProbeTemplate()
{
    return std::make_shared<TTextReportTemplate>(
        QStringLiteral("<Report><Band type=\"MasterData\" height=\"6\"><Text width=\"100\" height=\"6\" "
                       "floatFormat=\"0.00\">[Total]</Text></Band></Report>"),
        QStringLiteral("IncomeExpenseProbe"));
}

TEST_F(IncomeExpenseData, ReportTotalsPerMoneyTypeAndFilterTexts)
{
    // Account A takes in 1000 and spends 250.5 in roubles, U takes in 10 dollars, so both money
    // types have a total but only one has an expense.
    SaveLines<TIncome>(A, Day(2026, 3, 1), {{Salary, 1000}});
    SaveLines<TExpense>(A, Day(2026, 3, 2), {{Beef, 250.5}});
    SaveLines<TIncome>(U, Day(2026, 3, 3), {{Salary, 10}});
    TTestIncomeExpenseData data;
    auto report = TFreeRepBasedReport::Make<TUVLIncomeExpenseProbeReport>(UVLIncomeExpenseProbeTemplate(), &data);
    ASSERT_EQ(report->GetPageCount(), 1);
    EXPECT_EQ(report->Pages()[0].Texts().size(), 3);

    // One line per money type, in the order of the money types.
    const QStringList income = report->Value("TotalIncome").AsString().split("\r\n");
    // The lower-case spelling is deliberate: names are found whatever their case, as with
    // filter.Accounts below.
    const QStringList balance = report->Value("totalbalance").AsString().split("\r\n");
    const QStringList moneyTypes = report->Value("TotalMoneyTypes").AsString().split("\r\n");
    // Stops the test here, since the checks below index into the list.
    ASSERT_EQ(income.size(), 2);
    // Only the two ends are compared, which leaves the thousands separator open.
    EXPECT_TRUE(income.at(0).startsWith("1") && income.at(0).endsWith("000,00")) << qPrintable(income.at(0));
    EXPECT_EQ(income.at(1), "10,00");
    // 1000 - 250.5 = 749.50 for roubles.
    EXPECT_EQ(balance.at(0), "749,50");
    EXPECT_EQ(report->Value("TotalExpense").AsString().split("\r\n").at(1), "0,00");
    const auto sign = [this](TId m) { return Cell("SELECT Sign FROM MoneyType WHERE Id = ?", {m}).AsString(); };
    EXPECT_EQ(moneyTypes, QStringList({sign(Rub), sign(Usd)}));

    const QString accounts = DataModule<TdmAccountRegistry>()->riRepository->RepositoryCaption;
    EXPECT_EQ(report->Value("Filter.Comms").AsString(), "Доп. статьи: Нет");
    EXPECT_EQ(report->Value("filter.Accounts").AsString(), accounts + ": Все");
    EXPECT_EQ(report->Value("Filter.CommGroups").AsString(), "Все, Неклассифицированные");
    EXPECT_EQ(report->Value("Filter.MoneyType").AsString(), "Исходная валюта");
    EXPECT_TRUE(report->Value("Filter.Nothing").IsEmpty());
    EXPECT_TRUE(report->Value("Filter.Period.More").IsEmpty());

    // The same report is asked again without being rebuilt; the new texts must come from the
    // changed filter.
    data.Filter()->SetAttrValue("Accounts", IdsToText({A, U}));
    data.Filter()->SetAttrValue("Comms", IdToStr(Misc));
    data.Filter()->SetAttrValue("CommGroups", IdsToText({Meat, Job}));
    // Drops the unclassified entry that closed the group list under the default filter.
    data.Filter()->SetAttrValue("ShowUnclassifiedComms", false);
    data.Filter()->SetAttrValue("MoneyType", Usd);
    EXPECT_EQ(report->Value("Filter.Accounts").AsString(), accounts + ": Кошелек, Валютный");
    EXPECT_EQ(report->Value("Filter.Comms").AsString(), "Доп. статьи: Разное (проба)");
    EXPECT_EQ(report->Value("Filter.CommGroups").AsString(), "Мясо (проба), Работа (проба)");
    EXPECT_EQ(report->Value("Filter.MoneyType").AsString(), "Доллар");

    const QString incomeCaption = DataModule<TdmIncomeRegistry>()->riRepository->RepositoryCaption;
    const QString expenseCaption = DataModule<TdmExpenseRegistry>()->riRepository->RepositoryCaption;
    EXPECT_FALSE(incomeCaption.isEmpty());
    EXPECT_EQ(report->Function("GetIsIncomeDisplay", 1).AsString(), "'" + incomeCaption + "'");
    EXPECT_EQ(report->Function("GetIsIncomeDisplay", 0).AsString(), "'" + expenseCaption + "'");
}

TEST_F(IncomeExpenseData, GraphNeedsAMoneyTypeAndExporterDescribesItsColumns)
{
    TTestIncomeExpenseData data;
    try {
        TTestIncomeExpenseGraph graph(&data);
        // Reached only if the constructor did not throw; FAIL then leaves the test.
        FAIL() << "a chart without money type";
    } catch (const EFieldRequired &e) {
        EXPECT_EQ(e.FieldName, "MoneyType");
    }
    data.Filter()->SetAttrValue("MoneyType", Rub);
    QString period;
    // The period text comes from the filter itself, so the expected caption does not depend on its
    // default dates.
    data.Filter()->DateRange->GetDisplayText(QString(), period);
    const QString expected = QStringLiteral("Доходы и расходы (%1, Рубль)").arg(period);
    TTestIncomeExpenseGraph graph(&data);
    EXPECT_EQ(graph.GetCaption(), expected);
    QStringList formats;
    graph.GetValueFormats(formats);
    EXPECT_EQ(formats.size(), 2);

    TTestIncomeExpenseExporter exporter(&data);
    EXPECT_EQ(exporter.GetFieldAttr("Income")->Caption, "Доход");
    EXPECT_EQ(exporter.GetFieldAttr("Balance")->Caption, "Баланс");
    ASSERT_NE(exporter.GetFieldAttr("Account"), nullptr);
    EXPECT_EQ(exporter.GetFieldAttr("Account")->Caption, "Счет");
}

} // namespace
