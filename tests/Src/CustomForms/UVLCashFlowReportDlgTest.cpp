/*
 * Tests the cash flow report through three outlets: printed pages, an exported workbook and a
 * chart. The first two fill a TCashFlowReportData directly and narrow it to March 2026 before
 * rendering, on records and rates saved by the fixture. The chart test saves its own operations
 * and goes through the dialog, whose filter has to name a money type before a graph can be built.
 */
#include "../Classes/IncomeExpenseReportsTestEnv.h"
#include "MoneyReportDlgTestEnv.h"
#include "UKExcelData.h"
#include "UKStorageException.h"
#include "UVLCashFlowReportData.h"
#include "UVLCashFlowReportDlg.h"
#include "XlsxTestReader.h"

namespace {

class CashFlowReportPages : public IncomeExpenseReports
{
protected:
    void SetUp() override
    {
        IncomeExpenseReports::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the rates would be saved on a half-built environment.
        if (HasFatalFailure())
            return;
        SaveRate(Usd, Rub, 80, Day(2026, 1, 1));
        // This rate starts inside the period set by March(), so the reported month contains a
        // change from 80 to 90.
        SaveRate(Usd, Rub, 90, Day(2026, 3, 8));
    }
    static void March(TCashFlowReportData &data)
    {
        data.Filter()->DateRange->SetAttrValue("DateRangeType", qint32(drtCustom));
        data.Filter()->DateRange->SetAttrValue("BeginDate", Day(2026, 3, 1));
        data.Filter()->DateRange->SetAttrValue("EndDate", Day(2026, 3, 31));
    }
};

TEST_F(CashFlowReportPages, TemplatesPrintTheHousehold)
{
    struct TCase
    {
        const char *Golden;
        qint32 GroupType;
        bool Convert;
    };
    // Golden names both the template and the expected pages: "CashFlowReport" gives
    // Reports\CashFlowReport.frf. MoneyType stays unset in the first case.
    const TCase cases[] = {{"CashFlowReport", cfgtNone, false}, {"CashFlowGrouppedReport", cfgtWeek, true}};
    for (const TCase &c : cases) {
        // Fresh data for each case keeps one case's grouping and money type out of the next.
        TCashFlowReportData data;
        March(data);
        data.Filter()->SetAttrValue("GroupType", c.GroupType);
        if (c.Convert)
            data.Filter()->SetAttrValue("MoneyType", Rub);
        EXPECT_EQ(TCashFlowReport::TemplateFileName(&data), QStringLiteral("Reports\\%1.frf").arg(c.Golden));
        ExpectPages(c.Golden, *TFreeRepBasedReport::Make<TCashFlowReport>(&data));
    }
}

TEST_F(CashFlowReportPages, TheExportReadsBackWithTheRemainsOfEveryRow)
{
    TCashFlowReportData data;
    March(data);
    QTemporaryDir dir;
    TExcelData excel;
    TCashFlowReportTableExporter(&data).ExportTable(excel);
    const QString path = dir.filePath("flow.xlsx");
    excel.SaveToFile(path);
    const XlsxTest::TWorkbook book(path);
    EXPECT_EQ(book.Cell("A1").Value, "Денежный поток");
    EXPECT_EQ(book.Cell("F3").Value, "Остаток");
    EXPECT_EQ(book.Cell("G3").Value, "Валюта");
    // The income of the 1st on the wallet: the roubles grow, the dollars stay.
    EXPECT_EQ(book.Cell("C4").Value, "Кошелек");
    // One line per money type; the workbook keeps the carriage return as "_x000D_".
    QString remains = book.Cell("F4").Value;
    // No-break spaces become plain ones, so "1 000,00_x000D_", a line feed and "0,00" compare
    // equal to the literal below.
    remains.replace(QStringLiteral("_x000D_"), QStringLiteral("\r")).replace(QChar(0xA0), QLatin1Char(' '));
    EXPECT_EQ(remains, "1 000,00\r\n0,00");
}

class CashFlowDlg : public MoneyReportDlgTest
{
};

TEST_F(CashFlowDlg, TheChartNeedsAMoneyTypeAndShowsTheKinds)
{
    SaveLines<TIncome>(A, Day(2026, 3, 1), {{Salary, 1000}});
    SaveLines<TExpense>(U, Day(2026, 3, 5), {{Loaf, 2}});
    auto *dlg = OpenDlg<TfrmCashFlowReportDlg>("CashFlowReportDlg");
    ASSERT_NE(dlg, nullptr);
    // No money type has been set yet, so the request must throw rather than return a description.
    EXPECT_THROW(
        {
            IGraphDataDescriptionPtr description;
            dlg->GetGraphData(description);
        },
        EFieldRequired);
    dlg->GetFilter()->SetAttrValue("MoneyType", Rub);
    dlg->RunGraph();
    WindowTest::PumpEvents();
    EXPECT_TRUE(dlg->Data()->KindTotalsOnly);
    ShotGraph(dlg, "GraphForm", "TfrmGraph-CashFlow.png",
              [](TfrmGraph *graph) { EXPECT_EQ(graph->Builder()->GetGraphCount(), 1); });
}

} // namespace
