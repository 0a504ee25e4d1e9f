// Balances by date, in the same run on one database of 100,000 operations of
// several kinds over ten years on three accounts (inserted with plain
// statements: only reading is measured):
// - an account's balance before a day through the checkpoint sub-select
//   against a SUM over the operation tables;
// - RebuildAccountTotals from scratch against one INSERT ... SELECT that
//   groups the same operations by account and day with a running SUM() OVER.
// Before timing, both paths must give every balance and every daily total
// to the cent.
#include "BenchCheck.h"
#include "UKSysUtils.h"
#include "UVLAccount.h"
#include "UVLAccountAdjust.h"
#include "UVLAccountTotalByDate.h"
#include "VLBenchDatabase.h"

#include <QRandomGenerator>
#include <QSet>
#include <benchmark/benchmark.h>
#include <cmath>
#include <map>

namespace {
constexpr int Operations = 100000;
// Day offsets run from 0 to 3651, that is from 1 January 2016 to 30 December 2025.
constexpr int Days = 3652;
// The number of account and day pairs looked up in one benchmark iteration.
constexpr int Lookups = 200;

// Adds accounts and operations to the database that the base class provides, using its Storage.
// The ids kept here are needed as references by the inserted operations.
struct TBenchDb : TVLBenchDatabase
{
    TId Accounts[3] = {0, 0, 0};
    TId Org = 0, Comm = 0, User = 0, MoneyType = 0;
    QSet<QString> Moving; // tables the program's adjusters read

    // The first placeholder must be the Id, so params start at the second one. The id is returned
    // because later rows refer to it.
    TId Insert(const QString &sql, const TVariantDynArray &params)
    {
        const TId id = Storage->NewId(QString());
        IQueryPtr q = Storage->CreateQuery(sql);
        q->SetParamValue(0, id);
        for (int i = 0; i < params.size(); ++i)
            q->SetParamValue(i + 1, params[i]);
        q->Execute();
        return id;
    }

    TBenchDb()
    {
        // Has to be filled before Fill() runs, which uses it to decide whether transfers and
        // exchanges are made. Names are in upper case for that comparison.
        for (int i = 0; i < GetAccountAdjust().GetCount(); ++i)
            Moving << GetAccountAdjust().GetItem(i)->RecordClass->GetTableName().toUpper();

        // One transaction holds the reference rows and all operations. The currency comes first
        // because the accounts refer to it, and the accounts come before their operations.
        Storage->StartTransaction();
        MoneyType = Insert("INSERT INTO MoneyType (Id, Name, Name_mir) VALUES (?, 'Рубль', 'РУБЛЬ')", {});
        for (int a = 0; a < 3; ++a)
            Accounts[a] = Insert("INSERT INTO Account (Id, Name, Name_mir, Balance, MoneyType, ObjVersion) "
                                 "VALUES (?, ?, ?, 0, ?, 1)",
                                 {QString("Счет %1").arg(a), QString("СЧЕТ %1").arg(a), MoneyType});
        Org = Insert("INSERT INTO Organization (Id, Name, Name_mir) VALUES (?, 'Банк', 'БАНК')", {});
        // Commodity and user are not created here but taken from rows already in the database.
        Comm = Cell("SELECT FIRST 1 Id FROM Commodity").AsInt64();
        User = Cell("SELECT FIRST 1 Id FROM UserVL").AsInt64();
        Fill();
        Storage->Commit();
    }

    // The first column of the first row, or Null when the query returns no row.
    TVariant Cell(const QString &sql)
    {
        IQueryPtr q = Storage->CreateQuery(sql);
        q->Execute();
        return q->Next() ? q->GetValue(0) : TVariant::Null();
    }

    // Incomes and expenses on every account, transfers and exchanges between
    // them, borrowings with executed and planned payments.
    void Fill()
    {
        // The seed is fixed, so each run of the program generates the same operations.
        QRandomGenerator rnd(109);
        auto prepare = [this](const char *sql) { return Storage->CreateQuery(QString::fromUtf8(sql)); };
        // These five statements are created once and executed many times. Their ids come from the
        // database sequence, since nothing has to refer to those rows.
        IQueryPtr income = prepare("INSERT INTO Income (Id, Account, MoneyType, Total, TotalItems, TransferDate, ObjVersion) "
                                   "VALUES (NEXT VALUE FOR IdGen, ?, ?, ?, ?, ?, 1)");
        IQueryPtr expense = prepare("INSERT INTO Expense (Id, Account, MoneyType, Total, TotalItems, TransferDate, ObjVersion, "
                                    "Disc, DiscPercent, DiscType, DiscInPrice) VALUES (NEXT VALUE FOR IdGen, ?, ?, ?, ?, ?, 1, 0, 0, 0, 0)");
        IQueryPtr transfer = prepare("INSERT INTO MoneyTransfer (Id, Source, Amount, Dest, DestAmount, Organization, "
                                     "TransferDate, Comm, ObjVersion) VALUES (NEXT VALUE FOR IdGen, ?, ?, ?, ?, ?, ?, ?, 1)");
        IQueryPtr exchange = prepare("INSERT INTO MoneyExchange (Id, Source, SourceAmount, Dest, DestAmount, ExchangeDate, "
                                     "Comm, ObjVersion) VALUES (NEXT VALUE FOR IdGen, ?, ?, ?, ?, ?, ?, 1)");
        IQueryPtr payment = prepare("INSERT INTO BorrowingPayment (Id, Account, Credit, Generated, HiddenInCalendar, Indx, "
                                    "Interest, PaymentDate, Principal, Status, TotalPaid, PaymentType) "
                                    "VALUES (NEXT VALUE FOR IdGen, ?, ?, 0, 0, ?, ?, ?, ?, ?, ?, 0)");
        const bool transfers = Moving.contains("MONEYTRANSFER");
        const bool exchanges = Moving.contains("MONEYEXCHANGE");
        const TDateTime start = EncodeDate(2016, 1, 1);
        int made = 0, credits = 0;
        // Counts inserted operation rows. A borrowing counts as 13, itself and 12 payments, and is
        // started just when 13 still fit, so the total ends at exactly 100,000.
        while (made < Operations) {
            // All five random draws are made before the kind is acted on, so the sequence stays
            // the same whichever branch is taken.
            const TDateTime day = start + double(rnd.bounded(Days));
            const TId a = Accounts[rnd.bounded(3)];
            // Picks one of the two other accounts, never a itself. For the second account the
            // index is (0 or 1) + 1 + 1, that is 2 or 3, and modulo 3 this gives the third or the
            // first account.
            const TId b = Accounts[(rnd.bounded(2) + 1 + (a == Accounts[0] ? 0 : a == Accounts[1] ? 1 : 2)) % 3];
            // Whole cents from 0.00 to 9999.99.
            const double amount = rnd.bounded(1000000) / 100.0;
            const quint32 kind = rnd.bounded(10);
            IQueryPtr q;
            // Kinds 0 and 1 are incomes, 2 and 3 expenses, 4 and 5 transfers, 6 and 7 exchanges, 8
            // incomes and 9 borrowings. If transfers are not in Moving, kinds 4 and 5 become
            // exchanges, or incomes when exchanges are missing too. A 9 that no longer fits also
            // becomes an income.
            if (kind < 4) {
                q = kind < 2 ? income : expense;
                CopyQueryParams(*q, {a, MoneyType, amount, amount, day});
            } else if (kind < 6 && transfers) {
                q = transfer;
                CopyQueryParams(*q, {a, amount, b, amount, Org, day, Comm});
            } else if (kind < 8 && exchanges) {
                q = exchange;
                // The receiving account gets 90 percent, rounded to whole cents: 12.34 gives
                // 11.106 and is stored as 11.11.
                CopyQueryParams(*q, {a, amount, b, std::round(amount * 0.9 * 100) / 100, day, Comm});
            } else if (kind == 9 && made + 13 <= Operations) {
                // A borrowing with a year of monthly payments, the first half executed.
                const TId credit = Insert("INSERT INTO Borrowing (Id, Account, AutoBuildPayments, Balance, Comm, CreditDate, "
                                          "CreditSum, MoneyType, Name, Name_mir, Organization, PaymentsState, Periodicity, "
                                          "UserVL, ObjVersion, IsClosed, InterestBase, LockAutoCalcPayment) "
                                          "VALUES (?, ?, 0, 0, ?, ?, 12000, ?, ?, ?, ?, 0, 3, ?, 1, 0, 0, 0)",
                                          {a, Comm, day, MoneyType, QString("Кредит %1").arg(credits),
                                           QString("КРЕДИТ %1").arg(credits), Org, User});
                ++credits;
                ++made;
                for (int i = 0; i < 12; ++i) {
                    // Payment i falls i + 1 months after the borrowing, so the last ones may lie
                    // beyond the ten years. The first six have status 1, the status that the
                    // hand-written sums count. One borrowing therefore adds 12,000 to the account
                    // and takes 6 * 1,010 = 6,060 from it.
                    CopyQueryParams(*payment, {a, credit, i + 1, 10.0, IncMonth(day, i + 1), 1000.0, i < 6 ? 1 : 0, 1010.0});
                    payment->Execute();
                    ++made;
                }
                // No query was chosen in this branch, so the shared Execute below must be skipped.
                continue;
            } else {
                q = income;
                CopyQueryParams(*q, {a, MoneyType, amount, amount, day});
            }
            q->Execute();
            ++made;
        }
    }
};

// A pointer rather than a static object, because the database can be built only after main has set
// up the process, and is deleted before main ends.
TBenchDb *Db = nullptr;

// The account's balance before the day, summed from the operation tables.
const char *RawBalanceSql =
    "SELECT (SELECT COALESCE(SUM(Total), 0) FROM Income WHERE Account = :A AND TransferDate < :D)"
    " - (SELECT COALESCE(SUM(Total), 0) FROM Expense WHERE Account = :A AND TransferDate < :D)"
    " + (SELECT COALESCE(SUM(DestAmount), 0) FROM MoneyTransfer WHERE Dest = :A AND TransferDate < :D)"
    " - (SELECT COALESCE(SUM(Amount), 0) FROM MoneyTransfer WHERE Source = :A AND TransferDate < :D)"
    " + (SELECT COALESCE(SUM(DestAmount), 0) FROM MoneyExchange WHERE Dest = :A AND ExchangeDate < :D)"
    " - (SELECT COALESCE(SUM(SourceAmount), 0) FROM MoneyExchange WHERE Source = :A AND ExchangeDate < :D)"
    " + (SELECT COALESCE(SUM(CreditSum), 0) FROM Borrowing WHERE Account = :A AND CreditDate < :D)"
    " - (SELECT COALESCE(SUM(CreditSum), 0) FROM Lending WHERE Account = :A AND CreditDate < :D)"
    " + (SELECT COALESCE(SUM(COALESCE(Increase, 0) - COALESCE(TotalPaid, 0)), 0) FROM BorrowingPayment"
    "    WHERE Account = :A AND Status = 1 AND PaymentDate < :D)"
    " + (SELECT COALESCE(SUM(COALESCE(TotalPaid, 0) - COALESCE(Increase, 0)), 0) FROM LendingPayment"
    "    WHERE Account = :A AND Status = 1 AND PaymentDate < :D)"
    " FROM RDB$DATABASE";

// The same operations grouped by account and day, with a running total.
const char *RawRebuildSql =
    "INSERT INTO AccountTotalByDate (Account, Total, TotalDate) "
    "SELECT Account, SUM(Change) OVER (PARTITION BY Account ORDER BY D), D FROM ("
    " SELECT Account, D, SUM(Amount) Change FROM ("
    "  SELECT Account, TransferDate D, Total Amount FROM Income"
    "  UNION ALL SELECT Account, TransferDate, -Total FROM Expense"
    "  UNION ALL SELECT Dest, TransferDate, DestAmount FROM MoneyTransfer"
    "  UNION ALL SELECT Source, TransferDate, -Amount FROM MoneyTransfer"
    "  UNION ALL SELECT Dest, ExchangeDate, DestAmount FROM MoneyExchange"
    "  UNION ALL SELECT Source, ExchangeDate, -SourceAmount FROM MoneyExchange"
    "  UNION ALL SELECT Account, CreditDate, CreditSum FROM Borrowing"
    "  UNION ALL SELECT Account, CreditDate, -CreditSum FROM Lending"
    "  UNION ALL SELECT Account, PaymentDate, COALESCE(Increase, 0) - COALESCE(TotalPaid, 0) FROM BorrowingPayment"
    "   WHERE Status = 1"
    "  UNION ALL SELECT Account, PaymentDate, COALESCE(TotalPaid, 0) - COALESCE(Increase, 0) FROM LendingPayment"
    "   WHERE Status = 1"
    " ) WHERE D IS NOT NULL GROUP BY Account, D HAVING ABS(SUM(Amount)) > 0.00001"
    ")";

// Runs one statement in its own transaction and commits it, so the caller should not be inside a
// transaction of its own.
void ExecSqlText(const QString &sql)
{
    Db->Storage->StartTransaction();
    Db->Storage->CreateQuery(sql)->Execute();
    Db->Storage->Commit();
}

// Brings the totals back to an empty state: the daily rows are deleted and TotalInvalidDate is
// cleared on the accounts. Both rebuild paths start from here.
void ClearTotals()
{
    ExecSqlText("DELETE FROM AccountTotalByDate");
    ExecSqlText("UPDATE Account SET TotalInvalidDate = NULL");
}

// The seed is fixed, so each call gives the same 200 points. This lets both benchmarks and
// CheckPaths ask the same questions without sharing a list.
QList<QPair<TId, TDateTime>> LookupPoints()
{
    QRandomGenerator rnd(2109);
    QList<QPair<TId, TDateTime>> points;
    for (int i = 0; i < Lookups; ++i)
        points << qMakePair(Db->Accounts[rnd.bounded(3)], EncodeDate(2016, 1, 1) + double(rnd.bounded(Days)));
    return points;
}

// The balance of every point; their sum.
double Run(IQueryPtr &q, const QList<QPair<TId, TDateTime>> &points, QList<double> *each = nullptr)
{
    // Works for either balance query, as both have the parameters A and D and return one row with
    // one value. The sum gives the benchmark a result that depends on all lookups.
    double sum = 0;
    for (const auto &p : points) {
        q->SetParamValueByName("A", p.first);
        q->SetParamValueByName("D", p.second);
        q->Execute();
        q->Next();
        sum += q->GetValue(0).AsDouble();
        if (each)
            each->append(q->GetValue(0).AsDouble());
    }
    return sum;
}

IQueryPtr CheckpointQuery()
{
    auto select = std::make_shared<TSelectQueryText>("Account a");
    // The sub-select finds the account's last daily total before the day. An account with no
    // earlier total gives NULL, which COALESCE turns into a balance of 0.
    select->SetFields("COALESCE((" + Db->Storage->GetSQLText(MakeLastTotalBeforeQuery("Total", "a.Id", ":D")) + "), 0)");
    // Restricts the outer query to one account, so there is one result row. The parameter names
    // must stay A and D, which Run sets by name.
    select->SetWhere("a.Id = :A");
    return Db->Storage->CreateQuery(select);
}

// Adds up each kind of operation separately. The comparison is strictly "before", so operations of
// the day itself are left out, as in the checkpoint query. Selecting from RDB$DATABASE, which has
// a single row, makes the result one row.
IQueryPtr RawBalanceQuery()
{
    return Db->Storage->CreateQuery(QString::fromUtf8(RawBalanceSql));
}

void BM_BalanceByDayThroughCheckpoints(benchmark::State &state)
{
    // The checkpoints must be complete before they are read. Rebuilding here, untimed, makes the
    // benchmark independent of what earlier steps left in the table.
    RebuildAccountTotals({}, Db->Storage, TVariant::Null());
    const auto points = LookupPoints();
    // One transaction spans all iterations, so starting and committing it is not part of the
    // lookup time.
    Db->Storage->StartTransaction();
    IQueryPtr q = CheckpointQuery();
    for (auto _ : state)
        benchmark::DoNotOptimize(Run(q, points));
    Db->Storage->Commit();
    // One iteration makes 200 lookups, so its time has to be divided by this to get the time of
    // one.
    state.counters["lookups"] = Lookups;
}

// Reads just the operation tables, so the state of the daily totals does not matter here.
void BM_BalanceByDayRawSum(benchmark::State &state)
{
    const auto points = LookupPoints();
    Db->Storage->StartTransaction();
    IQueryPtr q = RawBalanceQuery();
    for (auto _ : state)
        benchmark::DoNotOptimize(Run(q, points));
    Db->Storage->Commit();
    state.counters["lookups"] = Lookups;
}

// Every daily total: account, day and total to the cent.
std::map<std::pair<TId, double>, double> DailyTotals()
{
    // The day is kept as its numeric value and forms part of the key, so both rebuild paths must
    // store exactly the same day for their totals to be paired.
    std::map<std::pair<TId, double>, double> totals;
    IQueryPtr q = Db->Storage->CreateQuery("SELECT Account, TotalDate, Total FROM AccountTotalByDate");
    q->Execute();
    while (q->Next())
        totals[{q->GetValue(0).AsInt64(), q->GetValue(1).AsDateTime().Value}] = q->GetValue(2).AsDouble();
    return totals;
}

// The inner query nets each account's changes per day, and the window sum makes them a running
// balance: +100 on one day and -30 on a later one give rows of 100 and 70. Days whose changes
// cancel out get no row. This is a plain INSERT, so the table has to be cleared first.
void RebuildWithInsertSelect()
{
    ExecSqlText(QString::fromUtf8(RawRebuildSql));
}

void CheckPaths()
{
    TBenchCheck check(QStringLiteral("the balances"), QStringLiteral("checkpoints"), QStringLiteral("sums"));
    ClearTotals();
    RebuildAccountTotals({}, Db->Storage, TVariant::Null());
    // Read out now, because the table is cleared below for the second rebuild.
    const auto rebuilt = DailyTotals();
    const auto points = LookupPoints();
    QList<double> byCheckpoints, bySums;
    // Both balance queries run in one transaction, after the rebuild and over the same points.
    Db->Storage->StartTransaction();
    IQueryPtr checkpoints = CheckpointQuery(), sums = RawBalanceQuery();
    Run(checkpoints, points, &byCheckpoints);
    Run(sums, points, &bySums);
    Db->Storage->Commit();
    // Compared point by point and not by the sum, where opposite errors could cancel out.
    for (int i = 0; i < points.size(); ++i)
        check.Figure(QStringLiteral("account %1 before %2").arg(points[i].first).arg(DateToStr(points[i].second)),
                     byCheckpoints[i], bySums[i], 0.005);
    // Without this the second rebuild would add its rows to those of the first.
    ClearTotals();
    RebuildWithInsertSelect();
    const auto key = [](const std::pair<TId, double> &k) {
        return QStringLiteral("account %1 on %2").arg(k.first).arg(DateToStr(TDateTime(k.second)));
    };
    // Pairs the totals by account and day, with half a cent as the tolerance.
    check.Keyed(rebuilt, DailyTotals(), key,
                [&check](const QString &name, double a, double b) { check.Figure(name, a, b, 0.005); });
}

void BM_RebuildAccountTotals(benchmark::State &state)
{
    for (auto _ : state) {
        // Clearing is not timed, but each iteration needs it: the rebuild is measured from an
        // empty table, not over the totals of the previous pass.
        state.PauseTiming();
        ClearTotals();
        state.ResumeTiming();
        RebuildAccountTotals({}, Db->Storage, TVariant::Null());
    }
}

void BM_RebuildWithInsertSelect(benchmark::State &state)
{
    for (auto _ : state) {
        // Cleared in the same way as for the other rebuild, so both are measured from the same
        // starting state.
        state.PauseTiming();
        ClearTotals();
        state.ResumeTiming();
        RebuildWithInsertSelect();
    }
}

// The lookups repeat until at least a second has been measured, while the rebuilds below run
// exactly five times.
BENCHMARK(BM_BalanceByDayThroughCheckpoints)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BalanceByDayRawSum)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RebuildAccountTotals)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RebuildWithInsertSelect)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace

int main(int argc, char **argv)
{
    // Must come before the database object is created.
    SetUpBenchProcess();
    Db = new TBenchDb;
    // Shows which tables the adjusters read, and so whether transfers and exchanges are among the
    // generated operations. The names come from a QSet, so their order may vary.
    std::printf("tables read: %s\n", qPrintable(QStringList(Db->Moving.values()).join(", ")));
    CheckPaths();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The default storage is cleared before the database object that holds the storage is deleted.
    SetDefaultStorage(nullptr);
    delete Db;
}
