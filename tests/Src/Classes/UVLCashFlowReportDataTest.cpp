#include "IncomeExpenseTestEnv.h"
#include "UVLAccountAdjust.h"
#include "UVLAccountBalanceReportData.h"
#include "UVLCashFlowReportData.h"
#include "UVLExpense.h"
#include "UVLIncome.h"
#include "UVLMoneyType.h"

#include <gtest/gtest.h>

namespace {

// A kind as its adjuster's table and sign; "diff" for a rate difference.
QString UVLCashFlowKindName(int kind)
{
    TAccountAdjust &adjust = GetAccountAdjust();
    if (kind >= adjust.GetCount())
        return QStringLiteral("diff");
    const TAccountAdjuster *adj = adjust.GetItem(kind);
    return adj->RecordClass->GetTableName() + (adj->Subtract ? QLatin1Char('-') : QLatin1Char('+'));
}

// Keeps the number of rows read, before the grouping in memory.
class TCountingCashFlowData : public TCashFlowReportData
{
public:
    int Loaded = 0;

protected:
    void DoAfterLoad() override
    {
        Loaded = RowCount();
        TCashFlowReportData::DoAfterLoad();
    }
};

// The rows of a cash flow as texts.
class CashFlowRows : public IncomeExpenseData
{
protected:
    static void March(TCashFlowReportData &data)
    {
        data.Filter()->DateRange->SetAttrValue("DateRangeType", qint32(drtCustom));
        data.Filter()->DateRange->SetAttrValue("BeginDate", Day(2026, 3, 1));
        data.Filter()->DateRange->SetAttrValue("EndDate", Day(2026, 3, 31));
    }
    static QString Values(const QList<double> &values)
    {
        QStringList texts;
        for (double v : values)
            texts << QString::number(v, 'f', 2);
        return texts.join('/');
    }
    // "date kind account amount | remains" per row; the opening first and the end last.
    QStringList FlowRows(TCashFlowReportData &data)
    {
        data.Prepare();
        data.Execute();
        QStringList rows{"open " + Values(data.InitRemains())};
        const int date = data.FieldIndex("TransactionDateDisplay"), kind = data.FieldIndex("ObjectType"),
                  account = data.FieldIndex("Account"), amount = data.FieldIndex("Amount");
        for (int i = 0; i < data.RowCount(); ++i) {
            const TAttrList *r = data.GetRow(i);
            QList<double> remains;
            data.GetRemains(i, remains);
            const bool difference = r->GetValue(kind).AsInteger() >= GetAccountAdjust().GetCount();
            rows << QStringLiteral("%1 %2 %3 %4 | %5")
                        .arg(r->GetValue(date).AsString())
                        .arg(UVLCashFlowKindName(r->GetValue(kind).AsInteger()))
                        .arg(difference || data.Filter()->GroupType != cfgtNone
                                 ? QStringLiteral("-")
                                 : Names.value(r->GetValue(account).AsInt64(), "?"))
                        .arg(r->GetValue(amount).AsDouble(), 0, 'f', 2)
                        .arg(Values(remains));
        }
        QList<double> end;
        data.GetEndRemains(end);
        rows << "end " + Values(end);
        return rows;
    }
};

// Before March: 1000 roubles on the wallet, 10 dollars. In March: an income,
// a transfer from the wallet to the card, expenses in both money types on
// the 5th and two rouble expenses on the 20th, after the dollar rose from 80 to 90.
class CashFlowData : public CashFlowRows
{
protected:
    void SetUp() override
    {
        CashFlowRows::SetUp();
        if (HasFatalFailure())
            return;
        SaveRate(Usd, Rub, 80, Day(2026, 1, 1));
        SaveRate(Usd, Rub, 90, Day(2026, 3, 15));
        SaveDoc<TIncome>(A, 1000, Day(2026, 2, 20));
        SaveDoc<TIncome>(U, 10, Day(2026, 2, 20));
        SaveDoc<TIncome>(A, 500, Day(2026, 3, 1));
        SaveTransfer(100, 100, Day(2026, 3, 3));
        SaveDoc<TExpense>(A, 50, Day(2026, 3, 5));
        SaveDoc<TExpense>(U, 2, Day(2026, 3, 5));
        SaveDoc<TExpense>(A, 10, Day(2026, 3, 20));
        SaveDoc<TExpense>(B, 20, Day(2026, 3, 20));
    }
};

TEST_F(CashFlowData, EachMoneyTypeKeepsItsOwnRemainsAndATransferIsListedTwice)
{
    TCashFlowReportData data;
    March(data);
    EXPECT_EQ(FlowRows(data), (QStringList{
                                  "open 1000.00/10.00",
                                  "01.03.2026 Income+ A 500.00 | 1500.00/10.00",
                                  "03.03.2026 MoneyTransfer+ B 100.00 | 1600.00/10.00",
                                  "03.03.2026 MoneyTransfer- A -100.00 | 1500.00/10.00",
                                  "05.03.2026 Expense- A -50.00 | 1450.00/10.00",
                                  "05.03.2026 Expense- U -2.00 | 1450.00/8.00",
                                  "20.03.2026 Expense- B -20.00 | 1430.00/8.00",
                                  "20.03.2026 Expense- A -10.00 | 1420.00/8.00",
                                  "end 1420.00/8.00",
                              }));
    EXPECT_EQ(data.MoneyTypes(), (TIdArray{Rub, Usd}));
}

TEST_F(CashFlowData, ConvertedTheRatesDriftShowsOncePerDateAndAtTheClose)
{
    struct TCase
    {
        const char *Name;
        qint32 GroupType;
        TVariant End;
        QStringList Expected;
    };
    const TCase cases[] = {
        {"by row: one difference after the last row of the 20th", cfgtNone, Day(2026, 3, 31),
         {"open 1800.00", "01.03.2026 Income+ A 500.00 | 2300.00", "03.03.2026 MoneyTransfer+ B 100.00 | 2400.00",
          "03.03.2026 MoneyTransfer- A -100.00 | 2300.00", "05.03.2026 Expense- A -50.00 | 2250.00",
          "05.03.2026 Expense- U -160.00 | 2090.00", "20.03.2026 Expense- B -20.00 | 2070.00",
          "20.03.2026 Expense- A -10.00 | 2060.00", "20.03.2026 diff - 80.00 | 2140.00", "end 2140.00"}},
        {"no closing row while the rate stays", cfgtNone, Day(2026, 3, 14),
         {"open 1800.00", "01.03.2026 Income+ A 500.00 | 2300.00", "03.03.2026 MoneyTransfer+ B 100.00 | 2400.00",
          "03.03.2026 MoneyTransfer- A -100.00 | 2300.00", "05.03.2026 Expense- A -50.00 | 2250.00",
          "05.03.2026 Expense- U -160.00 | 2090.00", "end 2090.00"}},
        {"by month: the differences summed into their kind", cfgtMonth, Day(2026, 3, 31),
         {"open 1800.00", "Март 26 Income+ - 500.00 | 2300.00", "Март 26 MoneyTransfer+ - 100.00 | 2400.00",
          "Март 26 Expense- - -240.00 | 2160.00", "Март 26 MoneyTransfer- - -100.00 | 2060.00", "Март 26 diff - 80.00 | 2140.00",
          "end 2140.00"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TCashFlowReportData data;
        March(data);
        data.Filter()->DateRange->SetAttrValue("EndDate", c.End);
        data.Filter()->SetAttrValue("MoneyType", Rub);
        data.Filter()->SetAttrValue("GroupType", c.GroupType);
        EXPECT_EQ(FlowRows(data), c.Expected);
    }
}

TEST_F(CashFlowData, TheCloseAfterTheLastRowAddsTheRatesMove)
{
    // Only the dollar account, so nothing happens after the 5th.
    TCashFlowReportData data;
    March(data);
    data.Filter()->SetAttrValue("Accounts", QString::number(U));
    data.Filter()->SetAttrValue("MoneyType", Rub);
    EXPECT_EQ(FlowRows(data), (QStringList{"open 800.00", "05.03.2026 Expense- U -160.00 | 640.00",
                                           "31.03.2026 diff - 80.00 | 720.00", "end 720.00"}));
}

TEST_F(CashFlowData, AnOpenStartOpensAtZeroAndLongListsFilterInMemory)
{
    const QString shortList = QStringLiteral("%1;%2").arg(A).arg(U);
    for (const QString &list : {shortList, shortList + QStringLiteral(";900000001;900000002")}) {
        TCashFlowReportData data;
        data.Filter()->DateRange->SetAttrValue("DateRangeType", qint32(drtCustom));
        data.Filter()->DateRange->SetAttrValue("EndDate", Day(2026, 2, 28));
        data.Filter()->SetAttrValue("Accounts", list);
        EXPECT_EQ(FlowRows(data), (QStringList{"open 0.00/0.00", "20.02.2026 Income+ U 10.00 | 0.00/10.00",
                                               "20.02.2026 Income+ A 1000.00 | 1000.00/10.00", "end 1000.00/10.00"}))
            << list.toStdString();
    }
}

// A paid payment that adds nothing to its credit, and an increase that pays nothing back, move an
// account once, not twice: the part of the payment with no sum is no movement and gets no row, empty
// in its own money type or 0,00 converted.
TEST_F(CashFlowData, APaymentListsOnlyThePartsThatMoveMoney)
{
    // In April: a lending of 300 from A with a payment of 100 + 5 back and an increase of 50; a
    // borrowing of 1000 onto B with a payment of 200 + 10. The start: A 1340, B 80, U 8 dollars.
    auto lending = NewCredit<TLending>("Заём соседу", A, 300, Day(2026, 4, 2));
    AddPayment(*lending, Day(2026, 4, 10), 100, 5, cpsExecuted);
    AddPayment(*lending, Day(2026, 4, 12), 0, 0, cpsExecuted, 50);
    lending->Save();
    auto borrowing = NewCredit<TBorrowing>("Кредит на ремонт", B, 1000, Day(2026, 4, 3));
    AddPayment(*borrowing, Day(2026, 4, 15), 200, 10, cpsExecuted);
    borrowing->Save();
    struct TCase
    {
        const char *Name;
        TId MoneyType;
        QStringList Expected;
    };
    const TCase cases[] = {
        {"as they are", 0,
         {"open 1420.00/8.00", "02.04.2026 Lending- A -300.00 | 1120.00/8.00",
          "03.04.2026 Borrowing+ B 1000.00 | 2120.00/8.00", "10.04.2026 LendingPayment+ A 105.00 | 2225.00/8.00",
          "12.04.2026 LendingPayment- A -50.00 | 2175.00/8.00",
          "15.04.2026 BorrowingPayment- B -210.00 | 1965.00/8.00", "end 1965.00/8.00"}},
        // The dollar at 90 all month: 1420 + 8 x 90 at the start.
        {"in roubles", Rub,
         {"open 2140.00", "02.04.2026 Lending- A -300.00 | 1840.00", "03.04.2026 Borrowing+ B 1000.00 | 2840.00",
          "10.04.2026 LendingPayment+ A 105.00 | 2945.00", "12.04.2026 LendingPayment- A -50.00 | 2895.00",
          "15.04.2026 BorrowingPayment- B -210.00 | 2685.00", "end 2685.00"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TCashFlowReportData data;
        data.Filter()->DateRange->SetAttrValue("DateRangeType", qint32(drtCustom));
        data.Filter()->DateRange->SetAttrValue("BeginDate", Day(2026, 4, 1));
        data.Filter()->DateRange->SetAttrValue("EndDate", Day(2026, 4, 30));
        if (c.MoneyType)
            data.Filter()->SetAttrValue("MoneyType", c.MoneyType);
        EXPECT_EQ(FlowRows(data), c.Expected);
    }
    // Summed by the database per month and kind: five kinds, each with its sum.
    TCashFlowReportData months;
    months.Filter()->DateRange->SetAttrValue("DateRangeType", qint32(drtCustom));
    months.Filter()->DateRange->SetAttrValue("BeginDate", Day(2026, 4, 1));
    months.Filter()->DateRange->SetAttrValue("EndDate", Day(2026, 4, 30));
    months.Filter()->SetAttrValue("GroupType", qint32(cfgtMonth));
    const QStringList rows = FlowRows(months);
    EXPECT_EQ(rows.size(), 7) << rows.join('\n').toStdString();
    for (const QString &row : rows)
        EXPECT_FALSE(row.contains(" 0.00 |")) << row.toStdString();
}

TEST_F(CashFlowData, KindsAreNamedAndAMissingRateStopsTheRun)
{
    TCashFlowReportData data;
    March(data);
    data.Filter()->SetAttrValue("MoneyType", Rub);
    data.Prepare();
    data.Execute();
    const int display = data.FieldIndex("ObjectTypeDisplay");
    EXPECT_FALSE(data.GetRow(0)->GetValue(display).AsString().isEmpty());
    EXPECT_EQ(data.GetRow(data.RowCount() - 1)->GetValue(display).AsString(), "Курсовая разница");

    SaveDoc<TExpense>(U, 1, Day(2025, 12, 10));
    TCashFlowReportData december;
    december.Filter()->DateRange->SetAttrValue("DateRangeType", qint32(drtCustom));
    december.Filter()->DateRange->SetAttrValue("BeginDate", Day(2025, 12, 1));
    december.Filter()->DateRange->SetAttrValue("EndDate", Day(2025, 12, 31));
    december.Filter()->SetAttrValue("MoneyType", Rub);
    december.Prepare();
    try {
        december.Execute();
        FAIL();
    } catch (const EMoneyTypeRateNotFound &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Не найден курс обмена валют")) << e.what();
    }
}

TEST_F(CashFlowData, TheDatabaseGroupsThePeriodsAsTheMemoryDoes)
{
    SaveEveryKind();
    // A week and a year turning between a Monday and a Sunday, and cents that
    // binary fractions do not hold.
    SaveDoc<TExpense>(A, 7, Day(2025, 12, 29));
    SaveDoc<TIncome>(U, 3, Day(2026, 1, 4));
    SaveDoc<TExpense>(A, 0.1, Day(2026, 1, 4));
    SaveDoc<TExpense>(A, 0.2, Day(2026, 1, 5));
    const QString shortList = QStringLiteral("%1;%2").arg(A).arg(U);
    struct TFilter
    {
        const char *Name;
        TVariant Begin, End;
        QString Accounts;
    };
    const TFilter filters[] = {
        {"every movement, every account", Day(2025, 1, 1), Day(2026, 12, 31), QString()},
        {"March", Day(2026, 3, 1), Day(2026, 3, 31), QString()},
        {"an open start, a short list", TVariant(), Day(2026, 3, 4), shortList},
        {"a long list, filtered in memory", Day(2026, 1, 1), Day(2026, 3, 31),
         shortList + QStringLiteral(";900000001;900000002")},
    };
    const std::pair<qint32, const char *> groupings[] = {
        {cfgtDay, "day"}, {cfgtWeek, "week"}, {cfgtMonth, "month"}, {cfgtYear, "year"}};
    // Every column a report reads, but the account: a grouped row takes it from any of its movements.
    const auto rows = [](TCashFlowReportData &data) {
        data.Prepare();
        data.Execute();
        QStringList texts{"open " + Values(data.InitRemains())};
        for (int i = 0; i < data.RowCount(); ++i) {
            const TAttrList *r = data.GetRow(i);
            QStringList cells;
            for (const char *column : {"TransactionDate", "TransactionDateDisplay", "ObjectType", "ObjectTypeDisplay",
                                       "MoneyType", "MoneyType.Sign"})
                cells << r->GetValue(data.FieldIndex(column)).AsString();
            QList<double> remains;
            data.GetRemains(i, remains);
            texts << cells.join(' ')
                         + QStringLiteral(" %1 | %2")
                               .arg(r->GetValue(data.FieldIndex("Amount")).AsDouble(), 0, 'f', 2)
                               .arg(Values(remains));
        }
        QList<double> end;
        data.GetEndRemains(end);
        return texts << "end " + Values(end);
    };
    for (const auto &[grouping, groupingName] : groupings)
        for (const TFilter &f : filters) {
            SCOPED_TRACE(std::string(groupingName) + ", " + f.Name);
            TCountingCashFlowData inSQL, inMemory;
            inMemory.GroupsInSQL = false;
            for (TCashFlowReportData *data : {static_cast<TCashFlowReportData *>(&inSQL),
                                              static_cast<TCashFlowReportData *>(&inMemory)}) {
                data->Filter()->DateRange->SetAttrValue("DateRangeType", qint32(drtCustom));
                data->Filter()->DateRange->SetAttrValue("BeginDate", f.Begin);
                data->Filter()->DateRange->SetAttrValue("EndDate", f.End);
                data->Filter()->SetAttrValue("Accounts", f.Accounts);
                data->Filter()->SetAttrValue("GroupType", grouping);
            }
            const QStringList expected = rows(inMemory), actual = rows(inSQL);
            EXPECT_EQ(actual, expected);
            EXPECT_GE(expected.size(), 4);
            // The sums come from the database: fewer rows read than movements.
            EXPECT_LT(inSQL.Loaded, inMemory.Loaded);
        }
}

// The household of SaveHalfKopeckHousehold in roubles, January to March 2026, worked out by hand.
// A converted amount is rounded to the kopeck (36,70 € are 3 730,56 р., 13,30 € are 1 351,95 р.),
// and each day's remains are each money type's remains at that day's rate, rounded to the kopeck:
//   31.12.2025 nothing: opening 0;
//   10.01, 12.01, 20.01: 50 000 + 200 € x 100 + 100 $ x 80 = 78 000,00, as the incomes add up;
//   01.02 the new rates: 60 000 + 100 $ x 90 + 200 € x 101,65 = 89 330,00, moved 88 000,00: 1 330,00;
//   05.02 60 000 + 9 000 + 163,30 € x 101,65 (16 599,445) = 85 599,45, moved 85 599,44: 0,01;
//   10.02, 12.02, 01.03 nothing new but the movements: 83 799,45, 83 709,45, 85 709,45;
//   10.03 61 910 + 7 200 + 150 € x 101,65 (15 247,50) = 84 357,50, moved 85 709,45 - 1 351,95: no difference;
//   31.03 the same rates: no closing difference. It ends on 84 357,50, the balances' sum.
class CashFlowHalfKopecks : public CashFlowRows
{
protected:
    void SetUp() override
    {
        CashFlowRows::SetUp();
        if (HasFatalFailure())
            return;
        SaveHalfKopeckHousehold();
    }
};

TEST_F(CashFlowHalfKopecks, ConvertedTheRowsAndTheRateDifferencesEndOnTheBalancesTheOtherReportsGive)
{
    struct TCase
    {
        const char *Name;
        qint32 GroupType;
        QStringList Expected;
    };
    const TCase cases[] = {
        {"by row", cfgtNone,
         {"open 0.00", "10.01.2026 Income+ A 50000.00 | 50000.00", "12.01.2026 Income+ E 20000.00 | 70000.00",
          "20.01.2026 Income+ U 8000.00 | 78000.00", "01.02.2026 Income+ A 10000.00 | 88000.00",
          "01.02.2026 diff - 1330.00 | 89330.00", "05.02.2026 Expense- E -3730.56 | 85599.44",
          "05.02.2026 diff - 0.01 | 85599.45", "10.02.2026 Expense- U -1800.00 | 83799.45",
          "12.02.2026 Expense- B -90.00 | 83709.45", "01.03.2026 Income+ A 2000.00 | 85709.45",
          "10.03.2026 Expense- E -1351.95 | 84357.50", "end 84357.50"}},
        {"by month: each month's differences in one row", cfgtMonth,
         {"open 0.00", "Январь 26 Income+ - 78000.00 | 78000.00", "Февраль 26 Income+ - 10000.00 | 88000.00",
          "Февраль 26 Expense- - -5620.56 | 82379.44", "Февраль 26 diff - 1330.01 | 83709.45",
          "Март 26 Income+ - 2000.00 | 85709.45", "Март 26 Expense- - -1351.95 | 84357.50", "end 84357.50"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TCashFlowReportData data;
        data.Filter()->DateRange->SetAttrValue("DateRangeType", qint32(drtCustom));
        data.Filter()->DateRange->SetAttrValue("BeginDate", Day(2026, 1, 1));
        data.Filter()->DateRange->SetAttrValue("EndDate", Day(2026, 3, 31));
        data.Filter()->SetAttrValue("MoneyType", Rub);
        data.Filter()->SetAttrValue("GroupType", c.GroupType);
        EXPECT_EQ(FlowRows(data), c.Expected);
    }
    // "Остатки на счетах" at today's rates, the last ones: 62 000 - 90 + 7 200 + 15 247,50.
    TAccountBalanceReportData balances;
    balances.Filter()->SetAttrValue("MoneyType", Rub);
    balances.Prepare();
    balances.Execute();
    double total = 0;
    for (int i = 0; i < balances.RowCount(); ++i)
        total += balances.GetRow(i)->GetValue(balances.FieldIndex("Balance")).AsDouble();
    EXPECT_EQ(QString::number(total, 'f', 2), "84357.50");
}

} // namespace
