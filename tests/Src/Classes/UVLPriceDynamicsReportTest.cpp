/*
 * Runs the price dynamics report to its two outputs, printed pages and an Excel table, for
 * purchases of one commodity in March 2026. The fixture adds two purchases to those of its base
 * and fixes the period, commodity and currency; a test then chooses whether trade places get
 * blocks and hands the data to the report or the exporter.
 */
#include "IncomeExpenseReportsTestEnv.h"
#include "UKExcelData.h"
#include "UVLExpense.h"
#include "UVLPriceDynamicsReport.h"
#include "UVLPriceDynamicsReportData.h"
#include "XlsxTestReader.h"

namespace {

class PriceDynamicsReport : public IncomeExpenseReports
{
protected:
    void SetUp() override
    {
        IncomeExpenseReports::SetUp();
        if (HasFatalFailure())
            return;
        // Dated before the period, so the rate is already in force for the March purchases in
        // dollars.
        SaveRate(Usd, Rub, 80, Day(2026, 1, 1));
        // Loaves at the shop, at no trade place and in dollars.
        SaveLines<TExpense>(A, Day(2026, 3, 12), {{Loaf, 12}}, Shop);
        SaveLines<TExpense>(B, Day(2026, 3, 14), {{Loaf, 9}}, Bank);
    }
    void Setup(TPriceDynamicsReportData &data)
    {
        SetPeriod(data);
        data.Filter()->SetAttrValue("Comm", Loaf);
        data.Filter()->SetAttrValue("MoneyType", Rub);
    }
    static void SetPeriod(TPriceDynamicsReportData &data)
    {
        // A fixed range keeps the expected output the same on whatever day the test runs.
        data.Filter()->DateRange->SetAttrValue("DateRangeType", qint32(drtCustom));
        data.Filter()->DateRange->SetAttrValue("BeginDate", Day(2026, 3, 1));
        data.Filter()->DateRange->SetAttrValue("EndDate", Day(2026, 3, 31));
    }
};

TEST_F(PriceDynamicsReport, TemplatePrintsEveryPurchaseAndTheTradePlaceBlocks)
{
    TPriceDynamicsReportData data;
    Setup(data);
    data.ByTradePlace = true;
    // The report gets a pointer to the data, which therefore has to outlive it.
    ExpectPages("PriceDynamics", *TFreeRepBasedReport::Make<TPriceDynamicsReport>(&data));
}

TEST_F(PriceDynamicsReport, TheExportHoldsThePurchasesOnce)
{
    TPriceDynamicsReportData data;
    Setup(data);
    data.ByTradePlace = false;
    // The folder is removed with its contents when this object is destroyed, so the workbook has
    // to be read before the test ends.
    QTemporaryDir dir;
    TPriceDynamicsReportTableExporter exporter(&data);
    TExcelData excel;
    exporter.ExportTable(excel);
    const QString path = dir.filePath("price.xlsx");
    excel.SaveToFile(path);
    const XlsxTest::TWorkbook book(path);
    EXPECT_EQ(book.Cell("A1").Value, "Динамика цен (Батон (проба))");
    // The purchases of the 2nd, 5th (in dollars), 12th and 14th; no block after them.
    EXPECT_DOUBLE_EQ(book.Cell("B4").Value.toDouble(), 10);
    EXPECT_DOUBLE_EQ(book.Cell("B5").Value.toDouble(), 160);
    EXPECT_EQ(book.Cell("D6").Value, "Магазин (проба)");
    EXPECT_EQ(book.Cell("D7").Value, "Банк");
    // The four purchases fill rows 4 to 7, so anything in A8 would be a fifth row.
    EXPECT_FALSE(book.Has("A8"));
}

} // namespace
