/*
 * Checks the rows that report data grouped by commodity, organization or account produces, before
 * anything is printed. A test saves movements with the fixture's helpers, sets filter attributes
 * on a data object and passes it to NamedRows, which runs the query and flattens the rows to text.
 * Comparing the whole list checks the values and the order of the rows together. Commodity and
 * organization rows are split into an income side (1) and an expense side (0), while account rows
 * hold income, expense and balance side by side.
 */
#include "IncomeExpenseTestEnv.h"
#include "UVLIncomeExpenseByReferenceReportData.h"

#include <gtest/gtest.h>

namespace {

// Commodities at every depth of the group tree: Food > Drinks > Tea holds Green tea.
class IncomeExpenseByReferenceData : public IncomeExpenseData
{
protected:
    void SetUp() override
    {
        // Food comes from the base fixture, so the base has to run first. A fatal assertion there
        // leaves only the function it happened in, hence the explicit check before more groups are
        // built on ids that may not exist.
        IncomeExpenseData::SetUp();
        if (HasFatalFailure())
            return;
        // Parents come before children, because each call takes the id made by the one before it.
        Drinks = NewGroup("Напитки (проба)", Food);
        Tea = NewGroup("Чай (проба)", Drinks);
        GreenTea = NewComm("Зеленый чай (проба)", Tea);
    }
    // Rouble lines only: a salary, and purchases at depths 2 and 3 and unclassified.
    void SaveLinesAtEveryDepth()
    {
        SaveLines<TIncome>(A, Day(2026, 3, 1), {{Salary, 1000}});
        // Food holds 100 + 20 + 50 = 170 through its subgroups; Misc has no group and stays apart
        // with 30.
        SaveLines<TExpense>(A, Day(2026, 3, 2), {{Beef, 100}, {Loaf, 20}, {GreenTea, 50}, {Misc, 30}});
    }
    // "side name total" (or "side name income expense balance" when not split) per row, in order.
    static QStringList NamedRows(TIncomeExpenseByReferenceReportData &data, const QString &nameColumn)
    {
        // The query runs anew on each call, so a test can change the filter, the sorting or
        // ForReport on one data object and read it again.
        data.Prepare();
        data.Execute();
        QStringList rows;
        const int name = data.FieldIndex(nameColumn);
        for (int i = 0; i < data.RowCount(); ++i) {
            const TAttrList *r = data.GetRow(i);
            const auto money = [&](const char *column) {
                return QString::number(r->GetValue(data.FieldIndex(column)).AsDouble(), 'f', 2);
            };
            // The data decides the shape of a row. Names go in through the arg overload that takes
            // several strings at once, so a percent sign inside a name is not taken for a later
            // placeholder.
            if (data.IsSplitByIncome())
                rows << QStringLiteral("%1 %2 %3")
                            .arg(r->GetValue(data.FieldIndex("IsIncome")).AsInteger())
                            .arg(r->GetValue(name).AsString(), money("Total"));
            else
                rows << QStringLiteral("%1 %2 %3 %4")
                            .arg(r->GetValue(name).AsString(), money("Income"), money("Expense"), money("Balance"));
        }
        return rows;
    }
    TId Drinks = 0, Tea = 0, GreenTea = 0;
};

TEST_F(IncomeExpenseByReferenceData, GroupsAtANestingLevelTotalTheirDescendants)
{
    SaveLinesAtEveryDepth();
    struct TCase
    {
        int Level;
        QStringList Expected;
    };
    // Levels 0 and 1 both give the top groups. At level 2 Food gives way to its children, and the
    // 50 of green tea counts for Drinks two steps above it. At level 3 that sum moves to Tea,
    // while beef and the loaf stay with their level 2 groups, which are the deepest they have.
    // Within a side the groups come by name, so "Неклассифицированные" takes its alphabetical
    // place and is not kept last.
    const TCase cases[] = {
        {0, {"1 Работа (проба) 1000.00", "0 Еда (проба) 170.00", "0 Неклассифицированные 30.00"}},
        {1, {"1 Работа (проба) 1000.00", "0 Еда (проба) 170.00", "0 Неклассифицированные 30.00"}},
        {2,
         {"1 Работа (проба) 1000.00", "0 Мясо (проба) 100.00", "0 Напитки (проба) 50.00",
          "0 Неклассифицированные 30.00", "0 Хлеб (проба) 20.00"}},
        {3,
         {"1 Работа (проба) 1000.00", "0 Мясо (проба) 100.00", "0 Неклассифицированные 30.00",
          "0 Хлеб (проба) 20.00", "0 Чай (проба) 50.00"}},
    };
    for (const TCase &c : cases) {
        // A new object per case keeps the filter of one level from reaching the next.
        TIncomeExpenseByCommReportData data;
        data.Filter()->SetAttrValue("GroupLevel", c.Level);
        data.Filter()->SetAttrValue("Groupping", qint32(ierrgGroup));
        EXPECT_EQ(NamedRows(data, "Comm.Parent.Name"), c.Expected) << "level " << c.Level;
    }
}

TEST_F(IncomeExpenseByReferenceData, SortedByTotalRiseUnlessDescending)
{
    SaveLinesAtEveryDepth();
    // Gives the income side a second row, without which its order could not be seen. Misc now has
    // one row per side, 5 and 30, and the two are not netted.
    SaveLines<TIncome>(A, Day(2026, 3, 3), {{Misc, 5}});
    TIncomeExpenseByCommReportData data;
    // Sorting works inside a side: the salary of 1000 still precedes the expense of 20.
    data.Filter()->SetAttrValue("Sorting", qint32(ierrsTotal));
    EXPECT_EQ(NamedRows(data, "Comm.Name"),
              QStringList({"1 Разное (проба) 5.00", "1 Зарплата (проба) 1000.00", "0 Батон (проба) 20.00",
                           "0 Разное (проба) 30.00", "0 Зеленый чай (проба) 50.00", "0 Говядина (проба) 100.00"}));
    // This is a member of the data, not a filter attribute. It reverses the totals inside each
    // side, but incomes stay ahead of expenses.
    data.SortDescending = true;
    EXPECT_EQ(NamedRows(data, "Comm.Name"),
              QStringList({"1 Зарплата (проба) 1000.00", "1 Разное (проба) 5.00", "0 Говядина (проба) 100.00",
                           "0 Зеленый чай (проба) 50.00", "0 Разное (проба) 30.00", "0 Батон (проба) 20.00"}));
}

TEST_F(IncomeExpenseByReferenceData, ForTheReportItemsComeGroupByGroup)
{
    SaveLinesAtEveryDepth();
    TIncomeExpenseByCommReportData data;
    // The level alone does not change the order of items: expenses still come by their own names,
    // the loaf first.
    data.Filter()->SetAttrValue("GroupLevel", 2);
    EXPECT_EQ(NamedRows(data, "Comm.Name"),
              QStringList({"1 Зарплата (проба) 1000.00", "0 Батон (проба) 20.00", "0 Говядина (проба) 100.00",
                           "0 Зеленый чай (проба) 50.00", "0 Разное (проба) 30.00"}));
    // The rows are the same, but the name of the level 2 group now sorts before the name of the
    // item. The loaf goes from first to last of the expenses because its group "Хлеб" is the last
    // one.
    data.ForReport = true;
    // Мясо, Напитки, Неклассифицированные, Хлеб.
    EXPECT_EQ(NamedRows(data, "Comm.Name"),
              QStringList({"1 Зарплата (проба) 1000.00", "0 Говядина (проба) 100.00", "0 Зеленый чай (проба) 50.00",
                           "0 Разное (проба) 30.00", "0 Батон (проба) 20.00"}));
}

TEST_F(IncomeExpenseByReferenceData, MovementsWithoutOrganizationMakeOneUnclassifiedGroup)
{
    // These lines name no trade place. Spread over two accounts and two days they still give one
    // row: 100 + 30 + 20 = 150.
    SaveLines<TExpense>(A, Day(2026, 3, 2), {{Beef, 100}, {Misc, 30}});
    SaveLines<TExpense>(B, Day(2026, 3, 3), {{Loaf, 20}});
    TIncomeExpenseByOrganizationReportData data;
    data.Filter()->SetAttrValue("Groupping", qint32(ierrgGroup));
    EXPECT_EQ(NamedRows(data, "TradePlace.Parent.Name"), QStringList{"0 Неклассифицированные 150.00"});
    EXPECT_EQ(data.GetTitle(), "Доходы и расходы по организациям");
}

TEST_F(IncomeExpenseByReferenceData, ATransferIsAnExpenseOfItsSourceAndAnIncomeOfItsDestination)
{
    // Moves 100 from A to B, both in roubles. A then shows 100 + 40 = 140 as expense, and B shows
    // 100 as income.
    SaveTransfer(100, 100, Day(2026, 3, 3));
    SaveLines<TExpense>(A, Day(2026, 3, 4), {{Beef, 40}});
    TIncomeExpenseByAccountReportData data;
    data.Filter()->SetAttrValue("IncludeTransfers", true);
    // Rows by account are not split, so NamedRows takes its form with three amounts.
    EXPECT_FALSE(data.IsSplitByIncome());
    // Карта (B) before Кошелек (A).
    EXPECT_EQ(NamedRows(data, "Account.Name"),
              QStringList({"Карта 100.00 0.00 100.00", "Кошелек 0.00 140.00 -140.00"}));
    // Neither account has a group, so both fall into one row: 100 - 140 = -40. The transfer counts
    // on both sides of it and cancels out in the balance.
    data.Filter()->SetAttrValue("Groupping", qint32(ierrgGroup));
    EXPECT_EQ(NamedRows(data, "Account.Parent.Name"), QStringList{"Неклассифицированные 100.00 140.00 -40.00"});
}

// Lines with a sum and no article are unclassified: one row of their own beside the articles, and the
// group "Неклассифицированные" when grouped.
TEST_F(IncomeExpenseByReferenceData, LinesWithoutAnArticleAreARowOfTheirOwn)
{
    // A commodity id of 0 stands for no article. Such lines are spread over two expenses here and
    // still gather into one row.
    SaveLines<TExpense>(A, Day(2026, 3, 2), {{Beef, 100}, {0, 136.80}, {0, 0.99}});
    SaveLines<TExpense>(A, Day(2026, 3, 5), {{Loaf, 20}, {0, 10000}});
    // Without an article: 136,80 + 0,99 + 10 000,00 = 10 137,79.
    TIncomeExpenseByCommReportData byComm;
    EXPECT_EQ(NamedRows(byComm, "Comm.Name"),
              QStringList({"0 Батон (проба) 20.00", "0 Говядина (проба) 100.00", "0 Неклассифицированные 10137.79"}));
    // Grouped, beef and the loaf become Food with 100 + 20 = 120, and the sum without an article
    // keeps its own row.
    TIncomeExpenseByCommReportData byGroup;
    byGroup.Filter()->SetAttrValue("Groupping", qint32(ierrgGroup));
    EXPECT_EQ(NamedRows(byGroup, "Comm.Parent.Name"),
              QStringList({"0 Еда (проба) 120.00", "0 Неклассифицированные 10137.79"}));
}

} // namespace
