/*
 * Runs the report on how the total of several accounts changes over time, and compares its lines
 * by day, week, month or year. A test saves operations, sets up a filter with a money type,
 * accounts and a date range, and passes it to Lines, which executes the report and formats each
 * line. Dollar amounts depend on the two rates that SetUp stores. Beside the sums, the tests check
 * which input the report refuses and how it answers for its parameters.
 */
#include "IncomeExpenseTestEnv.h"
#include "UKException.h"
#include "UKStorageException.h"
#include "UKSysUtils.h"
#include "UVLAccountRemainsReportData.h"
#include "UVLExpense.h"
#include "UVLIncome.h"

#include <gtest/gtest.h>

namespace {

class AccountRemainsData : public IncomeExpenseData
{
protected:
    void SetUp() override
    {
        IncomeExpenseData::SetUp();
        if (HasFatalFailure())
            return;
        // Ten dollars are worth 800 roubles from 1 January and 900 from 15 March on.
        SaveRate(Usd, Rub, 80, Day(2026, 1, 1));
        SaveRate(Usd, Rub, 90, Day(2026, 3, 15));
    }
    // "name min max" per line.
    static QStringList Lines(TAccountRemainsFilter &filter)
    {
        // Each call builds a new data object, so a test can change the filter and run it again.
        TAccountRemainsReportData data(&filter);
        data.Execute();
        QStringList lines;
        while (data.Next())
            lines << QStringLiteral("%1 %2 %3")
                         .arg(data.GetValue(0).AsString())
                         .arg(data.GetValue(1).AsDouble(), 0, 'f', 2)
                         .arg(data.GetValue(2).AsDouble(), 0, 'f', 2);
        return lines;
    }
    static void SetRange(TAccountRemainsFilter &filter, const TVariant &begin, const TVariant &end)
    {
        // The custom type makes the range take the two dates given here. A Null begin leaves it
        // open, and the lines then start at the first operation.
        filter.DateRange->SetAttrValue("DateRangeType", qint32(drtCustom));
        filter.DateRange->SetAttrValue("BeginDate", begin);
        filter.DateRange->SetAttrValue("EndDate", end);
    }
};

TEST_F(AccountRemainsData, MarchByDaysHasALineForEveryDay)
{
    // Lies before the range and gives 1 March its opening balance of 100.
    SaveDoc<TIncome>(A, 100, Day(2026, 2, 20));
    SaveDoc<TIncome>(A, 50, Day(2026, 3, 5));
    TAccountRemainsFilter filter;
    filter.SetAttrValue("MoneyType", Rub);
    filter.SetAttrValue("Accounts", QString::number(A));
    SetRange(filter, Day(2026, 3, 1), Day(2026, 3, 31));
    const QStringList lines = Lines(filter);
    // Stops here on a wrong count, because the checks below read lines by position.
    ASSERT_EQ(lines.size(), 31);
    EXPECT_EQ(lines.first(), "01.03.2026 100.00 100.00");
    // The income falls on this day, so it opens at 100 and closes at 150.
    EXPECT_EQ(lines.at(4), "05.03.2026 100.00 150.00");
    EXPECT_EQ(lines.last(), "31.03.2026 150.00 150.00");
}

TEST_F(AccountRemainsData, EdgeCases)
{
    // Each case's own accounts: two in roubles, one in dollars.
    struct TAccs
    {
        TId A, B, U;
    };
    struct TCase
    {
        const char *Name;
        // Takes the accounts as an argument because they are created after the table of cases,
        // just before the case runs.
        std::function<void(const TAccs &)> Save;
        QString Accounts; // of "ABU"
        qint32 GroupType, ValueType;
        TVariant Begin, End;
        QStringList Expected;
    };
    const TVariant null = TVariant::Null();
    // With arvtMinMax the two numbers are the lowest and highest total of the period, with
    // arvtPeriodStartEnd the totals at its start and end. A period is shown whole even if the
    // range ends inside it: 20 March gives the week up to 22 March.
    const TCase cases[] = {
        {"no checkpoint before the begin and none in it: nothing; one before: from the first line",
         [&](const TAccs &x) {
             // The income of 20 April comes after the end of the range, so B adds nothing and
             // March stays at 100.
             SaveDoc<TIncome>(x.A, 100, Day(2026, 2, 20));
             SaveDoc<TIncome>(x.B, 40, Day(2026, 4, 20));
         },
         "AB", argtMonths, arvtPeriodStartEnd, Day(2026, 3, 1), Day(2026, 3, 31),
         {"Март 26 100.00 100.00"}},
        {"the first checkpoint after the begin starts the lines",
         [&](const TAccs &x) { SaveDoc<TIncome>(x.A, 100, Day(2026, 3, 10)); },
         "A", argtWeeks, arvtMinMax, Day(2026, 3, 1), Day(2026, 3, 20),
         {"09.03.26-15.03.26 0.00 100.00", "16.03.26-22.03.26 100.00 100.00"}},
        {"a period without checkpoints repeats the end value",
         [&](const TAccs &x) {
             // February has no operation and repeats 100. March drops to 100 - 30 = 70, but its
             // highest value is still the 100 it opened with.
             SaveDoc<TIncome>(x.A, 100, Day(2026, 1, 10));
             SaveDoc<TExpense>(x.A, 30, Day(2026, 3, 10));
         },
         "A", argtMonths, arvtMinMax, null, Day(2026, 3, 31),
         {"Январь 26 0.00 100.00", "Февраль 26 100.00 100.00", "Март 26 70.00 100.00"}},
        {"several accounts on one day move the total once",
         [&](const TAccs &x) {
             // Both operations of 2 March go in before the total is looked at: 100 + 100 - 50 =
             // 150. Taken one at a time they could show a maximum of 200 that no day ended with.
             SaveDoc<TIncome>(x.B, 100, Day(2026, 3, 1));
             SaveDoc<TIncome>(x.A, 100, Day(2026, 3, 2));
             SaveDoc<TExpense>(x.B, 50, Day(2026, 3, 2));
         },
         "AB", argtMonths, arvtMinMax, Day(2026, 3, 1), Day(2026, 3, 31),
         {"Март 26 0.00 150.00"}},
        {"an unchanged dollar account moves with the rates",
         [&](const TAccs &x) { SaveDoc<TIncome>(x.U, 10, Day(2026, 2, 10)); },
         "U", argtMonths, arvtPeriodStartEnd, Day(2026, 2, 1), Day(2026, 4, 30),
         {"Февраль 26 0.00 800.00", "Март 26 800.00 900.00", "Апрель 26 900.00 900.00"}},
        {"an end in the future stops after today's period",
         [&](const TAccs &x) { SaveDoc<TIncome>(x.A, 100, Day(2026, 3, 10)); },
         "A", argtYears, arvtPeriodStartEnd, Day(2026, 1, 1), Day(2099, 12, 31),
         {YearCaption(Date()) + " 0.00 100.00"}},
        {"no checkpoint and no begin: no lines", [](const TAccs &) {}, "A", argtDays, arvtMinMax, null, null, {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The index of the case, taken from its address in the array, keeps the account names of
        // the cases apart, as they share one database.
        const QString n = QString::number(&c - cases);
        const TAccs x{NewAccount(n + " A", Rub), NewAccount(n + " B", Rub), NewAccount(n + " U", Usd)};
        c.Save(x);
        TAccountRemainsFilter filter;
        filter.SetAttrValue("MoneyType", Rub);
        QStringList ids;
        // Turns letters such as "AB" into the ids of this case's accounts.
        for (QChar letter : c.Accounts)
            ids << QString::number(letter == 'A' ? x.A : letter == 'B' ? x.B : x.U);
        filter.SetAttrValue("Accounts", ids.join(';'));
        filter.SetAttrValue("GroupType", c.GroupType);
        filter.SetAttrValue("ValueType", c.ValueType);
        SetRange(filter, c.Begin, c.End);
        EXPECT_EQ(Lines(filter), c.Expected);
    }
}

TEST_F(AccountRemainsData, AnAccountsTextThatIsNoIdListNeverReachesTheQuery)
{
    SaveDoc<TIncome>(A, 100, Day(2026, 3, 1));
    TAccountRemainsFilter filter;
    filter.SetAttrValue("MoneyType", Rub);
    // As a stored report's XML could bring it: parsed, it holds no id, so the
    // query runs as over all accounts instead of failing on spliced text.
    filter.Accounts = QStringLiteral("1) OR (1 = 1");
    const QStringList injected = Lines(filter);
    filter.Accounts.clear();
    EXPECT_EQ(injected, Lines(filter));
    // Two empty lists would be equal as well, so the comparison counts only if there are lines.
    EXPECT_FALSE(injected.isEmpty());
}

TEST_F(AccountRemainsData, AMissingRateStopsTheRunAndNoMoneyTypeIsRefused)
{
    // 20 December is before the first stored rate, 1 January 2026, so these dollars cannot be
    // converted.
    SaveDoc<TIncome>(U, 10, Day(2025, 12, 20));
    TAccountRemainsFilter filter;
    filter.SetAttrValue("MoneyType", Rub);
    SetRange(filter, Day(2025, 12, 1), Day(2025, 12, 31));
    EXPECT_THROW(Lines(filter), EMoneyTypeRateNotFound);
    filter.SetAttrValue("MoneyType", TVariant::Null());
    // Here the constructor itself refuses the filter, before anything is executed.
    EXPECT_THROW(TAccountRemainsReportData{&filter}, EFieldRequired);
}

TEST_F(AccountRemainsData, TheQueryAnswersTheFilterAsItsParameters)
{
    TAccountRemainsFilter filter;
    filter.SetAttrValue("MoneyType", Rub);
    filter.SetAttrValue("GroupType", qint32(argtMonths));
    TAccountRemainsReportData data(&filter);
    EXPECT_EQ(data.GetParamValueByName("MoneyType").AsInt64(), Rub);
    EXPECT_EQ(data.GetParamValueByName("GroupType").AsInteger(), argtMonths);
    // The filter was given no value type, so this is its default.
    EXPECT_EQ(data.GetParamValueByName("ValueType").AsInteger(), arvtMinMax);
    // An unknown name gives -1 and does not throw.
    EXPECT_EQ(data.FindParam("Nothing"), -1);
}

} // namespace
