#include "CreditTestEnv.h"
#include "UKQueryWorks.h"
#include "UVLAccountTotalByDate.h"

#include <QRandomGenerator>

namespace {

class AccountTotals : public TCreditDbTest
{
protected:
    struct TRow
    {
        TDateTime Date;
        double Total;
        bool operator==(const TRow &o) const { return Date == o.Date && std::fabs(Total - o.Total) < 0.000001; }
    };

    QList<TRow> Rows(TId account)
    {
        IQueryPtr q = Storage->CreateQuery(
            "SELECT TotalDate, Total FROM AccountTotalByDate WHERE Account = ? ORDER BY TotalDate");
        q->SetParamValue(0, account);
        q->Execute();
        QList<TRow> rows;
        while (q->Next())
            rows << TRow{q->GetValue(0).AsDateTime(), q->GetValue(1).AsDouble()};
        return rows;
    }

    // The balance just before a date through the checkpoint sub-select, as a report reads it.
    double BalanceBefore(TId account, TDateTime date)
    {
        auto select = std::make_shared<TSelectQueryText>("Account a");
        const QString last = Storage->GetSQLText(MakeLastTotalBeforeQuery("Total", "a.Id", ":D"));
        select->SetFields("COALESCE((" + last + "), 0)");
        select->SetWhere("a.Id = :Account");
        IQueryPtr q = Storage->CreateQuery(select);
        q->SetParamValueByName("D", date);
        q->SetParamValueByName("Account", account);
        q->Execute();
        EXPECT_TRUE(q->Next());
        return q->GetValue(0).AsDouble();
    }

    void Rebuild(const TIdArray &ids = {}, const TVariant &toDate = TVariant::Null())
    {
        RebuildAccountTotals(ids, Storage, toDate);
    }
};

TEST_F(AccountTotals, LastTotalQueryIsASubSelectOverTheCheckpoints)
{
    const QString sql = Storage->GetSQLText(MakeLastTotalBeforeQuery("Total", "a.Id", "a.TotalInvalidDate"));
    EXPECT_EQ(sql.toStdString(), "SELECT FIRST 1 AccountTotalByDate.Total\r\nFROM AccountTotalByDate AccountTotalByDate\r\n"
                   "WHERE AccountTotalByDate.Account = a.Id AND AccountTotalByDate.TotalDate < a.TotalInvalidDate\r\n"
                   "ORDER BY AccountTotalByDate.TotalDate DESC");
}

TEST_F(AccountTotals, SameDayIncomeAndExpenseWriteNoCheckpoint)
{
    SaveDoc<TIncome>(A, 50, Day(2026, 1, 5));
    SaveDoc<TIncome>(A, 100, Day(2026, 1, 10));
    SaveDoc<TExpense>(A, 100, Day(2026, 1, 10));
    Rebuild();
    EXPECT_EQ(Rows(A), QList<TRow>({{Day(2026, 1, 5), 50}}));
    EXPECT_EQ(InvalidDate(A).AsDateTime(), Day(2026, 1, 11));
}

TEST_F(AccountTotals, ThreeDatesFromANullInvalidDateGiveRunningBalancesFromZero)
{
    SaveDoc<TIncome>(A, 100, Day(2026, 3, 1));
    SaveDoc<TExpense>(A, 30.25, Day(2026, 3, 2));
    SaveDoc<TIncome>(A, 10, Day(2026, 3, 2));
    SaveDoc<TExpense>(A, 5, Day(2026, 3, 9));
    SaveDoc<TIncome>(B, 7, Day(2026, 3, 4));
    ASSERT_TRUE(InvalidDate(A).IsNull());
    Rebuild({A});
    EXPECT_EQ(Rows(A), QList<TRow>({{Day(2026, 3, 1), 100}, {Day(2026, 3, 2), 79.75}, {Day(2026, 3, 9), 74.75}}));
    EXPECT_EQ(InvalidDate(A).AsDateTime(), Day(2026, 3, 10));
    EXPECT_TRUE(Rows(B).isEmpty()); // not selected
    EXPECT_TRUE(InvalidDate(B).IsNull());
    EXPECT_DOUBLE_EQ(BalanceBefore(A, Day(2026, 3, 2)), 100.0);
    EXPECT_DOUBLE_EQ(BalanceBefore(A, Day(2026, 3, 1)), 0.0);
    EXPECT_DOUBLE_EQ(BalanceBefore(A, Day(2027, 1, 1)), Balance(A));

    // A later change reuses the checkpoints before it and recomputes the rest.
    SaveDoc<TExpense>(A, 4.75, Day(2026, 3, 5));
    EXPECT_EQ(InvalidDate(A).AsDateTime(), Day(2026, 3, 5));
    Rebuild();
    EXPECT_EQ(Rows(A), QList<TRow>({{Day(2026, 3, 1), 100}, {Day(2026, 3, 2), 79.75}, {Day(2026, 3, 5), 75},
                                    {Day(2026, 3, 9), 70}}));
    EXPECT_EQ(Rows(B), QList<TRow>({{Day(2026, 3, 4), 7}}));
}

TEST_F(AccountTotals, ToDateLeavesLaterCheckpointsUntilTheNextFullRebuild)
{
    SaveDoc<TIncome>(A, 10, Day(2026, 4, 1));
    SaveDoc<TIncome>(A, 20, Day(2026, 4, 20));
    Rebuild();
    ASSERT_EQ(Rows(A).size(), 2);
    SaveDoc<TIncome>(A, 1, Day(2026, 4, 2));
    SaveDoc<TIncome>(A, 2, Day(2026, 4, 25));
    Rebuild({}, Day(2026, 4, 10));
    EXPECT_EQ(Rows(A), QList<TRow>({{Day(2026, 4, 1), 10}, {Day(2026, 4, 2), 11}, {Day(2026, 4, 20), 30}}));
    EXPECT_EQ(InvalidDate(A).AsDateTime(), Day(2026, 4, 11));
    Rebuild();
    EXPECT_EQ(Rows(A), QList<TRow>({{Day(2026, 4, 1), 10}, {Day(2026, 4, 2), 11}, {Day(2026, 4, 20), 31},
                                    {Day(2026, 4, 25), 33}}));
    EXPECT_EQ(InvalidDate(A).AsDateTime(), Day(2026, 4, 26));
}

TEST_F(AccountTotals, NothingAfterTheInvalidDateKeepsIt)
{
    SaveDoc<TIncome>(A, 10, Day(2026, 4, 1));
    Rebuild();
    const TVariant before = InvalidDate(A);
    Rebuild();
    EXPECT_EQ(InvalidDate(A).AsDateTime(), before.AsDateTime());
    // Accounts without operations follow the others' valid-from date...
    EXPECT_EQ(InvalidDate(B).AsDateTime(), before.AsDateTime());
    // ...but with no operation at all and no ToDate nothing is touched, even a Null.
    const TId c = NewAccount("Пустой", Rub);
    Rebuild({c});
    EXPECT_TRUE(InvalidDate(c).IsNull());
    EXPECT_TRUE(Rows(c).isEmpty());
}

TEST_F(AccountTotals, OnlyExecutedCreditPaymentsCount)
{
    auto c = NewCredit("Ипотека", A, 1000, Day(2026, 5, 1));
    AddPayment(*c, Day(2026, 6, 1), 100, 10);
    c->Save();
    Rebuild();
    EXPECT_EQ(Rows(A), QList<TRow>({{Day(2026, 5, 1), 1000}}));
    c->Payments()->Payment(0)->SetAttrValue("Status", qint32(cpsExecuted));
    c->Save();
    Rebuild();
    EXPECT_EQ(Rows(A), QList<TRow>({{Day(2026, 5, 1), 1000}, {Day(2026, 6, 1), 890}}));
    EXPECT_DOUBLE_EQ(Balance(A), 890.0);
}

// An operation without a date counts before every date: it used to be merged
// as a day of its own, and the NOT NULL date refused its checkpoint, so that
// every rebuild of the account failed.
TEST_F(AccountTotals, UndatedOperationsJoinTheRunningTotalAheadOfTheFirstDay)
{
    SaveDoc<TIncome>(A, 5, TVariant::Null());
    SaveDoc<TIncome>(A, 100, Day(2026, 2, 10));
    SaveDoc<TExpense>(A, 1, TVariant::Null());
    ASSERT_NO_THROW(Rebuild());
    EXPECT_EQ(Rows(A), QList<TRow>({{Day(2026, 2, 10), 104}}));
    EXPECT_DOUBLE_EQ(Balance(A), 104.0);

    // An earlier dated operation rebuilds from zero, the undated ones again included.
    SaveDoc<TIncome>(A, 1, Day(2026, 2, 1));
    Rebuild();
    EXPECT_EQ(Rows(A), QList<TRow>({{Day(2026, 2, 1), 5}, {Day(2026, 2, 10), 105}}));
    EXPECT_DOUBLE_EQ(Balance(A), 105.0);

    // Only undated operations: no row, and nothing fails.
    SaveDoc<TIncome>(B, 3, TVariant::Null());
    ASSERT_NO_THROW(Rebuild({B}));
    EXPECT_TRUE(Rows(B).isEmpty());
}

TEST_F(AccountTotals, AFailureHalfWayLeavesRowsAndInvalidDatesAsTheyWere)
{
    SaveDoc<TIncome>(A, 10, Day(2026, 7, 1));
    Rebuild();
    SaveDoc<TIncome>(A, 1, Day(2026, 7, 2));
    SaveDoc<TIncome>(A, 2, Day(2026, 7, 3));
    SaveDoc<TIncome>(B, 2, Day(2026, 7, 3));
    const QList<TRow> rowsA = Rows(A);
    const TVariant invalidA = InvalidDate(A);
    const TVariant invalidB = InvalidDate(B);
    Exec("CREATE EXCEPTION E_TOTAL_TEST 'refused'");
    Exec("CREATE TRIGGER T_TOTAL_TEST FOR AccountTotalByDate BEFORE INSERT AS BEGIN "
         "IF (NEW.TotalDate = '2026-07-03') THEN EXCEPTION E_TOTAL_TEST; END");
    EXPECT_ANY_THROW(Rebuild());
    EXPECT_EQ(Rows(A), rowsA);
    EXPECT_EQ(InvalidDate(A).AsDateTime(), invalidA.AsDateTime());
    EXPECT_TRUE(Rows(B).isEmpty());
    EXPECT_EQ(InvalidDate(B).AsDateTime(), invalidB.AsDateTime());
    EXPECT_EQ(Storage->GetTransactionLevel(), 0);
    Exec("DROP TRIGGER T_TOTAL_TEST");
    Rebuild();
    EXPECT_EQ(Rows(B), QList<TRow>({{Day(2026, 7, 3), 2}}));
}

} // namespace
