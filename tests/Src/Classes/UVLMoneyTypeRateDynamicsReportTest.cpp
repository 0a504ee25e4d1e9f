/*
 * Prints and exports the rate dynamics report for March with two dollar rates against the rouble.
 * Both tests take their parameters from the fixture's Filter, which SetUp fills after saving the
 * rates.
 */
#include "IncomeExpenseReportsTestEnv.h"
#include "UKExcelData.h"
#include "UVLMoneyTypeRateDynamicsReport.h"
#include "UVLMoneyTypeRateDynamicsReportData.h"
#include "XlsxTestReader.h"

namespace {

class MoneyTypeRateDynamicsReportPages : public IncomeExpenseReports
{
protected:
    void SetUp() override
    {
        IncomeExpenseReports::SetUp();
        if (HasFatalFailure())
            return;
        SaveRate(Usd, Rub, 80, Day(2026, 3, 1));
        SaveRate(Usd, Rub, 82.5, Day(2026, 3, 10));
        Filter.SetAttrValue("SellMoneyType", Rub);
        Filter.SetAttrValue("BuyMoneyType", QString::number(Usd));
        Filter.DateRange->SetAttrValue("DateRangeType", qint32(drtCustom));
        Filter.DateRange->SetAttrValue("BeginDate", Day(2026, 3, 1));
        Filter.DateRange->SetAttrValue("EndDate", Day(2026, 3, 31));
    }
    TMoneyTypeRateDynamicsReportFilter Filter;
};

TEST_F(MoneyTypeRateDynamicsReportPages, TemplatePrintsTheRatesPerBoughtMoneyType)
{
    ExpectPages("MoneyTypeRateDynamics", *TFreeRepBasedReport::Make<TMoneyTypeRateDynamicsReport>(&Filter));
}

TEST_F(MoneyTypeRateDynamicsReportPages, TheExportShowsThePairFromTheSoldSide)
{
    QTemporaryDir dir;
    TExcelData excel;
    TMoneyTypeRateDynamicsReportTableExporter(&Filter).ExportTable(excel);
    const QString path = dir.filePath("rates.xlsx");
    excel.SaveToFile(path);
    const XlsxTest::TWorkbook book(path);
    EXPECT_EQ(book.Cell("A1").Value, "Динамика курсов валют");
    // The sold money type comes first, although the filter selects the rates by the bought one.
    EXPECT_EQ(book.Cell("A4").Value, "Рубль");
    EXPECT_EQ(book.Cell("B4").Value, "Доллар");
    // Data starts in row 4 and there are two rates, so rows 4 and 5 are taken and a value in A6
    // would mean a surplus row.
    EXPECT_FALSE(book.Has("A6"));
}

} // namespace
