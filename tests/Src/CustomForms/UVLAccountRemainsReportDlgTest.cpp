/*
 * Checks the account remains report in three outputs: printed pages, an exported workbook and a
 * chart window with a trend panel. The page and export tests share a filter that SetUp fills with
 * weekly periods for March 2026, and each builds its output straight from it. The chart test goes
 * through the dialog instead: it saves its own incomes, sets the dialog's filter and only then
 * runs the graph. The growth text is also checked alone, on graphs built point by point.
 */
#include "../Classes/IncomeExpenseReportsTestEnv.h"
#include "MoneyReportDlgTestEnv.h"
#include "UKExcelData.h"
#include "UKGraphBuilder.h"
#include "UVLAccountRemainsGraph.h"
#include "UVLAccountRemainsReportData.h"
#include "UVLAccountRemainsReportDlg.h"
#include "UVLHidingFrame.h"
#include "XlsxTestReader.h"

#include <QLabel>

namespace {

class AccountRemainsReportPages : public IncomeExpenseReports
{
protected:
    void SetUp() override
    {
        IncomeExpenseReports::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the lines below would run on a half-built environment.
        if (HasFatalFailure())
            return;
        SaveRate(Usd, Rub, 80, Day(2026, 1, 1));
        Filter.SetAttrValue("MoneyType", Rub);
        Filter.SetAttrValue("GroupType", qint32(argtWeeks));
        Filter.DateRange->SetAttrValue("DateRangeType", qint32(drtCustom));
        Filter.DateRange->SetAttrValue("BeginDate", Day(2026, 3, 1));
        Filter.DateRange->SetAttrValue("EndDate", Day(2026, 3, 31));
    }
    TAccountRemainsFilter Filter;
};

TEST_F(AccountRemainsReportPages, TemplatePrintsTheWeeks)
{
    ExpectPages("AccountRemains", *TFreeRepBasedReport::Make<TAccountRemainsReport>(
                                      &Filter, QStringList{"Счета: Все", Filter.DateRangeDisplayStr(), "Рубль"}));
}

TEST_F(AccountRemainsReportPages, TheExportHasTheValueCaptions)
{
    // Must be set before the export: this value type is what the two captions in B3 and C3 belong
    // to.
    Filter.SetAttrValue("ValueType", qint32(arvtPeriodStartEnd));
    QTemporaryDir dir;
    TExcelData excel;
    TAccountRemainsReportTableExporter(&Filter).ExportTable(excel);
    const QString path = dir.filePath("remains.xlsx");
    excel.SaveToFile(path);
    const XlsxTest::TWorkbook book(path);
    EXPECT_EQ(book.Cell("A1").Value, "Динамика остатков на счетах");
    EXPECT_EQ(book.Cell("B3").Value, "Начало периода");
    EXPECT_EQ(book.Cell("C3").Value, "Конец периода");
    // 1 March 2026 is a Sunday, so the first weekly row starts on Monday 23 February: the week
    // holding BeginDate is listed whole, not cut to the filter's range.
    EXPECT_EQ(book.Cell("A4").Value, "23.02.26-01.03.26");
    EXPECT_DOUBLE_EQ(book.Cell("C4").Value.toDouble(), 1000);
}

// Given the point count n, the expected text is (last - first) / (n - 1); given 0, it is last -
// first. So 100, 200, 300 gives 200 / 2 = 100,00 and 200,00. A single point has no period to
// divide by, hence an empty text but a total of 0,00.
TEST(AccountRemainsGrowth, NPointsSpanNMinusOnePeriods)
{
    struct TCase
    {
        QList<double> Points;
        QString PerPeriod, Total;
    };
    const TCase cases[] = {
        {{100, 200, 300}, "100,00", "200,00"},
        {{100}, "", "0,00"},
        {{}, "", ""},
    };
    for (const TCase &c : cases) {
        TGraph graph(nullptr, QString(), false, ctGraph, {ctGraph}, "g", "g");
        for (double v : c.Points)
            graph.AddPoint(v, QString(), 0);
        EXPECT_EQ(AccountRemainsGrowthText(graph, int(c.Points.size()), "0.00"), c.PerPeriod) << c.Points.size();
        EXPECT_EQ(AccountRemainsGrowthText(graph, 0, "0.00"), c.Total) << c.Points.size();
    }
}

class AccountRemainsDlg : public MoneyReportDlgTest
{
};

// The trend panel beside the chart shows every caption and sum whole.
TEST_F(AccountRemainsDlg, TheChartWindowShowsTheTrendPanel)
{
    SaveLines<TIncome>(A, Day(2026, 1, 10), {{Salary, 1250000.5}});
    SaveLines<TIncome>(A, Day(2026, 2, 10), {{Salary, 1250000.5}});
    SaveLines<TIncome>(A, Day(2026, 3, 10), {{Salary, 1250000.5}});
    RegisterProgramForms({"AccountRemainsGraph"});
    auto *dlg = OpenDlg<TfrmAccountRemainsReportDlg>("AccountRemainsReportDlg");
    ASSERT_NE(dlg, nullptr);
    dlg->GetFilter()->SetAttrValue("MoneyType", Rub);
    dlg->GetFilter()->SetAttrValue("GroupType", qint32(argtMonths));
    dlg->GetFilter()->SetAttrValue("ValueType", qint32(arvtPeriodStartEnd));
    dlg->Filter()->DateRange->SetAttrValue("DateRangeType", qint32(drtCustom));
    dlg->Filter()->DateRange->SetAttrValue("BeginDate", Day(2026, 1, 1));
    dlg->Filter()->DateRange->SetAttrValue("EndDate", Day(2026, 3, 31));
    dlg->RunGraph();
    WindowTest::PumpEvents();
    ShotGraph(dlg, "AccountRemainsGraph", "TfrmAccountRemainsGraph.png", [](TfrmGraph *graph) {
        auto *remains = dynamic_cast<TfrmAccountRemainsGraph *>(graph);
        // Leaves only this lambda on failure, which is enough to keep the null pointer from being
        // used below.
        ASSERT_NE(remains, nullptr);
        EXPECT_EQ(graph->Builder()->GetGraphCount(), 4);
        TfrAccountRemainsTrend *trend = remains->frTrend;
        EXPECT_EQ(trend->lblMax->text(), "На конец периода:");
        EXPECT_TRUE(trend->lblAdjustmentCaption->text().startsWith("Прирост (")) << trend->lblAdjustmentCaption->text().toStdString();
        EXPECT_TRUE(trend->lblAdjustmentCaption->text().endsWith("/месяц)"));
        // Ends of 1 250 000,50, 2 500 001 and 3 750 001,50 over three months: 1 250 000,50 a month,
        // 2 500 001 in all.
        EXPECT_EQ(trend->lblMaxValue->text().remove(QChar(0xA0)).remove(' '), "1250000,50");
        // Last end minus first: 3 750 001,50 - 1 250 000,50 = 2 500 001. Three month ends have two
        // steps between them, so the monthly figure above is half of this.
        EXPECT_EQ(trend->lblMaxTotalValue->text().remove(QChar(0xA0)).remove(' '), "2500001,00");
        // The search is recursive, so labels inside nested widgets are measured too.
        for (QLabel *label : trend->findChildren<QLabel *>())
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString() << " is cut";
    });
}

} // namespace
