/*
 * Builds the consolidated budget report over saved expenses and planned purchases and checks its
 * figures, layout, styles, periods and errors. The fixture makes a small tree of budget lines and
 * flattens it into the list that each report takes, along with a date range and the day that
 * counts as current. BuildSheet then turns the chosen columns, with or without averages, into a
 * sheet, which the tests read directly or save as a workbook and read back. The lines point to the
 * budget, so they are released before it.
 */
#include "../../editors/EditorTestSupport.h"
#include "BudgetTestEnv.h"
#include "IncomeExpenseReportsTestEnv.h"
#include "QtPrinters.h"
#include "RaisedMessage.h"
#include "UKDefaultSettingsManager.h"
#include "UVLBudgetConsolidatedReport.h"
#include "UVLMoneyTypeDefaultSettings.h"
#include "XlsxTestReader.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The report household of March 2026, a February expense and a planned beef purchase in March.
class BudgetConsolidated : public IncomeExpenseReports
{
protected:
    void SetUp() override
    {
        IncomeExpenseReports::SetUp();
        // A fatal failure in the base SetUp does not stop this one, and the accounts used below
        // may then be missing.
        if (HasFatalFailure())
            return;
        SaveLines<TExpense>(A, Day(2026, 2, 10), {{Beef, 40}});
        TBudgetTestCalendarKind::Instance().Plans << TBudgetTestPlan{Day(2026, 3, 15), false, Beef, Rub, A, 10};
        Budget = NewTestBudget("Дом", Rub);
        Budget->SetAttrValue("Accounts", IdsToText({A, B}));
        Root = std::make_shared<TTestBudgetLine>("Все", betRoot, Budget.get(), false);
        TTestBudgetLinePtr food = Root->Add("Еда", betNode);
        food->Set(bctAmount, 150);
        food->AddComm("Говядина", Beef);
        food->AddComm("Батон", Loaf);
        Root->AddComm("Разное", Misc)->Excluded = true;
        // The flat order gives the sheet rows after two header rows: root 2, food 3, beef 4, loaf
        // 5, sundries 6, counted from 0.
        Root->Flatten(Lines);
    }
    void TearDown() override
    {
        // Root was built with a plain pointer to the budget, so the tree and the list go first,
        // then the budget, then the base environment.
        Root.reset();
        Lines.clear();
        Budget.reset();
        IncomeExpenseReports::TearDown();
    }
    static QString SheetText(const TExcelData &sheet)
    {
        QStringList rows;
        for (int r = 0; r < sheet.GetRowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < sheet.GetColCount(); ++c) {
                const TVariant v = sheet.GetValue(r, c);
                // Numbers get four fixed decimals, so the text compared with the stored sheet does
                // not depend on the last digits of a double.
                cells << (v.Type() == TVarType::Double ? QString::number(v.AsDouble(), 'f', 4) : v.AsString());
            }
            rows << cells.join(QLatin1Char('|'));
        }
        return rows.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }

    TBudgetTestCalendarKindInUse PlansKind;
    std::unique_ptr<TBudget> Budget;
    TTestBudgetLinePtr Root;
    TBudgetReportLines Lines;
};

TEST_F(BudgetConsolidated, TheSheetOfTwoFinishedMonthsWithAverages)
{
    // On 10 April both months are over, so neither is dropped although the flag for unfinished
    // periods is false.
    TBudgetConsolidatedReport report(Lines, false, Day(2026, 2, 1), Day(2026, 3, 31), Day(2026, 4, 10));
    ASSERT_EQ(report.PeriodCount(), 2);
    std::unique_ptr<TExcelData> sheet = report.BuildSheet({bckPlan, bckFact, bckDiff, bckProgress}, true);
    // One name column plus four columns for each of February, March and the averages: 1 + 3 x 4 =
    // 13. Two header rows and five lines make 7.
    ASSERT_EQ(sheet->GetColCount(), 13);
    ASSERT_EQ(sheet->GetRowCount(), 7);
    ExpectGolden(QStringLiteral("BudgetConsolidated"), SheetText(*sheet));
    // Figures worked out by hand: plan = the constraint plus the calendar, fact without the excluded line.
    struct TCase
    {
        int Row, Col;
        double Value;
    };
    // Root in March: plan 150 + 10 = 160, fact 100 + 30 = 130, progress 130 / 160 = 0.8125.
    // Averages divide by both months: (150 + 160) / 2 = 155. Average progress is the average fact
    // over the average plan, for beef 70 / 5 = 14, not a mean of the monthly values. A zero plan
    // gives progress 0, as for the loaf. The excluded sundries show their own 30 but stay out of
    // the root.
    const TCase cases[] = {
        {2, 1, 150},  {2, 2, 40},   {2, 3, 110},   {2, 5, 160},  {2, 6, 130},  {2, 7, 30},   {2, 8, 0.8125},
        {2, 9, 155},  {2, 10, 85},  {2, 11, 70},   {4, 2, 40},   {4, 3, -40},  {4, 5, 10},   {4, 8, 10},
        {4, 9, 5},    {4, 12, 14},  {5, 6, 30},    {5, 7, -30},  {6, 6, 30},   {6, 11, -15}, {5, 8, 0},
    };
    for (const TCase &c : cases)
        EXPECT_NEAR(sheet->GetValue(c.Row, c.Col).AsDouble(), c.Value, 1e-9) << c.Row << "," << c.Col;

    QTemporaryDir dir;
    const QString file = dir.filePath("consolidated.xlsx");
    sheet->SaveToFile(file);
    // Cell names count rows from 1, so row 4 of the sheet is row 5 here, and columns B to E are
    // February, F to I March, J to M the averages.
    const XlsxTest::TWorkbook book(file);
    EXPECT_EQ(book.Cell("A1").Value, "Название");
    EXPECT_TRUE(book.StyleOf("A1").Bold);
    EXPECT_EQ(book.StyleOf("A1").Vertical, "center");
    // The name caption covers both header rows, while a group caption spans the four columns of
    // its group.
    EXPECT_TRUE(book.Merges.contains("A1:A2"));
    EXPECT_TRUE(book.Merges.contains("B1:E1"));
    EXPECT_TRUE(book.Merges.contains("J1:M1"));
    EXPECT_EQ(book.Cell("B1").Value, "Февраль 26");
    EXPECT_EQ(book.Cell("J1").Value, "Средние");
    EXPECT_EQ(QStringList({book.Cell("B2").Value, book.Cell("C2").Value, book.Cell("D2").Value, book.Cell("E2").Value}),
              QStringList({"План", "Факт", "Разница", "Выполнение"}));
    EXPECT_EQ(book.Cell("A5").Value, "    Говядина");
    // Only the root row is bold; the node below it is not, even though it has children.
    EXPECT_TRUE(book.StyleOf("A3").Bold);
    EXPECT_TRUE(book.StyleOf("B3").Bold);
    EXPECT_FALSE(book.StyleOf("B4").Bold);
    EXPECT_EQ(book.StyleOf("A7").FontColor, "FF808080"); // excluded: grey
    EXPECT_EQ(book.StyleOf("B7").FontColor, "FF808080");
    // H7 is the March difference of the excluded line, 0 - 30, so red takes precedence over the
    // grey of its row.
    EXPECT_EQ(book.StyleOf("H7").FontColor, "FFFF0000"); // negative: red
    EXPECT_EQ(book.StyleOf("D5").FontColor, "FFFF0000");
    // A positive difference, 150 - 40 = 110, keeps the default colour, which a workbook may leave
    // out or write as black.
    EXPECT_TRUE(book.StyleOf("D4").FontColor.isEmpty() || book.StyleOf("D4").FontColor == "FF000000");
    // Borders: medium around the sheet, the name column and each group.
    const XlsxTest::TStyle corner = book.StyleOf("A1"), inner = book.StyleOf("C4"), groupStart = book.StyleOf("F4"),
                 groupEnd = book.StyleOf("E4"), last = book.StyleOf("M7");
    // Borders are indexed left, right, top, bottom.
    EXPECT_EQ(QStringList({corner.Borders[0], corner.Borders[1], corner.Borders[2]}),
              QStringList({"medium", "medium", "medium"}));
    EXPECT_EQ(QStringList({inner.Borders[0], inner.Borders[1], inner.Borders[2], inner.Borders[3]}),
              QStringList({"thin", "thin", "thin", "thin"}));
    EXPECT_EQ(groupStart.Borders[0], "medium");
    EXPECT_EQ(groupEnd.Borders[1], "medium");
    EXPECT_EQ(QStringList({last.Borders[1], last.Borders[3]}), QStringList({"medium", "medium"}));
}

TEST_F(BudgetConsolidated, TheCurrentPeriodIsLeftOutUnlessAskedAndTheAveragesStay)
{
    struct TCase
    {
        bool Future, Average;
        int Periods, Cols;
    };
    // The current day lies inside March, so the month is unfinished and appears only with the
    // first flag. Columns are 1 + 2 x (periods + 1 if averages are asked for): 3, 1, 5 and 3.
    const TCase cases[] = {{false, true, 0, 3}, {false, false, 0, 1}, {true, true, 1, 5}, {true, false, 1, 3}};
    for (const TCase &c : cases) {
        TBudgetConsolidatedReport report(Lines, c.Future, Day(2026, 3, 1), Day(2026, 3, 31), Day(2026, 3, 15));
        EXPECT_EQ(report.PeriodCount(), c.Periods);
        std::unique_ptr<TExcelData> sheet = report.BuildSheet({bckPlan, bckProgress}, c.Average);
        EXPECT_EQ(sheet->GetColCount(), c.Cols) << c.Future << c.Average;
        if (c.Average && c.Periods == 0) {
            EXPECT_EQ(sheet->GetValue(0, 1).AsString(), "Средние");
            // Averages over no periods must be plain zeros. A NaN from dividing by zero would fail
            // here too, as it equals nothing.
            for (int r = 2; r < sheet->GetRowCount(); ++r)
                EXPECT_EQ(sheet->GetValue(r, 1).AsDouble() + sheet->GetValue(r, 2).AsDouble(), 0);
        }
    }
}

// Over every account, the dollar wallet's March loaf of 2 dollars counts in roubles; a missing rate
// stops the report, naming the money types and the day, run after run, and never gives zeros.
TEST_F(BudgetConsolidated, EveryAccountWithAndWithoutTheMainMoneyTypeAndAMissingRate)
{
    // A message shown on the way, rather than raised, is a failure of its own.
    TCaughtExceptions shown;
    // This settings node belongs to the shared manager and outlives the test, so the value is set
    // back to 0 at the end.
    TMoneyTypeDefaultSettings *main = GetDefaultSettingsManager()->GetNode<TMoneyTypeDefaultSettings>();
    struct TCase
    {
        const char *Name;
        // 0 means none is set; -1 is a marker that the loop replaces with the dollar's id.
        TId MainMoneyType;
        double DollarRate;          // 0: no rate
        bool PlannedInDollars;      // a planned expense of 5 dollars on 20 March
        const char *Message;        // expected error; none: the figures below
        double MarchPlan, MarchFact; // of the root line
    };
    const TCase cases[] = {
        // Plan: the group's 150 plus the calendar's 10 of beef. Fact: beef 100, loaves 30 and
        // 2 dollars x 80 = 160, the excluded 30 of sundries left out: 290.
        {"no main money type", 0, 80, false, nullptr, 160, 290},
        {"the dollar as the main money type: the budget's rouble rules", -1, 80, false, nullptr, 160, 290},
        // The planned 5 dollars x 80 = 400 of loaves joins the calendar: 150 + 10 + 400.
        {"a planned expense in dollars", 0, 80, true, nullptr, 560, 290},
        {"no dollar rate for the recorded loaf", 0, 0, false,
         "Не найден курс обмена валют \"Доллар\" и \"Рубль\" на 05.03.2026", 0, 0},
        {"no dollar rate for the planned loaf", -1, 0, true,
         "Не найден курс обмена валют \"Доллар\" и \"Рубль\" на 20.03.2026", 0, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        main->MoneyType = c.MainMoneyType == -1 ? Usd : c.MainMoneyType;
        // Rates of the previous case must go, or a case that expects a missing rate would still
        // find one. The new rate starts on 1 January and so covers both months.
        Exec(QStringLiteral("DELETE FROM MoneyTypeRate"));
        if (c.DollarRate > 0)
            SaveRate(Usd, Rub, c.DollarRate, Day(2026, 1, 1));
        QList<TBudgetTestPlan> &plans = TBudgetTestCalendarKind::Instance().Plans;
        // The list is shared by reference, so it is reset to the beef purchase for each case;
        // otherwise an earlier dollar plan would carry over.
        plans = {TBudgetTestPlan{Day(2026, 3, 15), false, Beef, Rub, A, 10}};
        if (c.PlannedInDollars)
            plans << TBudgetTestPlan{Day(2026, 3, 20), false, Loaf, Usd, A, 5};
        // Without the dollar wallet only the planned loaf needs the missing rate.
        Budget->SetAttrValue("Accounts", c.PlannedInDollars && c.Message ? IdsToText({A, B}) : QString());
        // Twice: the second run must not take what the first left behind.
        for (int run = 0; run < 2; ++run) {
            if (c.Message) {
                // Both the constructor and BuildSheet run inside the call, so the error counts
                // whichever of them raises it.
                EXPECT_EQ(RaisedMessage([&] {
                              TBudgetConsolidatedReport report(Lines, false, Day(2026, 2, 1), Day(2026, 3, 31),
                                                               Day(2026, 4, 10));
                              report.BuildSheet({bckPlan, bckFact}, false);
                          }),
                          QString::fromUtf8(c.Message))
                    << run;
                continue;
            }
            TBudgetConsolidatedReport report(Lines, false, Day(2026, 2, 1), Day(2026, 3, 31), Day(2026, 4, 10));
            ASSERT_EQ(report.PeriodCount(), 2);
            std::unique_ptr<TExcelData> sheet = report.BuildSheet({bckPlan, bckFact}, false);
            // February: plan 150, fact beef 40 (the same in every case).
            EXPECT_DOUBLE_EQ(sheet->GetValue(2, 1).AsDouble(), 150) << run;
            EXPECT_DOUBLE_EQ(sheet->GetValue(2, 2).AsDouble(), 40) << run;
            // With two columns per month and no averages, columns 1 and 2 are February, 3 and 4
            // March.
            EXPECT_DOUBLE_EQ(sheet->GetValue(2, 3).AsDouble(), c.MarchPlan) << run;
            EXPECT_DOUBLE_EQ(sheet->GetValue(2, 4).AsDouble(), c.MarchFact) << run;
        }
    }
    main->MoneyType = 0;
    EXPECT_TRUE(shown.Messages.isEmpty()) << shown.Messages.join("; ").toStdString();
}

TEST_F(BudgetConsolidated, PeriodCaptionsFollowThePeriodType)
{
    struct TCase
    {
        TBudgetPeriodType Type;
        int Days;
        const char *Expected;
    };
    // A custom period includes both its ends: ten days from 2 March end on 11 March.
    const TCase cases[] = {{bptDay, 0, "02.03.2026"},   {bptMonth, 0, "Март 26"},     {bptQuarter, 0, "1 квартал"},
                           {bptYear, 0, "2026"},        {bptCustom, 10, "02.03.2026 - 11.03.2026"}};
    for (const TCase &c : cases) {
        // One budget serves all the cases, so attributes set for one remain for the next. The
        // types that depend on an anchor set it again for themselves.
        Budget->SetAttrValue("PeriodType", qint32(c.Type));
        if (c.Type == bptCustom) {
            Budget->SetAttrValue("PeriodicityDays", c.Days);
            Budget->SetAttrValue("AnchorDate", Day(2026, 3, 2));
        }
        // Anchored on 1 January, quarters and years match the calendar, so 2 March falls into the
        // first quarter.
        if (c.Type == bptQuarter || c.Type == bptYear)
            Budget->SetAttrValue("AnchorDate", Day(2026, 1, 1));
        // The range is a single day, and the report widens it to the whole period around it. The
        // year is still running on 1 April, so unfinished periods have to be allowed for its
        // caption to appear.
        TBudgetConsolidatedReport report(Lines, true, Day(2026, 3, 2), Day(2026, 3, 2), Day(2026, 4, 1));
        ASSERT_EQ(report.PeriodCount(), 1) << int(c.Type);
        EXPECT_EQ(report.PeriodText(0), QString::fromUtf8(c.Expected));
    }
}

} // namespace
