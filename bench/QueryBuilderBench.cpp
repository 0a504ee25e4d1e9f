// A report over 100,000 income and expense line rows: totals by month and by
// commodity, through the query builder (two parts, rows in memory, month
// conversion, grouping) and through the equivalent hand-written SQL aggregate
// in the same run, their repetitions interleaved; the medians' ratio of the
// two paths is printed at the end. A second builder report groups by the
// commodity's name from an in-memory lookup. Before timing, every path must
// give the same sums of every month and commodity.
#include "BenchCheck.h"
#include "BenchRunFolder.h"
#include "BenchRatioReporter.h"
#include "UKCoatedObject.h"
#include "UKCustomIBStorage.h"
#include "UKFirebirdEngine.h"
#include "UKQueryBuilder.h"
#include "UKRegistry.h"
#include "UKSysUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <clocale>
#include <map>
#include <utility>

namespace {
// Half of these go to each line table, 50,000 apiece. Both tables get the same rows under the same
// ids, so an Id is unique within one table but not in the union.
constexpr int Rows = 100000; // half incomes, half expenses
constexpr int Comms = 50;

class TBenchStorage : public TCustomIBStorage
{
public:
    // Every insert below gives its own Id, so no number has to be generated.
    qint64 NewId(const QString &) override { return 0; }
};

// One commodity of the in-memory lookup, holding the same id and name as its row in the BenchComm
// table.
class TBenchComm : public TCoatedObject
{
    K_COATED(TBenchComm, TCoatedObject)
public:
    qint64 Id = 0;
    QString Name;
    // These strings are the attribute names used later by SetAttrValue, GetAttrValue and the path
    // "Comm.Name", so a rename has to be made in all of those places.
    static void Published(TPublisher<TBenchComm> &p)
    {
        p.Field("Id", &TBenchComm::Id);
        p.Field("Name", &TBenchComm::Name);
    }
};
class TBenchComms : public TCoatedCollection
{
    K_COATED_COLLECTION(TBenchComms, TCoatedCollection, TBenchComm)
};

// The member order matters. Path is built from Dir, and members are destroyed in reverse, so
// Storage is released before Dir removes the database file, and CommItem, whose lookup points at
// CommRows, goes before CommRows.
struct TBenchDb
{
    QTemporaryDir Dir;
    QString Path = Dir.filePath("bench.fdb");
    std::shared_ptr<TBenchStorage> Storage = std::make_shared<TBenchStorage>();
    TBenchComms CommRows;
    TRegistryItemPtr CommItem;

    // Works through Storage directly and must not call Db(), which is still constructing its
    // static object at this point.
    TBenchDb()
    {
        TCustomIBStorage::CreateDatabase(Path);
        Storage->Connect(QString(), Path, QString(), QString());
        SetDefaultStorage(Storage);
        // Created first because both line tables refer to it with a foreign key.
        Exec("CREATE TABLE BenchComm (Id INTEGER NOT NULL PRIMARY KEY, Name VARCHAR(64))");
        for (const char *table : {"BenchIncomeLine", "BenchExpenseLine"})
            Exec(QStringLiteral("CREATE TABLE %1 (Id INTEGER NOT NULL PRIMARY KEY, "
                                "Comm INTEGER REFERENCES BenchComm (Id), TransferDate DATE, "
                                "Qty DOUBLE PRECISION, Total DOUBLE PRECISION)")
                     .arg(QLatin1String(table)));
        // One transaction covers all 100,050 inserts. Commodities go in before the lines, whose
        // Comm must already exist.
        Storage->StartTransaction();
        IQueryPtr comm = Storage->CreateQuery("INSERT INTO BenchComm (Id, Name) VALUES (?, ?)");
        for (int c = 1; c <= Comms; ++c) {
            comm->SetParamValue(0, c);
            comm->SetParamValue(1, QStringLiteral("Товар %1").arg(c));
            comm->Execute();
            // The same id and name go into memory, so the name report and the hand-written sums
            // with names must arrive at equal keys.
            TCoatedObject *row = CommRows.Add();
            row->SetAttrValue(QStringLiteral("Id"), c);
            row->SetAttrValue(QStringLiteral("Name"), QStringLiteral("Товар %1").arg(c));
        }
        const TDateTime first = EncodeDate(2023, 1, 1);
        for (const char *table : {"BenchIncomeLine", "BenchExpenseLine"}) {
            IQueryPtr q = Storage->CreateQuery(
                QStringLiteral("INSERT INTO %1 (Id, Comm, TransferDate, Qty, Total) VALUES (?, ?, ?, ?, ?)")
                    .arg(QLatin1String(table)));
            for (int i = 0; i < Rows / 2; ++i) {
                q->SetParamValue(0, i + 1);
                q->SetParamValue(1, i % Comms + 1);
                // The step of 7 has no common factor with 730, so the dates reach every day from 1
                // January 2023 to 30 December 2024. For example i = 105 gives 735 % 730 = 5, which
                // is 6 January 2023. Over these 24 months each of the 50 commodities occurs in
                // each month, giving 1,200 groups.
                q->SetParamValue(2, TDateTime(first + (i * 7) % 730));
                q->SetParamValue(3, 1.0 + i % 3);
                // Totals are quarters from 0 to 249.75, which a double holds exactly, so sums do
                // not depend on the order of addition. One table adds up to 6,243,750 and both to
                // 12,487,500.
                q->SetParamValue(4, double(i % 1000) / 4);
                q->Execute();
            }
        }
        Storage->Commit();
        // The item is prepared but not yet attached to a registry. The callers that group by
        // "Comm.Name" attach it before their runs and detach it afterwards.
        CommItem = std::make_shared<TRegistryItem>();
        CommItem->SetRepositoryName(QStringLiteral("BenchComm"));
        CommItem->Attrs().AddAttr(QStringLiteral("Name"));
        // The lookup receives the address of CommRows, not a copy, so the collection has to stay
        // alive and in place.
        CommItem->SetRepositoryLookup(std::make_shared<TCoatedCollectionLookup>(&CommRows));
    }
    void Exec(const QString &sql) { Storage->CreateQuery(sql)->Execute(); }
};

// Built on the first call, which must come after the engine is set up in main. The object outlives
// main, so main releases its Storage by hand.
TBenchDb &Db()
{
    static TBenchDb db;
    return db;
}

// Replaces a date by the first day of its month, so that all days of a month fall into one group:
// 17 March 2024 becomes 1 March 2024.
class TMonthConversion : public IQueryFieldConversion
{
public:
    void Prepare(TQueryBuilder *) override {}
    void Convert(const TVariant &value, const TAttrList &, TVariant &result) override
    {
        int y, m, d;
        DecodeDate(value.AsDateTime(), y, m, d);
        result = EncodeDate(y, m, 1);
    }
};

// Marks the phases of Execute: the query and reading of the rows, then
// filtering, conversion and grouping.
class TTimedBuilder : public TQueryBuilder
{
public:
    using TClock = std::chrono::steady_clock;
    // Set by the hooks below during Execute. Start to Read is the reading phase and Loaded to Done
    // the grouping phase; the time between Read and Loaded is counted in neither.
    TClock::time_point Start, Read, Loaded, Done;

protected:
    // Sets no parameters, as the query has none. The hook serves as the starting mark, so work
    // done before it is missing from read_ms, though the benchmark's own time includes it.
    void DoSetParams(IQuery &) override { Start = TClock::now(); }
    void DoBeforeFilter() override { Read = TClock::now(); }
    void DoAfterLoad() override { Loaded = TClock::now(); }
    void DoAfterExecute() override { Done = TClock::now(); }
};

// Milliseconds added up over several runs, not the time of one run.
struct TPhases
{
    double Read = 0, Group = 0;
};
// RunBuilder adds to this on each call, so a benchmark that reports phases has to zero it before
// its loop.
TPhases Phases;

// Sums by (year * 100 + month, commodity or its name).
using TGroupSums = std::map<std::pair<int, QString>, double>;

// March 2024 gives 202403, the same number that RunHandWritten computes from its year and month
// columns.
int YearMonth(TDateTime day)
{
    int y, m, d;
    DecodeDate(day, y, m, d);
    return y * 100 + m;
}

// The builder's report: both line tables, month of the date, one reference, sum of totals.
double RunBuilder(const QString &reference, TGroupSums *groups = nullptr)
{
    TQueryParts parts;
    for (const char *table : {"BenchIncomeLine", "BenchExpenseLine"}) {
        TQueryPart *part = parts.AddPart();
        // The parts name just the Id. Date, reference and total enter the report through the group
        // fields and the aggregate set below.
        part->Rec.Fields = QStringLiteral("Id");
        part->Rec.From = QString::fromLatin1(table);
    }
    TTimedBuilder b;
    b.ApplyParts(parts);
    // Without this conversion the report would group by day. Each day holds five commodities, so
    // there would be 730 * 5 = 3,650 groups in place of 1,200.
    b.SetConversion("TransferDate", std::make_shared<TMonthConversion>());
    b.AddGroupField("TransferDate");
    b.AddGroupField(reference);
    b.AddAggregate("Total", std::make_shared<TQuerySumAggregate>());
    b.Execute();
    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    Phases.Read += ms(b.Read - b.Start);
    Phases.Group += ms(b.Done - b.Loaded);
    double sum = 0;
    // The indexes are looked up once, before the loop over the rows.
    const int total = b.FieldIndex("Total");
    const int month = b.FieldIndex("TransferDate"), ref = b.FieldIndex(reference);
    for (int i = 0; i < b.RowCount(); ++i) {
        const TAttrList *row = b.GetRow(i);
        sum += row->GetValue(total).AsDouble();
        if (groups)
            (*groups)[{YearMonth(row->GetValue(month).AsDateTime()), row->GetValue(ref).AsString()}] +=
                row->GetValue(total).AsDouble();
    }
    // Sum and row count are both part of the result, so the benchmark consumes the whole report:
    // 12,487,500 + 1,200 = 12,488,700.
    return sum + b.RowCount();
}

// By name when the names are given (commodity id -> name), else by id.
double RunHandWritten(TGroupSums *groups = nullptr, const QHash<qint64, QString> *names = nullptr)
{
    // GROUP BY and ORDER BY use positions in the select list: year, month and commodity. The
    // database does the grouping, so the loop below receives one row per group and not the 100,000
    // lines.
    IQueryPtr q = Db().Storage->CreateQuery(
        "SELECT EXTRACT(YEAR FROM TransferDate) Y, EXTRACT(MONTH FROM TransferDate) M, Comm, SUM(Total) "
        "FROM (SELECT TransferDate, Comm, Total FROM BenchIncomeLine "
        "UNION ALL SELECT TransferDate, Comm, Total FROM BenchExpenseLine) "
        "GROUP BY 1, 2, 3 ORDER BY 1, 2, 3");
    q->Execute();
    double sum = 0;
    int rows = 0;
    while (q->Next()) {
        sum += q->GetValue(3).AsDouble();
        ++rows;
        // The timed runs pass no map and skip this, so building keys and finding names does not
        // weigh on the SQL side of the ratio. An id absent from names would give an empty string
        // as its name.
        if (groups) {
            const qint64 comm = q->GetValue(2).AsInt64();
            (*groups)[{q->GetValue(0).AsInteger() * 100 + q->GetValue(1).AsInteger(),
                       names ? names->value(comm) : QString::number(comm)}] += q->GetValue(3).AsDouble();
        }
    }
    return sum + rows;
}

// The rows as read, without the builder: what the union itself costs us. Its
// rows and the sum of their totals.
std::pair<int, double> RunPlainUnion()
{
    IQueryPtr q = Db().Storage->CreateQuery("SELECT Id, TransferDate, Comm, Total FROM BenchIncomeLine "
                                            "UNION ALL SELECT Id, TransferDate, Comm, Total FROM BenchExpenseLine");
    q->Execute();
    double sum = 0, read = 0;
    int rows = 0;
    while (q->Next()) {
        sum += q->GetValue(3).AsDouble();
        // The date and commodity are read and added up just to make each row's values be fetched.
        // The sum has no meaning, and DoNotOptimize below keeps the compiler from dropping it.
        read += q->GetValue(1).AsDouble() + q->GetValue(2).AsDouble();
        ++rows;
    }
    benchmark::DoNotOptimize(read);
    return {rows, sum};
}

// Every path's sums against the hand-written SQL's, to the cent.
void CheckPaths()
{
    // Builds and fills the database before anything is compared or timed.
    Db();
    TBenchCheck check(QStringLiteral("the sums by month"), QStringLiteral("builder"), QStringLiteral("SQL"));
    // The tolerance is half a cent, so figures that agree to the cent pass.
    const auto cents = [&check](const QString &name, double a, double b) { check.Figure(name, a, b, 0.005); };
    const auto key = [](const std::pair<int, QString> &k) { return QStringLiteral("%1 %2").arg(k.first).arg(k.second); };
    TGroupSums byComm, byName, sql, sqlByName;
    RunBuilder(QStringLiteral("Comm"), &byComm);
    // The lookup item is in the registry during this one report, then taken out so that later runs
    // start without it.
    Db().CommItem->SetRegistry(&GetRegistry());
    RunBuilder(QStringLiteral("Comm.Name"), &byName);
    Db().CommItem->SetRegistry(nullptr);
    QHash<qint64, QString> names;
    // Taken from the collection that the builder's lookup reads, so both sides use one set of
    // names.
    for (int i = 0; i < Db().CommRows.Count(); ++i)
        names.insert(Db().CommRows.GetItem(i)->GetAttrValue(QStringLiteral("Id")).AsInt64(),
                     Db().CommRows.GetItem(i)->GetAttrValue(QStringLiteral("Name")).AsString());
    RunHandWritten(&sql);
    RunHandWritten(&sqlByName, &names);
    check.Keyed(byComm, sql, key, cents);
    check.Keyed(byName, sqlByName, key, cents);
    double all = 0;
    for (const auto &[_, sum] : sql)
        all += sum;
    // Ties the plain reading to the same data: it must return all 100,000 rows, and their totals
    // must match the sum of the SQL groups.
    const auto [rows, total] = RunPlainUnion();
    check.Figure(QStringLiteral("rows of the union"), rows, Rows);
    check.Figure(QStringLiteral("totals of the union"), total, all, 0.01);
    // The two reports above have added their times, which must not reach the first benchmark.
    Phases = {};
}

// Milliseconds per run: the query with reading the rows, and conversion with grouping.
void SetPhaseCounters(benchmark::State &state)
{
    // Valid after the benchmark loop, when iterations() is the number of runs whose times Phases
    // holds. That requires Phases to have been zeroed just before the loop.
    const double n = double(state.iterations());
    state.counters["read_ms"] = Phases.Read / n;
    state.counters["convert_group_ms"] = Phases.Group / n;
}

void BM_BuilderByMonthAndComm(benchmark::State &state)
{
    Db();
    Phases = {};
    for (auto _ : state)
        benchmark::DoNotOptimize(RunBuilder(QStringLiteral("Comm")));
    // Counts the lines read, not the groups returned, so the items per second of all four
    // benchmarks are comparable.
    state.SetItemsProcessed(state.iterations() * Rows);
    SetPhaseCounters(state);
}

void BM_HandWrittenByMonthAndComm(benchmark::State &state)
{
    Db();
    for (auto _ : state)
        benchmark::DoNotOptimize(RunHandWritten());
    state.SetItemsProcessed(state.iterations() * Rows);
}

void BM_BuilderByMonthAndCommNameLookup(benchmark::State &state)
{
    // Attached and detached outside the loop, so neither is timed and the other benchmarks run
    // without the item.
    Db().CommItem->SetRegistry(&GetRegistry());
    Phases = {};
    for (auto _ : state)
        benchmark::DoNotOptimize(RunBuilder(QStringLiteral("Comm.Name")));
    Db().CommItem->SetRegistry(nullptr);
    state.SetItemsProcessed(state.iterations() * Rows);
    SetPhaseCounters(state);
}

void BM_ReadUnionRows(benchmark::State &state)
{
    Db();
    for (auto _ : state)
        benchmark::DoNotOptimize(RunPlainUnion().second);
    state.SetItemsProcessed(state.iterations() * Rows);
}

// The iteration count is fixed at five. Each call of a builder benchmark zeroes Phases itself, so
// repetitions that alternate with other benchmarks keep their phase times apart.
BENCHMARK(BM_HandWrittenByMonthAndComm)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BuilderByMonthAndComm)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BuilderByMonthAndCommNameLookup)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadUnionRows)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "");
    QCoreApplication app(argc, argv);
    // Has to come before CheckPaths, whose first call of Db() creates the database.
    SetupFirebirdEngineWithLocks(BenchRunFolder());
    CheckPaths();
    TRatioReporter reporter;
    reporter.RunInterleaved(argc, argv, 3);
    // These strings repeat the names of the benchmark functions, so rename both together. The
    // hand-written SQL is the base of all three ratios.
    reporter.PrintRatio("BM_BuilderByMonthAndComm", "BM_HandWrittenByMonthAndComm");
    reporter.PrintRatio("BM_BuilderByMonthAndCommNameLookup", "BM_HandWrittenByMonthAndComm");
    reporter.PrintRatio("BM_ReadUnionRows", "BM_HandWrittenByMonthAndComm");
    // The order matters: first the default storage is cleared, then the last reference held here
    // is dropped, then the engine is shut down. Left to the static Db(), the storage would be
    // released after the engine had gone.
    SetDefaultStorage(nullptr);
    Db().Storage.reset();
    ShutdownFirebirdEngine();
    benchmark::Shutdown();
    return reporter.Failed ? 1 : 0;
}
