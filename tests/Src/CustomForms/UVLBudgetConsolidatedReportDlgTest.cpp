/*
 * Checks the dialog that builds the consolidated budget report, from the date range it proposes to
 * the workbook it hands over. The range rule is tried alone, as a function of a budget and a given
 * date; the dialog tests feed it flattened budget lines, change its settings and confirm with
 * PerformOK. An opener swapped into TExcelData records the file name instead of opening the file,
 * and the former opener is put back before the results are examined. Confirmed options outlive the
 * dialog, so the last test opens it three times in a fixed order.
 */
#include "../Classes/BudgetTestEnv.h"
#include "QtPrinters.h"
#include "RaisedMessage.h"
#include "UDBEditors.h"
#include "UKExcelData.h"
#include "UKSysUtils.h"
#include "UVLBudgetConsolidatedReportDlg.h"
#include "WindowTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The offset is -1 while the last finished period still belongs to the previous range, and 0 once
// the current range holds one: a monthly budget looks at last year on January 20 and at this year
// from February 1. The yearly and custom rows all expect -1. A custom length picks the range by
// its size: 3 days give a week, 4 and 14 a month, 15 a year.
TEST(BudgetConsolidatedDefaults, TheRangeFollowsThePeriodTypeAndToday)
{
    struct TCase
    {
        TBudgetPeriodType Type;
        int Days;
        TDateTime Today;
        TDateRangeType Range;
        int Offset;
    };
    // 2026-03-02 is a Monday; 2026-04-06 a Monday whose week seven days ago began in March.
    const TCase cases[] = {
        {bptDay, 0, EncodeDate(2026, 3, 2), drtWeek, -1},     {bptDay, 0, EncodeDate(2026, 3, 3), drtWeek, 0},
        {bptWeek, 0, EncodeDate(2026, 4, 6), drtMonth, -1},   {bptWeek, 0, EncodeDate(2026, 4, 13), drtMonth, 0},
        {bptMonth, 0, EncodeDate(2026, 1, 20), drtYear, -1},  {bptMonth, 0, EncodeDate(2026, 2, 1), drtYear, 0},
        {bptQuarter, 0, EncodeDate(2026, 3, 31), drtYear, -1}, {bptQuarter, 0, EncodeDate(2026, 4, 1), drtYear, 0},
        {bptYear, 0, EncodeDate(2026, 7, 1), drtYear, -1},    {bptCustom, 15, EncodeDate(2026, 7, 1), drtYear, -1},
        {bptCustom, 14, EncodeDate(2026, 7, 1), drtMonth, -1}, {bptCustom, 4, EncodeDate(2026, 7, 1), drtMonth, -1},
        {bptCustom, 3, EncodeDate(2026, 7, 1), drtWeek, -1},
    };
    for (const TCase &c : cases) {
        TBudget b;
        b.SetAttrValue("PeriodType", qint32(c.Type));
        b.SetAttrValue("PeriodicityDays", c.Days);
        TDateRange range;
        SetBudgetConsolidatedReportDefaults(range, b, c.Today);
        // The loop goes on after a mismatch, so the type and the date are printed to tell which
        // row failed.
        EXPECT_EQ(range.GetDateRangeType(), c.Range) << int(c.Type) << " " << DateToStr(c.Today).toStdString();
        EXPECT_EQ(range.Offset(), c.Offset) << int(c.Type) << " " << DateToStr(c.Today).toStdString();
    }
}

class BudgetConsolidatedDlg : public BudgetData
{
};

TEST_F(BudgetConsolidatedDlg, AnUnboundedPeriodIsRefusedAndABoundedOneShowsTheSheet)
{
    TTestBudgetLinePtr root = Root();
    root->Add("Еда", betNode)->Set(bctAmount, 100);
    TBudgetReportLines lines;
    root->Flatten(lines);
    TfrmBudgetConsolidatedReportDlg dlg(lines);
    EXPECT_EQ(dlg.windowTitle(), "Сводный отчет по бюджету");
    EXPECT_EQ(dlg.Settings()->DateRange->GetDateRangeType(), drtYear);
    EXPECT_TRUE(dlg.Settings()->ShowAverage);
    EXPECT_FALSE(dlg.Settings()->IncludeFuturePeriod);
    dlg.show();
    QTemporaryDir shots;
    EXPECT_TRUE(WindowTest::GrabToPng(&dlg, WindowTest::ShotPath("BudgetConsolidatedReportDlg.png", shots.path())));

    // drtAll has neither a begin nor an end, so OK must raise a message instead of building the
    // report.
    dlg.Settings()->DateRange->SetDateRangeType(drtAll);
    EXPECT_EQ(RaisedMessage([&] { dlg.PerformOK(); }), "Необходимо указать ограниченный период");

    QStringList opened;
    const TExcelData::TOpener old = TExcelData::SetOpener([&opened](const QString &file) {
        opened << file;
        return true;
    });
    {
        // The change object lives for these three assignments alone and is gone before PerformOK
        // reads the range.
        TDateRangeChange change(*dlg.Settings()->DateRange);
        dlg.Settings()->DateRange->SetDateRangeType(drtCustom);
        dlg.Settings()->DateRange->SetAttrValue("BeginDate", Day(2026, 1, 1));
        dlg.Settings()->DateRange->SetAttrValue("EndDate", Day(2026, 2, 28));
    }
    dlg.Settings()->SetAttrValue("ShowProgress", false);
    dlg.PerformOK();
    TExcelData::SetOpener(old);
    // This has to stop the test, as first() below needs a list that is not empty.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().endsWith(".xlsx"));
    QFile::remove(opened.first());
}

// What the user chose comes back the next time; the range follows the budget again.
TEST_F(BudgetConsolidatedDlg, TheOptionsComeBackTheRangeFollowsTheBudget)
{
    TTestBudgetLinePtr root = Root();
    TBudgetReportLines lines;
    root->Flatten(lines);
    QStringList opened;
    const TExcelData::TOpener old = TExcelData::SetOpener([&opened](const QString &file) {
        opened << file;
        return true;
    });
    // The user's choices: unfinished periods in, no averages, no difference, January and February.
    const auto choose = [](TfrmBudgetConsolidatedReportDlg &dlg) {
        dlg.show();
        // A click toggles, so the choices rely on the starting state: future periods off, averages
        // and difference on.
        dlg.cbIncludeFuturePeriod->click();
        dlg.cbShowAverage->click();
        dlg.cbShowDiff->click();
        TDateRangeChange change(*dlg.Settings()->DateRange);
        dlg.Settings()->DateRange->SetDateRangeType(drtCustom);
        dlg.Settings()->DateRange->SetAttrValue("BeginDate", Day(2026, 1, 1));
        dlg.Settings()->DateRange->SetAttrValue("EndDate", Day(2026, 2, 28));
    };
    {
        TfrmBudgetConsolidatedReportDlg dlg(lines);
        choose(dlg);
    }
    {
        TfrmBudgetConsolidatedReportDlg dlg(lines);
        EXPECT_FALSE(dlg.Settings()->IncludeFuturePeriod); // nothing kept without OK
        // The same clicks give the same choices only because the first dialog left nothing behind;
        // kept options would be switched back here.
        choose(dlg);
        dlg.PerformOK();
    }
    TExcelData::SetOpener(old);
    for (const QString &file : std::as_const(opened))
        QFile::remove(file);
    TfrmBudgetConsolidatedReportDlg again(lines);
    EXPECT_TRUE(again.Settings()->IncludeFuturePeriod);
    EXPECT_FALSE(again.Settings()->ShowAverage);
    EXPECT_FALSE(again.Settings()->ShowDiff);
    // Not among the clicked boxes, so it keeps its starting value.
    EXPECT_TRUE(again.Settings()->ShowPlan);
    EXPECT_TRUE(again.cbIncludeFuturePeriod->isChecked());
    // The custom range was confirmed along with the options, yet a new dialog works its range out
    // from the budget.
    EXPECT_EQ(again.Settings()->DateRange->GetDateRangeType(), drtYear);
}

} // namespace
