/*
 * Checks income and expense over time, with a row per period and money type, or per period alone
 * when a target money type is set. DynamicsRows runs the query and turns each row into text, so
 * the values and the order are compared in one step. Signs matter here beyond display, because
 * rows of the same period are ordered by them.
 */
#include "IncomeExpenseTestEnv.h"
#include "UVLIncomeExpenseDynamicsReportData.h"
#include "UVLMoneyType.h"

#include <gtest/gtest.h>

namespace {

class IncomeExpenseDynamicsData : public IncomeExpenseData
{
protected:
    // Loads the whole money type before the change, so the save keeps its other attributes.
    void SetSign(TId moneyType, const QString &sign)
    {
        TMoneyType m;
        m.LoadById(moneyType);
        m.SetAttrValue("Sign", sign);
        m.Save();
    }
    // "date-text money-type income expense balance" per row, in the data's order.
    QStringList DynamicsRows(TIncomeExpenseDynamicsReportData &data)
    {
        data.Prepare();
        data.Execute();
        QStringList rows;
        // Two fields describe the period: its first day as a date, and the text shown for it, such
        // as "Март 26".
        const int date = data.FieldIndex("TransferDate"), text = data.FieldIndex("TransferDateDisplay"),
                  money = data.FieldIndex("MoneyType.Sign"), income = data.FieldIndex("Income"),
                  expense = data.FieldIndex("Expense"), balance = data.FieldIndex("Balance");
        for (int i = 0; i < data.RowCount(); ++i) {
            const TAttrList *r = data.GetRow(i);
            // The strings fill the first three places in one call; the chained numbers then take
            // the lowest places left, in the order income, expense, balance.
            rows << QStringLiteral("%1 %2 %3 %4 %5 %6")
                        .arg(FormatDateTime(QStringLiteral("dd.mm.yyyy"), r->GetValue(date).AsDateTime()),
                             r->GetValue(text).AsString(), r->GetValue(money).AsString())
                        .arg(r->GetValue(income).AsDouble(), 0, 'f', 2)
                        .arg(r->GetValue(expense).AsDouble(), 0, 'f', 2)
                        .arg(r->GetValue(balance).AsDouble(), 0, 'f', 2);
        }
        return rows;
    }
};

TEST_F(IncomeExpenseDynamicsData, PeriodsStartOnTheirFirstDayAndMoneyTypesFollowTheirSigns)
{
    // Set explicitly, as the expected order needs "$" to sort before "р.".
    SetSign(Rub, "р.");
    SetSign(Usd, "$");
    // 2026-03-04 is a Wednesday; its week starts on Monday the 2nd.
    SaveLines<TIncome>(A, Day(2026, 3, 5), {{Salary, 1000}});
    SaveLines<TExpense>(A, Day(2026, 3, 6), {{Beef, 100}});
    SaveLines<TExpense>(U, Day(2026, 3, 5), {{Loaf, 2}});
    SaveLines<TExpense>(A, Day(2026, 3, 10), {{Misc, 30}});
    SaveLines<TExpense>(A, Day(2026, 3, 20), {{Misc, 7}}); // outside the period
    struct TCase
    {
        qint32 Groupping;
        QStringList Expected;
    };
    // A period is dated by its calendar start, even when that lies before the range: the range
    // begins on 4 March, but the week is dated the 2nd and the year 1 January. The range still
    // limits the sums. The month has 100 + 30 = 130 of rouble expenses, without the 7 of the 20th,
    // and 1000 - 130 = 870 is left.
    const TCase cases[] = {
        {iedrgDay,
         {"05.03.2026 05.03.2026 $ 0.00 2.00 -2.00", "05.03.2026 05.03.2026 р. 1000.00 0.00 1000.00",
          "06.03.2026 06.03.2026 р. 0.00 100.00 -100.00", "10.03.2026 10.03.2026 р. 0.00 30.00 -30.00"}},
        {iedrgWeek,
         {"02.03.2026 02.03.26-08.03.26 $ 0.00 2.00 -2.00", "02.03.2026 02.03.26-08.03.26 р. 1000.00 100.00 900.00",
          "09.03.2026 09.03.26-15.03.26 р. 0.00 30.00 -30.00"}},
        {iedrgMonth, {"01.03.2026 Март 26 $ 0.00 2.00 -2.00", "01.03.2026 Март 26 р. 1000.00 130.00 870.00"}},
        {iedrgYear, {"01.01.2026 2026 $ 0.00 2.00 -2.00", "01.01.2026 2026 р. 1000.00 130.00 870.00"}},
    };
    for (const TCase &c : cases) {
        TIncomeExpenseDynamicsReportData data;
        data.Filter()->DateRange->SetAttrValue("DateRangeType", qint32(drtCustom));
        data.Filter()->DateRange->SetAttrValue("BeginDate", Day(2026, 3, 4));
        data.Filter()->DateRange->SetAttrValue("EndDate", Day(2026, 3, 15));
        data.Filter()->SetAttrValue("Groupping", c.Groupping);
        EXPECT_EQ(DynamicsRows(data), c.Expected) << c.Groupping;
    }
}

TEST_F(IncomeExpenseDynamicsData, WithATargetMoneyTypeOneRowPerDate)
{
    // Dated before both movements, so it applies to the dollar expense of the 5th.
    SaveRate(Usd, Rub, 80, Day(2026, 3, 1));
    SaveLines<TIncome>(A, Day(2026, 3, 5), {{Salary, 1000}});
    SaveLines<TExpense>(U, Day(2026, 3, 5), {{Loaf, 2}});
    TIncomeExpenseDynamicsReportData data;
    data.Filter()->SetAttrValue("MoneyType", Rub);
    data.Filter()->SetAttrValue("IncludeCreditPrincipal", false);
    // Read from the database because this test does not set the signs itself.
    const QString sign = Cell("SELECT Sign FROM MoneyType WHERE Id = ?", {Rub}).AsString();
    // 2 dollars at 80 roubles.
    EXPECT_EQ(DynamicsRows(data), QStringList{"05.03.2026 05.03.2026 " + sign + " 1000.00 160.00 840.00"});
    EXPECT_EQ(data.GetTitle(), "Динамика доходов и расходов");
}

} // namespace
