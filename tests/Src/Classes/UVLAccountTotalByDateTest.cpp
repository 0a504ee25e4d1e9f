/*
 * Rebuilds the table of account totals by date and checks its rows, called checkpoints here,
 * together with the totals date of each account. An operation saved before that date pulls it
 * back, and Rebuild then recomputes from there and moves it forward again. Rows reads the
 * checkpoints as stored, while BalanceBefore reads them through the sub-select that reports use.
 * The last test mixes all kinds of operations at random and compares checkpoints, balances and
 * sums taken straight from the operation tables.
 */
#include "CreditTestEnv.h"
#include "LargeSumsTable.h"
#include "UKQueryWorks.h"
#include "UKUtil.h"
#include "UVLAccountTotalByDate.h"
#include "UVLMoneyExchange.h"
#include "UVLMoneyTransfer.h"

#include <QRandomGenerator>

namespace {

class AccountTotals : public TCreditDbTest
{
protected:
    struct TRow
    {
        TDateTime Date;
        double Total;
        // Dates must be equal, while totals may differ by less than 0.000001, which takes up the
        // noise of adding doubles.
        bool operator==(const TRow &o) const { return Date == o.Date && std::fabs(Total - o.Total) < 0.000001; }
    };

    QList<TRow> Rows(TId account)
    {
        // The order matters: tests compare the rows with a list by position.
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
        // The sub-select goes into the outer query as text. Its :D stays a named parameter there
        // and is set below like the account.
        const QString last = Storage->GetSQLText(MakeLastTotalBeforeQuery("Total", "a.Id", ":D"));
        // With no checkpoint before the date the sub-select gives NULL, which COALESCE turns into
        // a balance of 0.
        select->SetFields("COALESCE((" + last + "), 0)");
        select->SetWhere("a.Id = :Account");
        IQueryPtr q = Storage->CreateQuery(select);
        q->SetParamValueByName("D", date);
        q->SetParamValueByName("Account", account);
        q->Execute();
        // Not an ASSERT, because a fatal assertion needs a function that returns void.
        EXPECT_TRUE(q->Next());
        return q->GetValue(0).AsDouble();
    }

    // An empty id list takes in all accounts, and a Null toDate sets no upper limit.
    void Rebuild(const TIdArray &ids = {}, const TVariant &toDate = TVariant::Null())
    {
        RebuildAccountTotals(ids, Storage, toDate);
    }
};

TEST_F(AccountTotals, LastTotalQueryIsASubSelectOverTheCheckpoints)
{
    // Descending order with FIRST 1 picks the newest checkpoint. The strict comparison leaves out
    // the one of the given day itself, which already includes that day's operations.
    const QString sql = Storage->GetSQLText(MakeLastTotalBeforeQuery("Total", "a.Id", "a.TotalInvalidDate"));
    EXPECT_EQ(sql.toStdString(), "SELECT FIRST 1 AccountTotalByDate.Total\r\nFROM AccountTotalByDate AccountTotalByDate\r\n"
                   "WHERE AccountTotalByDate.Account = a.Id AND AccountTotalByDate.TotalDate < a.TotalInvalidDate\r\n"
                   "ORDER BY AccountTotalByDate.TotalDate DESC");
}

TEST_F(AccountTotals, SameDayIncomeAndExpenseWriteNoCheckpoint)
{
    SaveDoc<TIncome>(A, 50, Day(2026, 1, 5));
    // +100 and -100 on one day leave the total at 50, so 10 January gets no row.
    SaveDoc<TIncome>(A, 100, Day(2026, 1, 10));
    SaveDoc<TExpense>(A, 100, Day(2026, 1, 10));
    Rebuild();
    EXPECT_EQ(Rows(A), QList<TRow>({{Day(2026, 1, 5), 50}}));
    // The totals date still moves past 10 January to the day after it, because that day was read
    // even though it wrote nothing.
    EXPECT_EQ(InvalidDate(A).AsDateTime(), Day(2026, 1, 11));
}

TEST_F(AccountTotals, ThreeDatesFromANullInvalidDateGiveRunningBalancesFromZero)
{
    SaveDoc<TIncome>(A, 100, Day(2026, 3, 1));
    SaveDoc<TExpense>(A, 30.25, Day(2026, 3, 2));
    // Joins the expense of the same day in one row: 100 - 30.25 + 10 = 79.75. The 5 taken off on 9
    // March then makes 74.75.
    SaveDoc<TIncome>(A, 10, Day(2026, 3, 2));
    SaveDoc<TExpense>(A, 5, Day(2026, 3, 9));
    SaveDoc<TIncome>(B, 7, Day(2026, 3, 4));
    ASSERT_TRUE(InvalidDate(A).IsNull());
    Rebuild({A});
    EXPECT_EQ(Rows(A), QList<TRow>({{Day(2026, 3, 1), 100}, {Day(2026, 3, 2), 79.75}, {Day(2026, 3, 9), 74.75}}));
    EXPECT_EQ(InvalidDate(A).AsDateTime(), Day(2026, 3, 10));
    EXPECT_TRUE(Rows(B).isEmpty()); // not selected
    EXPECT_TRUE(InvalidDate(B).IsNull());
    // The row of 2 March holds the total at the end of that day, so the balance before it comes
    // from the row of 1 March.
    EXPECT_DOUBLE_EQ(BalanceBefore(A, Day(2026, 3, 2)), 100.0);
    EXPECT_DOUBLE_EQ(BalanceBefore(A, Day(2026, 3, 1)), 0.0);
    EXPECT_DOUBLE_EQ(BalanceBefore(A, Day(2027, 1, 1)), Balance(A));

    // A later change reuses the checkpoints before it and recomputes the rest.
    SaveDoc<TExpense>(A, 4.75, Day(2026, 3, 5));
    EXPECT_EQ(InvalidDate(A).AsDateTime(), Day(2026, 3, 5));
    // Starts from the 79.75 of 2 March: 79.75 - 4.75 = 75 on 5 March, then 75 - 5 = 70 on 9 March,
    // where 74.75 stood before.
    Rebuild();
    EXPECT_EQ(Rows(A), QList<TRow>({{Day(2026, 3, 1), 100}, {Day(2026, 3, 2), 79.75}, {Day(2026, 3, 5), 75},
                                    {Day(2026, 3, 9), 70}}));
    // B was left out of the first rebuild and comes in now, as this one names no accounts.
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
    // Stops at 10 April. The row of 2 April is new, the one of 20 April keeps its 30 although the
    // sum up to it is now 31, and 25 April gets none. The totals date of 11 April marks where the
    // rows stop being valid.
    Rebuild({}, Day(2026, 4, 10));
    EXPECT_EQ(Rows(A), QList<TRow>({{Day(2026, 4, 1), 10}, {Day(2026, 4, 2), 11}, {Day(2026, 4, 20), 30}}));
    EXPECT_EQ(InvalidDate(A).AsDateTime(), Day(2026, 4, 11));
    Rebuild();
    EXPECT_EQ(Rows(A), QList<TRow>({{Day(2026, 4, 1), 10}, {Day(2026, 4, 2), 11}, {Day(2026, 4, 20), 31},
                                    {Day(2026, 4, 25), 33}}));
    EXPECT_EQ(InvalidDate(A).AsDateTime(), Day(2026, 4, 26));
}

TEST_F(AccountTotals, CheckpointsValidPastToDateStayUntilAnEarlierChange)
{
    SaveDoc<TIncome>(A, 10, Day(2026, 4, 1));
    Rebuild({}, Day(2026, 4, 10));
    ASSERT_EQ(InvalidDate(A).AsDateTime(), Day(2026, 4, 11));
    // B has no operation at all but still gets the day after ToDate.
    ASSERT_EQ(InvalidDate(B).AsDateTime(), Day(2026, 4, 11));
    // After the valid-from date: read only by a rebuild that reaches it.
    SaveDoc<TIncome>(A, 5, Day(2026, 4, 25));
    Rebuild({}, Day(2026, 4, 10));
    EXPECT_EQ(Rows(A), QList<TRow>({{Day(2026, 4, 1), 10}}));
    EXPECT_EQ(InvalidDate(A).AsDateTime(), Day(2026, 4, 11));
    // This range reaches 25 April, so 10 + 5 = 15 is written. The totals date becomes the day
    // after ToDate, 1 May, and not the day after the last operation.
    Rebuild({}, Day(2026, 4, 30));
    EXPECT_EQ(Rows(A), QList<TRow>({{Day(2026, 4, 1), 10}, {Day(2026, 4, 25), 15}}));
    EXPECT_EQ(InvalidDate(A).AsDateTime(), Day(2026, 5, 1));
    // Before it, on one account: that one is rebuilt.
    SaveDoc<TIncome>(B, 7, Day(2026, 4, 5));
    // Only B has a totals date, 5 April, inside this range. A is valid up to 1 May, so its row of
    // 25 April must survive a rebuild to an earlier date.
    Rebuild({}, Day(2026, 4, 10));
    EXPECT_EQ(Rows(B), QList<TRow>({{Day(2026, 4, 5), 7}}));
    EXPECT_EQ(Rows(A), QList<TRow>({{Day(2026, 4, 1), 10}, {Day(2026, 4, 25), 15}}));
}

TEST_F(AccountTotals, NothingAfterTheInvalidDateKeepsIt)
{
    SaveDoc<TIncome>(A, 10, Day(2026, 4, 1));
    Rebuild();
    const TVariant before = InvalidDate(A);
    // The totals date already stands at 2 April, the day after the only operation, so there is
    // nothing left to read.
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
    // Not yet executed, so the first rebuild shows the 1000 of the credit and no row for 1 June.
    AddPayment(*c, Day(2026, 6, 1), 100, 10);
    c->Save();
    Rebuild();
    EXPECT_EQ(Rows(A), QList<TRow>({{Day(2026, 5, 1), 1000}}));
    // Once executed, the payment takes both of its amounts off the account: 1000 - 100 - 10 = 890.
    c->Payments()->Payment(0)->SetAttrValue("Status", qint32(cpsExecuted));
    c->Save();
    Rebuild();
    EXPECT_EQ(Rows(A), QList<TRow>({{Day(2026, 5, 1), 1000}, {Day(2026, 6, 1), 890}}));
    EXPECT_DOUBLE_EQ(Balance(A), 890.0);
}

// An operation without a date counts before every date: it used to be merged
// as a day of its own, and the NOT NULL date refused its checkpoint, so that
// every rebuild of the account failed.
// Checkpoints hold the sum of the kopecks of the operations as typed, not a running sum of the
// stored doubles rounded after each day.
TEST_F(AccountTotals, CheckpointsOfFourteenDigitSumsAddToTheKopeck)
{
    for (const TLargeSumRun &c : LargeSumRuns)
    {
        SCOPED_TRACE(c.Account);
        const TId account = NewAccount(c.Account, Rub);
        // Each operation gets a day of its own, 1 + i, and so a checkpoint of its own. The rows
        // then line up with the operations of the run by index.
        for (int i = 0; i < c.Ops.size(); ++i)
        {
            const TLargeSumOp &op = c.Ops[i];
            if (op.Income)
                SaveDoc<TIncome>(account, StrToCurr(op.Sum), Day(2026, 4, 1 + i));
            else
                SaveDoc<TExpense>(account, StrToCurr(op.Sum), Day(2026, 4, 1 + i));
        }
        Rebuild({account});
        const QList<TRow> rows = Rows(account);
        // A fatal check, because the loop below uses the index of a row to read c.Ops.
        ASSERT_EQ(rows.size(), c.Ops.size());
        for (int i = 0; i < rows.size(); ++i)
            EXPECT_EQ(CurrToStr(RoundToDigits(TCurrency::FromDouble(rows[i].Total), -2)), c.Ops[i].Balance)
                << i;
    }
}

TEST_F(AccountTotals, UndatedOperationsJoinTheRunningTotalAheadOfTheFirstDay)
{
    SaveDoc<TIncome>(A, 5, TVariant::Null());
    SaveDoc<TIncome>(A, 100, Day(2026, 2, 10));
    // The undated operations make 5 - 1 = 4, which goes into the first dated row: 4 + 100 = 104.
    // They get no row themselves.
    SaveDoc<TExpense>(A, 1, TVariant::Null());
    ASSERT_NO_THROW(Rebuild());
    EXPECT_EQ(Rows(A), QList<TRow>({{Day(2026, 2, 10), 104}}));
    EXPECT_DOUBLE_EQ(Balance(A), 104.0);

    // An earlier dated operation rebuilds from zero, the undated ones again included.
    SaveDoc<TIncome>(A, 1, Day(2026, 2, 1));
    // 1 February is now the first day and takes the undated 4: 4 + 1 = 5, then 5 + 100 = 105 on 10
    // February. Leaving them out of this second run would give 1 and 101.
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
    // A already has a valid checkpoint for 1 July and B has none, so the failed run has both old
    // rows and an empty account to leave alone.
    SaveDoc<TIncome>(A, 1, Day(2026, 7, 2));
    SaveDoc<TIncome>(A, 2, Day(2026, 7, 3));
    SaveDoc<TIncome>(B, 2, Day(2026, 7, 3));
    const QList<TRow> rowsA = Rows(A);
    const TVariant invalidA = InvalidDate(A);
    const TVariant invalidB = InvalidDate(B);
    Exec("CREATE EXCEPTION E_TOTAL_TEST 'refused'");
    // Refuses the row of 3 July but lets the one of 2 July through, so the run can fail after it
    // has already written something.
    Exec("CREATE TRIGGER T_TOTAL_TEST FOR AccountTotalByDate BEFORE INSERT AS BEGIN "
         "IF (NEW.TotalDate = '2026-07-03') THEN EXCEPTION E_TOTAL_TEST; END");
    EXPECT_ANY_THROW(Rebuild());
    EXPECT_EQ(Rows(A), rowsA);
    EXPECT_EQ(InvalidDate(A).AsDateTime(), invalidA.AsDateTime());
    EXPECT_TRUE(Rows(B).isEmpty());
    EXPECT_EQ(InvalidDate(B).AsDateTime(), invalidB.AsDateTime());
    // Level 0 means the failed rebuild closed its own transaction; one left open would take in all
    // the work that follows.
    EXPECT_EQ(Storage->GetTransactionLevel(), 0);
    Exec("DROP TRIGGER T_TOTAL_TEST");
    // With the trigger gone the same rebuild goes through, so the failure left nothing behind that
    // blocks another try.
    Rebuild();
    EXPECT_EQ(Rows(B), QList<TRow>({{Day(2026, 7, 3), 2}}));
}

// The balance before a date summed straight from the operation tables of
// every adjuster; an undated operation counts before every date.
double RawBalanceBefore(IStorage &storage, TId account, TDateTime date)
{
    double sum = 0;
    TAccountAdjust &adjust = GetAccountAdjust();
    for (int k = 0; k < adjust.GetCount(); ++k) {
        const TAccountAdjuster *adj = adjust.GetItem(k);
        // Table and column names come from the adjuster, while the account and date are passed as
        // parameters. The IS NULL part is needed because a comparison with NULL is not true in
        // SQL, and undated operations would drop out.
        QString sql = QString("SELECT COALESCE(SUM(%1), 0) FROM %2 WHERE %3 = ? AND (%4 < ? OR %4 IS NULL)")
                          .arg(adj->AmountAttr, adj->RecordClass->GetTableName(), adj->AccountAttr, adj->DateAttr);
        TVariantDynArray params = {account, date};
        // Adds each condition and its value in the same step, so the values stay in the order of
        // the question marks.
        for (int i = 0; i < adj->FilterNames.size(); ++i) {
            sql += QString(" AND %1 = ?").arg(adj->FilterNames[i]);
            params << adj->FilterValues[i];
        }
        // A SUM without GROUP BY gives one row even over an empty table, and COALESCE makes its
        // value 0, so first() has something to read.
        const double v = SqlColumn(storage, sql, params).first().AsDouble();
        sum += adj->Subtract ? -v : v;
    }
    return sum;
}

// Every kind of operation, some undated, edited, deleted and partly rebuilt
// in between; then a full rebuild agrees with the balances and the raw sums.
TEST_F(AccountTotals, RandomMixAgreesWithBalancesAndRawSums)
{
    // The fixed seed gives the same draws each time. A new draw in the loop changes everything
    // after it.
    QRandomGenerator rnd(21091);
    const TId accounts[] = {A, B, NewAccount("Вклад", Rub)};
    auto account = [&] { return accounts[rnd.bounded(3)]; };
    auto amount = [&] { return 1 + rnd.bounded(100000) / 100.0; };
    // Adds 0 to 399 days to 1 January 2025.
    auto day = [&] { return Day(2025, 1, 1) + double(rnd.bounded(400)); };
    std::vector<std::unique_ptr<TIncome>> incomes;
    std::vector<std::unique_ptr<TCredit>> credits;
    for (int step = 0; step < 120; ++step) {
        const TVariant date = rnd.bounded(8) == 0 ? TVariant::Null() : TVariant(day());
        switch (rnd.bounded(10)) {
        case 0:
        case 1:
            incomes.push_back(SaveDoc<TIncome>(account(), amount(), date));
            break;
        case 2:
            SaveDoc<TExpense>(account(), amount(), date);
            break;
        case 3: { // a credit with payments, the first ones executed
            std::unique_ptr<TCredit> c;
            const TDateTime d = day();
            // Half of the time a TLending is made instead, so that operations of the opposite kind
            // are in the mix too.
            if (rnd.bounded(2))
                c = NewCredit(QString("Кредит %1").arg(step), account(), 5000, d);
            else
                c = NewCredit<TLending>(QString("Займ %1").arg(step), account(), 3000, d);
            const int n = 1 + int(rnd.bounded(4));
            // Anything from no payment to all n of them, counted from the first one on.
            const int executed = int(rnd.bounded(n + 1));
            for (int i = 0; i < n; ++i) {
                // The payments lie 30 days apart, so the third one falls on d + 90.
                TCreditPayment *p = AddPayment(*c, d + 30.0 * (i + 1), 100 + i, 5, i < executed ? cpsExecuted : cpsPlanned,
                                               i == 1 ? 12.5 : -1);
                // About a third of the payments draw an account themselves, so a credit and its
                // payments can move different accounts.
                if (rnd.bounded(3) == 0)
                    p->SetAttrValue("Account", account());
            }
            c->Save();
            credits.push_back(std::move(c));
            break;
        }
        case 4: // executes the next planned payment of a credit
            if (!credits.empty()) {
                TCredit &c = *credits[rnd.bounded(quint32(credits.size()))];
                for (int i = 0; i < c.Payments()->LoadedCount(); ++i)
                    if (c.Payments()->Payment(i)->IsPlanned()) {
                        c.Payments()->Payment(i)->SetAttrValue("Status", qint32(cpsExecuted));
                        c.Save();
                        // Executes one payment for each step. A credit without planned payments is
                        // left unsaved.
                        break;
                    }
            }
            break;
        case 5: // moves an income in time, or drops its date
            if (!incomes.empty()) {
                TIncome &i = *incomes[rnd.bounded(quint32(incomes.size()))];
                // The amount stays the same, but checkpoints on both sides of the move change, so
                // the totals date has to go back to the earlier of the two dates.
                i.SetAttrValue("TransferDate", date);
                i.Save();
            }
            break;
        case 6:
            if (!incomes.empty()) {
                const size_t k = rnd.bounded(quint32(incomes.size()));
                DeleteById(TIncome::StoredClass(), Storage, incomes[k]->Id());
                // Removes the object along with its row, so that step 5 cannot pick a deleted
                // income.
                incomes.erase(incomes.begin() + qsizetype(k));
            }
            break;
        case 8: {
            const int from = int(rnd.bounded(3));
            const TId source = accounts[from];
            // Adds 1 or 2 modulo 3, which cannot give from again: from = 2 leads to 0 or 1. The
            // two sides of a transfer are thus different accounts.
            const TId dest = accounts[(from + 1 + int(rnd.bounded(2))) % 3];
            auto t = std::make_unique<TMoneyTransfer>();
            t->SetAttrValue("CalcField", qint32(mtcfFee));
            t->SetAttrValue("Source", source);
            t->SetAttrValue("Dest", dest);
            const double a = amount();
            t->SetAttrValue("Amount", a);
            t->SetAttrValue("DestAmount", a);
            t->SetAttrValue("Comm", Loan);
            t->SetAttrValue("Organization", Bank);
            t->SetAttrValue("TransferDate", date);
            t->Save();
            break;
        }
        case 9: {
            auto e = std::make_unique<TMoneyExchange>();
            const bool toUsd = rnd.bounded(2);
            const double a = amount();
            e->SetAttrValue("CalcField", qint32(mecfRate));
            e->SetAttrValue("Source", toUsd ? account() : U);
            e->SetAttrValue("Dest", toUsd ? U : account());
            e->SetAttrValue("SourceAmount", a);
            // The other side follows at 90 to the dollar and is rounded to hundredths, so 1000
            // becomes 11.11 dollars.
            e->SetAttrValue("DestAmount", toUsd ? RoundToDigits(a / 90, -2) : RoundToDigits(a * 90, -2));
            e->SetAttrValue("Comm", Loan);
            e->SetAttrValue("ExchangeDate", date);
            e->Save();
            break;
        }
        // Rebuilds one account, or all of them up to some date. This leaves the accounts with
        // different totals dates and some outdated rows, which the final rebuild has to put right.
        case 7: // a partial rebuild on the way
            if (rnd.bounded(2))
                Rebuild({account()});
            else
                Rebuild({}, day());
            break;
        }
    }
    Rebuild();
    for (const TId acc : {accounts[0], accounts[1], accounts[2], U}) {
        SCOPED_TRACE(acc);
        const QList<TRow> rows = Rows(acc);
        // Stops before rows.first() and rows.last() are read from an empty list.
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_NEAR(rows.last().Total, Balance(acc), 0.000001);
        // 1 January 2030 is later than any date drawn: the last possible one is 399 + 120 days
        // after 1 January 2025, for a fourth payment. The raw sum therefore holds all operations.
        EXPECT_NEAR(RawBalanceBefore(*Storage, acc, Day(2030, 1, 1)), Balance(acc), 0.005);
        for (int i = 0; i < 10; ++i) {
            // Starts one day after the first checkpoint. Before that BalanceBefore finds no row
            // and gives 0, while the raw sum already includes the undated operations, so the two
            // could rightly differ.
            const TDateTime d = rows.first().Date + 1.0 + double(rnd.bounded(420));
            EXPECT_NEAR(BalanceBefore(acc, d), RawBalanceBefore(*Storage, acc, d), 0.005)
                << DateToStr(d).toStdString();
        }
    }
}

} // namespace
