/*
 * Runs the account balance report over a small tree of account groups and compares its lines as
 * text. SetUp creates the groups, hangs the accounts of the base fixture on them and gives each
 * account one income, so the expected sums can be worked out by hand. Each test fills the filter
 * of a new data object, prepares and executes it, and then reads the rows; BalanceRows does the
 * last steps for the tests that compare whole lists.
 */
#include "IncomeExpenseTestEnv.h"
#include "UVLAccount.h"
#include "UVLAccountBalanceReportData.h"
#include "UVLAccountGroup.h"
#include "UVLIncome.h"
#include "UVLMoneyType.h"

#include <gtest/gtest.h>

namespace {

// Groups "Вклады" > "Срочные" and "Наличные" (no subgroups); the wallet and
// the dollar account in "Срочные", the card in "Наличные", a fourth account
// in no group.
class AccountBalanceData : public IncomeExpenseData
{
protected:
    void SetUp() override
    {
        IncomeExpenseData::SetUp();
        if (HasFatalFailure())
            return;
        // The expected rows print the signs and, without conversion, are ordered by them, so both
        // money types get a known one.
        for (const auto &[id, sign] : {std::pair{Rub, "р."}, std::pair{Usd, "$"}}) {
            TMoneyType m;
            m.LoadById(id);
            m.SetAttrValue("Sign", sign);
            m.Save();
        }
        Deposits = NewGroup<TAccountGroup>("Вклады");
        Term = NewGroup<TAccountGroup>("Срочные", Deposits);
        Cash = NewGroup<TAccountGroup>("Наличные");
        Loose = NewAccount("Заначка", Rub);
        SetParent(A, Term);
        SetParent(U, Term);
        SetParent(B, Cash);
        SaveDoc<TIncome>(A, 1000, Day(2026, 3, 1));
        SaveDoc<TIncome>(B, 200, Day(2026, 3, 1));
        SaveDoc<TIncome>(U, 10, Day(2026, 3, 1));
        SaveDoc<TIncome>(Loose, 5, Day(2026, 3, 1));
        // At 80 the 10 dollars of U make 800 roubles, so in the converted cases "Вклады" holds
        // 1000 + 800 = 1800.
        SaveRate(Usd, Rub, 80, Day(2026, 1, 1));
    }
    // A parent of 0 means a top-level group: the attribute then stays unset instead of naming a
    // group that does not exist.
    template <class G>
    TId NewGroup(const QString &name, TId parent = 0)
    {
        G g;
        g.SetAttrValue("Name", name);
        if (parent)
            g.SetAttrValue("Parent", parent);
        g.Save();
        return g.Id();
    }
    static void SetParent(TId account, TId group)
    {
        TAccount a;
        a.LoadById(account);
        a.SetAttrValue("Parent", group);
        a.Save();
    }
    // "name|group sign balance" per row, in the data's order.
    static QStringList BalanceRows(TAccountBalanceReportData &data)
    {
        data.Prepare();
        data.Execute();
        QStringList rows;
        const bool byGroup = data.Filter()->Groupping == abrgAccountGroup;
        // The name is the parent's when grouping by group and the account's own otherwise, so the
        // column is looked up anew for each run.
        const int name = data.FieldIndex(byGroup ? "Parent.Name" : "Name"), sign = data.FieldIndex("MoneyType.Sign"),
                  balance = data.FieldIndex("Balance");
        for (int i = 0; i < data.RowCount(); ++i) {
            const TAttrList *r = data.GetRow(i);
            rows << QStringLiteral("%1 %2 %3")
                        .arg(r->GetValue(name).AsString(), r->GetValue(sign).AsString())
                        .arg(r->GetValue(balance).AsDouble(), 0, 'f', 2);
        }
        return rows;
    }
    TId Deposits = 0, Term = 0, Cash = 0, Loose = 0;
};

TEST_F(AccountBalanceData, LinesByGroupingSortingAndMoneyType)
{
    struct TCase
    {
        qint32 Groupping, Level, Sorting;
        // Convert asks for all balances in roubles; without it each line stays in its own money
        // type. ForReport selects the order of the printed report.
        bool Convert, ForReport;
        QStringList Expected;
    };
    // Amounts have to sort as numbers: 5, 200, 800, 1000. As text, "1000.00" would come before
    // "200.00".
    const TCase cases[] = {
        // Level 2: "Наличные" has no subgroups and stays a line of its own;
        // without conversion "Срочные" gives one line per money type, by sign.
        {abrgAccountGroup, 2, abrsName, false, false,
         {"Наличные р. 200.00", "Неклассифицированные р. 5.00", "Срочные $ 10.00", "Срочные р. 1000.00"}},
        {abrgAccountGroup, 1, abrsName, true, false,
         {"Вклады р. 1800.00", "Наличные р. 200.00", "Неклассифицированные р. 5.00"}},
        // The printed report lists the accounts under their groups, the chart does not.
        {abrgAccount, 1, abrsName, true, true,
         {"Валютный р. 800.00", "Кошелек р. 1000.00", "Карта р. 200.00", "Заначка р. 5.00"}},
        {abrgAccount, 1, abrsName, true, false,
         {"Валютный р. 800.00", "Заначка р. 5.00", "Карта р. 200.00", "Кошелек р. 1000.00"}},
        // By amount: the converted balances; unconverted, by sign first, then the amounts as numbers.
        {abrgAccount, 1, abrsBalance, true, false,
         {"Заначка р. 5.00", "Карта р. 200.00", "Валютный р. 800.00", "Кошелек р. 1000.00"}},
        {abrgAccount, 1, abrsBalance, false, false,
         {"Валютный $ 10.00", "Заначка р. 5.00", "Карта р. 200.00", "Кошелек р. 1000.00"}},
        {abrgAccountGroup, 1, abrsBalance, true, false,
         {"Неклассифицированные р. 5.00", "Наличные р. 200.00", "Вклады р. 1800.00"}},
    };
    for (const TCase &c : cases) {
        // A new object for each case, so that no filter value is carried over from the one before.
        TAccountBalanceReportData data;
        data.ForReport = c.ForReport;
        data.Filter()->SetAttrValue("Groupping", c.Groupping);
        data.Filter()->SetAttrValue("GroupLevel", c.Level);
        data.Filter()->SetAttrValue("Sorting", c.Sorting);
        if (c.Convert)
            data.Filter()->SetAttrValue("MoneyType", Rub);
        EXPECT_EQ(BalanceRows(data), c.Expected) << c.Groupping << c.Level << c.Sorting << c.Convert << c.ForReport;
    }
}

// 72,55 $ at 100,10 make 7 262,255 roubles, held as 7 262,26: the kopeck every other window shows.
TEST_F(AccountBalanceData, AConvertedBalanceIsToTheKopeck)
{
    // Together with the 10 dollars from SetUp this makes 72.55.
    SaveDoc<TIncome>(U, 62.55, Day(2026, 3, 2));
    // The rate of 2 March takes over from the 80 of 1 January, which would give 5804.00.
    SaveRate(Usd, Rub, 100.10, Day(2026, 3, 2));
    TAccountBalanceReportData data;
    data.Filter()->SetAttrValue("Accounts", QStringLiteral("%1").arg(U));
    data.Filter()->SetAttrValue("MoneyType", Rub);
    data.Prepare();
    data.Execute();
    ASSERT_EQ(data.RowCount(), 1);
    EXPECT_DOUBLE_EQ(data.GetRow(0)->GetValue(data.FieldIndex("Balance")).AsDouble(), 7262.26);
}

TEST_F(AccountBalanceData, LongIdListsGiveTheRowsOfShortOnes)
{
    // The second list names two more ids that belong to no account. They must neither add rows nor
    // cost the two real accounts theirs.
    for (const QString &list :
         {QStringLiteral("%1;%2").arg(A).arg(U), QStringLiteral("%1;%2;900000001;900000002").arg(A).arg(U)}) {
        TAccountBalanceReportData data;
        data.Filter()->SetAttrValue("Accounts", list);
        EXPECT_EQ(BalanceRows(data), (QStringList{"Валютный $ 10.00", "Кошелек р. 1000.00"})) << list.toStdString();
    }
}

} // namespace
