// Saving expense documents through the model against inserting the same rows
// through the bare storage, in the same run: 10,000 expenses of three lines
// each, and one expense at a time of three and of twenty lines. The model path moves the account balance through its adjuster, keeps
// the price cache and notes the saves with the save notifier; the raw path
// writes the same document and line rows, the balance and the cache rows with
// statements prepared once, one transaction per document as the model does.
// Before timing, both paths save a few documents of each length on accounts of
// their own: the rows written must be the same. For instruction counts, run
// under callgrind collecting only SaveThroughModel and InsertRaw.
#include "BenchCheck.h"
#include "UKStoredObjectSaveNotifier.h"
#include "UKSysUtils.h"
#include "UVLAccount.h"
#include "UVLCommodity.h"
#include "UVLExpense.h"
#include "UVLMoneyType.h"
#include "UVLOrganization.h"
#include "VLBenchDatabase.h"

#include <benchmark/benchmark.h>

namespace {
constexpr int Documents = 10000;
constexpr int LinesPerDocument = 3;
constexpr int MaxLines = 20;

// The account, trade places and commodities a path writes with.
struct TPathIds
{
    TId Account = 0;
    TId Places[2] = {0, 0};
    TId Comms[MaxLines] = {};
};

// The raw path's statements, prepared once.
struct TRawStatements
{
    IQueryPtr Doc, Line, Balance, Price;
};

struct TBenchDb : TVLBenchDatabase
{
    TStoredObjectSaveNotifierPtr Notifier;
    TId MoneyType = 0;
    TPathIds Model, Raw;
    TRawStatements RawStatements;

    TId NewAccount(const QString &name)
    {
        TAccount a;
        a.SetAttrValue("Name", name);
        a.SetAttrValue("MoneyType", MoneyType);
        a.Save();
        return a.Id();
    }

    // A path's own account, places and commodities, named after it.
    TPathIds NewPathIds(const QString &path)
    {
        TPathIds ids;
        ids.Account = NewAccount(path);
        for (int i = 0; i < 2; ++i)
            ids.Places[i] = NewNamed<TOrganization>(QStringLiteral("%1: магазин %2").arg(path).arg(i + 1));
        for (int i = 0; i < MaxLines; ++i)
            ids.Comms[i] = NewNamed<TCommodity>(QStringLiteral("%1: товар %2").arg(path).arg(i + 1));
        return ids;
    }

    TBenchDb()
    {
        Notifier = TStoredObjectSaveNotifier::Create(Storage);
        MoneyType = NewNamed<TMoneyType>(QStringLiteral("Рубль"));
        Model = NewPathIds(QStringLiteral("Модель"));
        Raw = NewPathIds(QStringLiteral("Запросы"));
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
};

TBenchDb *Db = nullptr;

// The values of line j of document i, the same on both paths.
TDateTime DocDate(int i)
{
    return EncodeDate(2020, 1, 1) + double(i % 1500);
}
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
        e->SetAttrValue("TransferDate", DocDate(i));
        for (int j = 0; j < lines; ++j) {
            auto *line = static_cast<TEarnSpendItem *>(e->Items->Add());
            line->SetAttrValue("TradePlace", ids.Places[(i + j) % 2]);
            // The commodity without its autofill (no direct edit): only the save is measured.
            line->SetDerivedAttrValue("Comm", ids.Comms[j]);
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

[[gnu::noinline]] void InsertRaw(const TPathIds &ids, int first, int count, int lines)
{
    IStoragePtr s = Db->Storage;
    const TRawStatements &q = Db->RawStatements;
    for (int i = first; i < first + count; ++i) {
        s->StartTransaction();
        const TId id = s->NewId(QStringLiteral("Expense"));
        double total = 0;
        for (int j = 0; j < lines; ++j)
            total += LineQty(i, j) * LinePrice(i, j);
        q.Doc->SetParamValueByName("Id", id);
        q.Doc->SetParamValueByName("Account", ids.Account);
        q.Doc->SetParamValueByName("MoneyType", Db->MoneyType);
        q.Doc->SetParamValueByName("Total", total);
        q.Doc->SetParamValueByName("TotalItems", total);
        q.Doc->SetParamValueByName("TransferDate", DocDate(i));
        q.Doc->Execute();
        for (int j = 0; j < lines; ++j) {
            const TId lineId = s->NewId(QStringLiteral("ExpenseItem"));
            q.Line->SetParamValueByName("Id", lineId);
            q.Line->SetParamValueByName("Expense", id);
            q.Line->SetParamValueByName("Comm", ids.Comms[j]);
            q.Line->SetParamValueByName("Price", LinePrice(i, j));
            q.Line->SetParamValueByName("Qty", LineQty(i, j));
            q.Line->SetParamValueByName("Total", LineQty(i, j) * LinePrice(i, j));
            q.Line->SetParamValueByName("TradePlace", ids.Places[(i + j) % 2]);
            q.Line->SetParamValueByName("TransferDate", DocDate(i));
            q.Line->SetParamValueByName("Idx", j + 1);
            q.Line->Execute();
            q.Price->SetParamValueByName("Comm", ids.Comms[j]);
            q.Price->SetParamValueByName("TradePlace", ids.Places[(i + j) % 2]);
            q.Price->SetParamValueByName("MoneyType", Db->MoneyType);
            q.Price->SetParamValueByName("PriceDate", DocDate(i));
            q.Price->SetParamValueByName("Ref", lineId);
            q.Price->SetParamValueByName("Price", LinePrice(i, j));
            q.Price->Execute();
        }
        q.Balance->SetParamValueByName("Amount", total);
        q.Balance->SetParamValueByName("Id", ids.Account);
        q.Balance->Execute();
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
    QString comm = QStringLiteral("DECODE(%1");
    QStringList commIds;
    for (int i = 0; i < MaxLines; ++i) {
        comm += QStringLiteral(", %1, %2").arg(ids.Comms[i]).arg(i);
        commIds << QString::number(ids.Comms[i]);
    }
    comm += QLatin1Char(')');
    const QString place = QStringLiteral("DECODE(%3, %1, 0, %2, 1)").arg(ids.Places[0]).arg(ids.Places[1]);
    rows(QStringLiteral("SELECT Balance FROM Account WHERE Id = %1").arg(ids.Account));
    rows(QStringLiteral("SELECT TransferDate, MoneyType, Total, TotalItems, Disc, DiscPercent, DiscType, DiscInPrice "
                        "FROM Expense WHERE Account = %1").arg(ids.Account));
    rows(QStringLiteral("SELECT e.TransferDate, %1, %2, i.Price, i.Qty, i.Total, i.TransferDate, i.Disc, i.Idx "
                        "FROM ExpenseItem i JOIN Expense e ON e.Id = i.Expense WHERE e.Account = %3")
             .arg(comm.arg(QStringLiteral("i.Comm")), place.arg(QStringLiteral("i.TradePlace")))
             .arg(ids.Account));
    rows(QStringLiteral("SELECT %1, %2, p.MoneyType, p.PriceDate, p.Price, i.Total FROM CommPrice p "
                        "JOIN ExpenseItem i ON i.Id = p.Ref WHERE p.Comm IN (%3)")
             .arg(comm.arg(QStringLiteral("p.Comm")), place.arg(QStringLiteral("p.TradePlace")),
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
        InsertRaw(raw, 0, Documents, lines);
        TBenchCheck(QStringLiteral("the saved expenses of %1 lines").arg(lines), QStringLiteral("model"),
                    QStringLiteral("queries"))
            .Lines(QStringLiteral("rows"), Written(model), Written(raw));
    }
}

void BM_SaveExpensesThroughModel(benchmark::State &state)
{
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
        InsertRaw(Db->Raw, 0, Documents, LinesPerDocument);
    state.counters["docs"] = Documents;
}

// One expense of state.range(0) lines at a time.
void BM_SaveOneExpenseThroughModel(benchmark::State &state)
{
    const int lines = int(state.range(0));
    int next = 0;
    std::vector<std::unique_ptr<TExpense>> docs;
    for (auto _ : state) {
        state.PauseTiming();
        docs = MakeDocuments(Db->Model, next++, 1, lines);
        state.ResumeTiming();
        SaveThroughModel(docs);
    }
}

void BM_InsertOneExpenseRaw(benchmark::State &state)
{
    const int lines = int(state.range(0));
    int next = 0;
    for (auto _ : state)
        InsertRaw(Db->Raw, next++, 1, lines);
}

BENCHMARK(BM_SaveOneExpenseThroughModel)->Arg(LinesPerDocument)->Arg(MaxLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertOneExpenseRaw)->Arg(LinesPerDocument)->Arg(MaxLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveExpensesThroughModel)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_InsertSameRowsRaw)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

int main(int argc, char **argv)
{
    SetUpBenchProcess();
    Db = new TBenchDb;
    CheckPaths();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    SetDefaultStorage(nullptr);
    delete Db;
    ShutdownFirebirdEngine();
    benchmark::Shutdown();
    return 0;
}
