// Saving expense documents through the model against inserting the same rows
// through the bare storage, in the same run: 10,000 expenses of three lines
// each, and one expense at a time of three and of twenty lines on an account
// that already holds 0, 10,000 and 100,000 documents (written by the raw path
// outside the timing, each level in a database of its own, so that the levels
// run interleaved, more than once, each after a few saves that warm it up).
// The model path moves the account balance through its adjuster, keeps the
// price cache and notes the saves with the save notifier; the raw path writes
// the same document and line rows, the balance and the cache rows with
// statements prepared once, one transaction per document as the model does.
// Before timing, both paths save a few documents of each length on accounts
// of their own: the rows written must be the same. Aims, on the CPU time: a
// save costs the same however many documents were saved before (one of twenty
// lines at 100,000 at most 1.25 times the one at none; the raw path's growth
// is printed beside it), and the model's save of 10,000
// documents takes at most 2 times the raw inserts (medians). The growth is
// measured with the levels paired in time: on a shared virtual machine a
// repetition's CPU time may come out twice another's for the same save, so
// levels timed apart compare the machine's moods, not the saves. Each paired
// repetition saves at every level in turn, a few documents at a time, and
// gives one ratio; the aim holds the median of the repetitions' ratios.
// VELMORA_BENCH_INJECT_GROWTH=1.3 makes each save of the model at the most documents cost
// 1.3 times its own CPU time, to see the aim fail on such a growth. Each save's engine work
// (pages fetched, records read) is printed as a counter: it does not change
// with the machine's load. Measured without forced writes, as the other
// benchmarks of a household are. For instruction counts, run one benchmark
// (--benchmark_filter) under callgrind collecting only SaveThroughModel or
// InsertRaw.
#include "BenchCheck.h"
#include "BenchCpuTime.h"
#include "BenchRatioReporter.h"
#include "EngineWorkCounts.h"
#include "FirebirdForcedWrites.h"
#include "UKStoredObjectSaveNotifier.h"
#include "UKSysUtils.h"
#include "UVLAccount.h"
#include "UVLCommodity.h"
#include "UVLExpense.h"
#include "UVLMoneyType.h"
#include "UVLOrganization.h"
#include "VLBenchDatabase.h"

#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <iterator>
#include <map>

namespace {
constexpr int Documents = 10000;
constexpr int LinesPerDocument = 3;
constexpr int MaxLines = 20;
// The documents an account holds before a save, and the aim for a save at the most against none.
constexpr int HeldLevels[] = {0, 10000, 100000};
constexpr double HeldGrowthAim = 1.25;
// The program's save of many documents against the raw path's inserts.
constexpr double SaveAim = 2;
// Each benchmark's runs, interleaved: their medians are compared.
constexpr int Repetitions = 3;

// The date of document i: over four years, again and again.
TDateTime DocDate(int i)
{
    return EncodeDate(2020, 1, 1) + double(i % 1500);
}

// The account, trade places and commodities a path writes with, and its documents' dates.
struct TPathIds
{
    TId Account = 0;
    std::vector<TId> Places, Comms;
    TDateTime (*Date)(int) = DocDate;

    // Line j of document i: the lines go through the commodities in turn (those of a
    // document differ), and each round through them buys each in another of up to five places.
    TId Comm(int i, int j) const { return Comms[size_t(i * 3 + j) % Comms.size()]; }
    TId Place(int i, int j) const
    {
        const size_t turn = size_t(i * 3 + j), round = turn / Comms.size();
        return Places[(turn % Comms.size() + 8 * (round % 5)) % Places.size()];
    }
};

// The raw path's statements, prepared once.
struct TRawStatements
{
    IQueryPtr Doc, Line, Balance, Price;
};

// The date of a document saved one at a time: twenty a day from 2010, so
// that each is the newest of its account, however many it holds already.
TDateTime HeldDate(int i)
{
    return EncodeDate(2010, 1, 1) + double(i / 20);
}

// A path's account for saves one at a time, and the documents it holds:
// those saved before the timing are of a household's range, 300 commodities
// bought in 40 places, so that the price cache holds as many rows as a
// household's (its 1,500 from some 500 documents on).
struct THeldPath
{
    TPathIds Ids, Before;
    int Held = 0;
};

// A database of the program's own, without forced writes, as the other
// benchmarks of a household are measured: with them every commit waits for
// the disk, which a shared machine makes erratic.
struct TSaveDb : TVLBenchDatabase
{
    TStoredObjectSaveNotifierPtr Notifier;
    TId MoneyType = 0;
    TRawStatements RawStatements;

    TSaveDb()
    {
        Storage->Disconnect();
        SetForcedWrites(Dir.filePath(QStringLiteral("vl.fdb")), false);
        Storage->Connect(QString(), Dir.filePath(QStringLiteral("vl.fdb")), QString(), QString());
        Notifier = TStoredObjectSaveNotifier::Create(Storage);
        MoneyType = NewNamed<TMoneyType>(QStringLiteral("Рубль"));
        RawStatements = {
            Storage->CreateQuery(QStringLiteral(
                "INSERT INTO Expense (Id, Account, MoneyType, Total, TotalItems, TransferDate, ObjVersion, Disc, "
                "DiscInPrice) VALUES (:Id, :Account, :MoneyType, :Total, :TotalItems, :TransferDate, 1, 0, 0)")),
            Storage->CreateQuery(QStringLiteral(
                "INSERT INTO ExpenseItem (Id, Expense, Comm, Price, Qty, Total, TradePlace, TransferDate, Disc, Idx) "
                "VALUES (:Id, :Expense, :Comm, :Price, :Qty, :Total, :TradePlace, :TransferDate, 0, :Idx)")),
            Storage->CreateQuery(QStringLiteral("UPDATE Account SET Balance = COALESCE(Balance, 0) - :Amount, "
                                                "ObjVersion = ObjVersion + 1 WHERE Id = :Id")),
            Storage->CreateQuery(QStringLiteral(
                "UPDATE OR INSERT INTO CommPrice (Comm, TradePlace, MoneyType, PriceDate, Ref, Price) VALUES (:Comm, "
                ":TradePlace, :MoneyType, :PriceDate, :Ref, :Price) MATCHING (Comm, TradePlace, MoneyType)"))};
    }
    // The process's storage is this one's.
    void Use() { SetDefaultStorage(Storage); }

    TId NewAccount(const QString &name)
    {
        TAccount a;
        a.SetAttrValue("Name", name);
        a.SetAttrValue("MoneyType", MoneyType);
        a.Save();
        return a.Id();
    }

    // A path's own account, places and commodities, named after it.
    TPathIds NewPathIds(const QString &path, int places = 2, int comms = MaxLines)
    {
        TPathIds ids;
        ids.Account = NewAccount(path);
        for (int i = 0; i < places; ++i)
            ids.Places.push_back(NewNamed<TOrganization>(QStringLiteral("%1: магазин %2").arg(path).arg(i + 1)));
        for (int i = 0; i < comms; ++i)
            ids.Comms.push_back(NewNamed<TCommodity>(QStringLiteral("%1: товар %2").arg(path).arg(i + 1)));
        return ids;
    }
};

// The database of the saves of many documents and of the check of both paths.
struct TBenchDb : TSaveDb
{
    TPathIds Model, Raw;

    TBenchDb()
    {
        Model = NewPathIds(QStringLiteral("Модель"));
        Raw = NewPathIds(QStringLiteral("Запросы"));
    }
};

// The database of one level: on each path an account that holds the level's
// documents before the first save of one. Each level has a database of its
// own, so that levels can be measured in any order and more than once.
struct TLevelDb : TSaveDb
{
    THeldPath ModelHeld, RawHeld;

    explicit TLevelDb(int documents);
};

TBenchDb *Db = nullptr;

// The values of line j of document i, the same on both paths.
double LineQty(int i, int j)
{
    return 1 + (i + j) % 4;
}
double LinePrice(int i, int j)
{
    return 10 + (i * 7 + j * 3) % 90 + 0.25;
}

// Documents first .. first + count - 1 of the given length.
std::vector<std::unique_ptr<TExpense>> MakeDocuments(const TPathIds &ids, int first, int count, int lines)
{
    std::vector<std::unique_ptr<TExpense>> docs;
    docs.reserve(size_t(count));
    for (int i = first; i < first + count; ++i) {
        auto e = std::make_unique<TExpense>();
        e->SetAttrValue("Account", ids.Account);
        e->SetAttrValue("TransferDate", ids.Date(i));
        for (int j = 0; j < lines; ++j) {
            auto *line = static_cast<TEarnSpendItem *>(e->Items->Add());
            line->SetAttrValue("TradePlace", ids.Place(i, j));
            // The commodity without its autofill (no direct edit): only the save is measured.
            line->SetDerivedAttrValue("Comm", ids.Comm(i, j));
            line->SetAttrValue("Qty", LineQty(i, j));
            line->SetAttrValue("Price", LinePrice(i, j));
        }
        docs.push_back(std::move(e));
    }
    return docs;
}

[[gnu::noinline]] void SaveThroughModel(std::vector<std::unique_ptr<TExpense>> &docs)
{
    for (auto &e : docs)
        e->Save();
}

// Documents first .. first + count - 1, perTransaction of them to a transaction.
[[gnu::noinline]] void InsertRaw(TSaveDb &db, const TPathIds &ids, int first, int count, int lines,
                                 int perTransaction = 1)
{
    IStoragePtr s = db.Storage;
    const TRawStatements &q = db.RawStatements;
    for (int i = first; i < first + count; ++i) {
        if ((i - first) % perTransaction == 0)
            s->StartTransaction();
        const TId id = s->NewId(QStringLiteral("Expense"));
        double total = 0;
        for (int j = 0; j < lines; ++j)
            total += LineQty(i, j) * LinePrice(i, j);
        q.Doc->SetParamValueByName("Id", id);
        q.Doc->SetParamValueByName("Account", ids.Account);
        q.Doc->SetParamValueByName("MoneyType", db.MoneyType);
        q.Doc->SetParamValueByName("Total", total);
        q.Doc->SetParamValueByName("TotalItems", total);
        q.Doc->SetParamValueByName("TransferDate", ids.Date(i));
        q.Doc->Execute();
        for (int j = 0; j < lines; ++j) {
            const TId lineId = s->NewId(QStringLiteral("ExpenseItem"));
            q.Line->SetParamValueByName("Id", lineId);
            q.Line->SetParamValueByName("Expense", id);
            q.Line->SetParamValueByName("Comm", ids.Comm(i, j));
            q.Line->SetParamValueByName("Price", LinePrice(i, j));
            q.Line->SetParamValueByName("Qty", LineQty(i, j));
            q.Line->SetParamValueByName("Total", LineQty(i, j) * LinePrice(i, j));
            q.Line->SetParamValueByName("TradePlace", ids.Place(i, j));
            q.Line->SetParamValueByName("TransferDate", ids.Date(i));
            q.Line->SetParamValueByName("Idx", j + 1);
            q.Line->Execute();
            q.Price->SetParamValueByName("Comm", ids.Comm(i, j));
            q.Price->SetParamValueByName("TradePlace", ids.Place(i, j));
            q.Price->SetParamValueByName("MoneyType", db.MoneyType);
            q.Price->SetParamValueByName("PriceDate", ids.Date(i));
            q.Price->SetParamValueByName("Ref", lineId);
            q.Price->SetParamValueByName("Price", LinePrice(i, j));
            q.Price->Execute();
        }
        q.Balance->SetParamValueByName("Amount", total);
        q.Balance->SetParamValueByName("Id", ids.Account);
        q.Balance->Execute();
        if ((i - first + 1) % perTransaction == 0 || i == first + count - 1)
            s->Commit();
    }
}

// What a path wrote: its account's balance, documents, lines and price cache,
// its places and commodities told by their place in the path's lists.
QStringList Written(const TPathIds &ids)
{
    QStringList lines;
    const auto rows = [&](const QString &sql) {
        IQueryPtr q = Db->Storage->CreateQuery(sql);
        q->Execute();
        QStringList found;
        while (q->Next()) {
            QStringList cells;
            for (int c = 0; c < q->GetMetaData()->FieldCount(); ++c)
                cells << q->GetValue(c).AsString();
            found << cells.join(QLatin1Char('|'));
        }
        found.sort();
        lines << found;
    };
    // A column's id told by its place in the list.
    const auto decode = [](const QString &column, const std::vector<TId> &ids) {
        QString text = QStringLiteral("DECODE(") + column;
        for (size_t i = 0; i < ids.size(); ++i)
            text += QStringLiteral(", %1, %2").arg(ids[i]).arg(i);
        return text + QLatin1Char(')');
    };
    QStringList commIds;
    for (const TId id : ids.Comms)
        commIds << QString::number(id);
    rows(QStringLiteral("SELECT Balance FROM Account WHERE Id = %1").arg(ids.Account));
    rows(QStringLiteral("SELECT TransferDate, MoneyType, Total, TotalItems, Disc, DiscPercent, DiscType, DiscInPrice "
                        "FROM Expense WHERE Account = %1").arg(ids.Account));
    rows(QStringLiteral("SELECT e.TransferDate, %1, %2, i.Price, i.Qty, i.Total, i.TransferDate, i.Disc, i.Idx "
                        "FROM ExpenseItem i JOIN Expense e ON e.Id = i.Expense WHERE e.Account = %3")
             .arg(decode(QStringLiteral("i.Comm"), ids.Comms), decode(QStringLiteral("i.TradePlace"), ids.Places))
             .arg(ids.Account));
    rows(QStringLiteral("SELECT %1, %2, p.MoneyType, p.PriceDate, p.Price, i.Total FROM CommPrice p "
                        "JOIN ExpenseItem i ON i.Id = p.Ref WHERE p.Comm IN (%3)")
             .arg(decode(QStringLiteral("p.Comm"), ids.Comms), decode(QStringLiteral("p.TradePlace"), ids.Places),
                  commIds.join(QStringLiteral(", "))));
    return lines;
}

// Both paths on their own accounts, places and commodities, for each length: the same rows.
void CheckPaths()
{
    constexpr int Documents = 30;
    for (const int lines : {LinesPerDocument, MaxLines}) {
        const TPathIds model = Db->NewPathIds(QStringLiteral("Проверка модели, строк: %1").arg(lines)),
                       raw = Db->NewPathIds(QStringLiteral("Проверка запросов, строк: %1").arg(lines));
        auto docs = MakeDocuments(model, 0, Documents, lines);
        SaveThroughModel(docs);
        InsertRaw(*Db, raw, 0, Documents, lines);
        TBenchCheck(QStringLiteral("the saved expenses of %1 lines").arg(lines), QStringLiteral("model"),
                    QStringLiteral("queries"))
            .Lines(QStringLiteral("rows"), Written(model), Written(raw));
    }
}

void BM_SaveExpensesThroughModel(benchmark::State &state)
{
    Db->Use();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<TExpense>> docs = MakeDocuments(Db->Model, 0, Documents, LinesPerDocument);
        state.ResumeTiming();
        SaveThroughModel(docs);
    }
    state.counters["docs"] = Documents;
}

void BM_InsertSameRowsRaw(benchmark::State &state)
{
    for (auto _ : state)
        InsertRaw(*Db, Db->Raw, 0, Documents, LinesPerDocument);
    state.counters["docs"] = Documents;
}

// The path's account brought to count documents of three lines by the raw
// path, a thousand to a transaction: the documents saved before, untimed.
void HoldDocuments(TLevelDb &db, THeldPath &path, int count)
{
    for (int n; (n = std::min(1000, count - path.Held)) > 0; path.Held += n)
        InsertRaw(db, path.Before, path.Held, n, LinesPerDocument, n);
}

TLevelDb::TLevelDb(int documents)
{
    for (THeldPath *held : {&ModelHeld, &RawHeld}) {
        const QString name = held == &ModelHeld ? QStringLiteral("Модель, по одному") : QStringLiteral("Запросы, по одному");
        held->Ids = NewPathIds(name);
        held->Before = NewPathIds(name + QStringLiteral(", прежние"), 40, 300);
        held->Before.Account = held->Ids.Account;
        held->Ids.Date = held->Before.Date = HeldDate;
        HoldDocuments(*this, *held, documents);
    }
}

// The databases of the levels, by the documents they hold.
std::map<int, std::unique_ptr<TLevelDb>> Levels;

// Saves before the timing of a level: the statements prepared, the pages of
// the account's rows and indexes read once.
constexpr int WarmSaves = 10;

// The engine's work of an iteration, by its own count: pages fetched from its
// cache and records read, which the machine's load does not change.
void CountEngineWork(benchmark::State &state, const TEngineWorkCounts &work)
{
    state.counters["fetches"] = benchmark::Counter(double(work.PageFetches), benchmark::Counter::kAvgIterations);
    state.counters["reads"] = benchmark::Counter(double(work.RecordReads), benchmark::Counter::kAvgIterations);
}

// One expense of state.range(0) lines at a time, on an account that holds state.range(1) documents.
void BM_SaveOneExpenseThroughModel(benchmark::State &state)
{
    TLevelDb &db = *Levels.at(int(state.range(1)));
    db.Use();
    THeldPath &path = db.ModelHeld;
    const int lines = int(state.range(0));
    for (int i = 0; i < WarmSaves; ++i) {
        auto warm = MakeDocuments(path.Ids, path.Held++, 1, lines);
        SaveThroughModel(warm);
    }
    std::vector<std::unique_ptr<TExpense>> docs;
    const TEngineWorkCounts before = EngineWorkCounts(*db.Storage);
    for (auto _ : state) {
        state.PauseTiming();
        docs = MakeDocuments(path.Ids, path.Held++, 1, lines);
        state.ResumeTiming();
        SaveThroughModel(docs);
    }
    CountEngineWork(state, EngineWorkCounts(*db.Storage) - before);
}

void BM_InsertOneExpenseRaw(benchmark::State &state)
{
    TLevelDb &db = *Levels.at(int(state.range(1)));
    db.Use();
    THeldPath &path = db.RawHeld;
    const int lines = int(state.range(0));
    for (int i = 0; i < WarmSaves; ++i)
        InsertRaw(db, path.Ids, path.Held++, 1, lines);
    const TEngineWorkCounts before = EngineWorkCounts(*db.Storage);
    for (auto _ : state)
        InsertRaw(db, path.Ids, path.Held++, 1, lines);
    CountEngineWork(state, EngineWorkCounts(*db.Storage) - before);
}

// The CPU time a save at the most documents is made to cost beyond its own,
// as a factor of it (VELMORA_BENCH_INJECT_GROWTH), 1 when not asked for.
double InjectedGrowth()
{
    static const double factor = [] {
        bool ok = false;
        const double f = qEnvironmentVariable("VELMORA_BENCH_INJECT_GROWTH").toDouble(&ok);
        return ok && f >= 1 ? f : 1.0;
    }();
    return factor;
}

// Spins until this process has spent factor times the CPU time it spent since start.
void SpendMoreCpu(double startMs, double factor)
{
    const double until = startMs + (BenchProcessCpuMs() - startMs) * factor;
    volatile unsigned spin = 0;
    while (BenchProcessCpuMs() < until)
        for (int i = 0; i < 1000; ++i)
            spin = spin + 1;
}

// Levels paired in time: per repetition, Rounds rounds, each of which saves
// Block documents of twenty lines at every level in turn (the order reversed
// every other round, so that neither level always goes first).
constexpr int PairedRepetitions = 9;
constexpr int PairedRounds = 12;
constexpr int PairedBlock = 5;

// The CPU time of Block saves of twenty lines on the path of a level.
double TimedBlock(TLevelDb &db, bool model, bool most)
{
    db.Use();
    THeldPath &path = model ? db.ModelHeld : db.RawHeld;
    std::vector<std::unique_ptr<TExpense>> docs = model ? MakeDocuments(path.Ids, path.Held, PairedBlock, MaxLines)
                                                        : std::vector<std::unique_ptr<TExpense>>();
    const double start = BenchProcessCpuMs();
    if (model)
        SaveThroughModel(docs);
    else
        InsertRaw(db, path.Ids, path.Held, PairedBlock, MaxLines);
    if (model && most && InjectedGrowth() > 1)
        SpendMoreCpu(start, InjectedGrowth());
    path.Held += PairedBlock;
    return BenchProcessCpuMs() - start;
}

// The ratios of the paired repetitions, a save at the most documents against one at none, sorted.
std::vector<double> PairedGrowth(bool model)
{
    const int none = HeldLevels[0], most = HeldLevels[std::size(HeldLevels) - 1];
    // A round untimed first: the statements prepared and the pages read, whatever ran before.
    for (const int level : HeldLevels)
        TimedBlock(*Levels.at(level), model, false);
    std::vector<double> ratios;
    for (int r = 0; r < PairedRepetitions; ++r) {
        std::map<int, double> cpu;
        for (int round = 0; round < PairedRounds; ++round) {
            const bool reversed = (r + round) % 2 == 1;
            for (size_t k = 0; k < std::size(HeldLevels); ++k) {
                const int level = HeldLevels[reversed ? std::size(HeldLevels) - 1 - k : k];
                cpu[level] += TimedBlock(*Levels.at(level), model, level == most);
            }
        }
        ratios.push_back(cpu[most] / cpu[none]);
    }
    std::sort(ratios.begin(), ratios.end());
    return ratios;
}

void PrintRatios(const char *what, const std::vector<double> &ratios)
{
    std::printf("%s, paired repetitions:", what);
    for (const double r : ratios)
        std::printf(" %.3f", r);
    std::printf("\n");
}

void HeldArgs(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"lines", "documents"});
    for (const int held : HeldLevels)
        for (const int lines : {LinesPerDocument, MaxLines})
            b->Args({lines, held});
    b->Unit(benchmark::kMillisecond)->Iterations(60);
}
BENCHMARK(BM_SaveOneExpenseThroughModel)->Apply(HeldArgs);
BENCHMARK(BM_InsertOneExpenseRaw)->Apply(HeldArgs);
BENCHMARK(BM_SaveExpensesThroughModel)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_InsertSameRowsRaw)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

int main(int argc, char **argv)
{
    SetUpBenchProcess();
    for (const int documents : HeldLevels) {
        QElapsedTimer clock;
        clock.start();
        Levels[documents] = std::make_unique<TLevelDb>(documents);
        std::printf("level of %d documents written in %.1f s\n", documents, clock.elapsed() / 1000.0);
    }
    Db = new TBenchDb;
    CheckPaths();
    TRatioReporter reporter;
    reporter.RunInterleaved(argc, argv, Repetitions);
    // A save of twenty lines at each level against one on an account without documents.
    const auto held = [](const char *kind, int documents) {
        return std::string(kind) + "/lines:" + std::to_string(MaxLines) + "/documents:" + std::to_string(documents);
    };
    for (const char *kind : {"BM_SaveOneExpenseThroughModel", "BM_InsertOneExpenseRaw"})
        for (const int documents : HeldLevels)
            if (documents > 0)
                reporter.PrintRatio(held(kind, documents).c_str(), held(kind, 0).c_str());
    if (InjectedGrowth() > 1)
        std::printf("a save at %d documents made to cost %.2f times its own CPU time\n",
                    HeldLevels[std::size(HeldLevels) - 1], InjectedGrowth());
    const std::vector<double> model = PairedGrowth(true), raw = PairedGrowth(false);
    PrintRatios("the model's save of twenty lines at the most documents / at none, cpu", model);
    PrintRatios("the raw path's, cpu", raw);
    char what[256];
    std::snprintf(what, sizeof what, "a save of %d lines at %d documents / at none, median cpu of %d paired repetitions",
                  MaxLines, HeldLevels[std::size(HeldLevels) - 1], PairedRepetitions);
    BenchAims().AtMost(what, model[model.size() / 2], HeldGrowthAim, "times");
    BenchAims().Told("the raw path's growth, median cpu of the paired repetitions", raw[raw.size() / 2], "times",
                     "the program's growth is held to its own save at none");
    reporter.AtMost("BM_SaveExpensesThroughModel", "BM_InsertSameRowsRaw", SaveAim);
    SetDefaultStorage(nullptr);
    Levels.clear();
    delete Db;
    ShutdownFirebirdEngine();
    benchmark::Shutdown();
    return reporter.ExitCode();
}
