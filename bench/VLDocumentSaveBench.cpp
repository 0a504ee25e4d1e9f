// Saving expense documents through the model against inserting the same rows
// through the bare storage, in the same run: 10,000 expenses of three lines
// each. The model path moves the account balance through its adjuster, keeps
// the price cache and notes the saves with the save notifier; the raw path
// writes the same document and line rows, the balance and the cache rows with
// prepared statements, one transaction per document as the model does. Before
// timing, both paths save a few documents on accounts of their own: the rows
// written must be the same.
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

// The account, trade places and commodities a path writes with.
struct TPathIds
{
    TId Account = 0;
    TId Places[2] = {0, 0};
    TId Comms[3] = {0, 0, 0};
};

struct TBenchDb : TVLBenchDatabase
{
    TStoredObjectSaveNotifierPtr Notifier;
    TId MoneyType = 0;
    TPathIds Model, Raw;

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
        const char *comms[3] = {"хлеб", "молоко", "сыр"};
        for (int i = 0; i < 3; ++i)
            ids.Comms[i] = NewNamed<TCommodity>(QStringLiteral("%1: %2").arg(path, QString::fromUtf8(comms[i])));
        return ids;
    }

    TBenchDb()
    {
        Notifier = TStoredObjectSaveNotifier::Create(Storage);
        MoneyType = NewNamed<TMoneyType>(QStringLiteral("Рубль"));
        Model = NewPathIds(QStringLiteral("Модель"));
        Raw = NewPathIds(QStringLiteral("Запросы"));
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

std::vector<std::unique_ptr<TExpense>> MakeDocuments(const TPathIds &ids, int count)
{
    std::vector<std::unique_ptr<TExpense>> docs;
    docs.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        auto e = std::make_unique<TExpense>();
        e->SetAttrValue("Account", ids.Account);
        e->SetAttrValue("TransferDate", DocDate(i));
        for (int j = 0; j < LinesPerDocument; ++j) {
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

void InsertRaw(const TPathIds &ids, int count)
{
    IStoragePtr s = Db->Storage;
    IQueryPtr doc = s->CreateQuery(QStringLiteral(
        "INSERT INTO Expense (Id, Account, MoneyType, Total, TotalItems, TransferDate, ObjVersion, Disc, "
        "DiscInPrice) VALUES (:Id, :Account, :MoneyType, :Total, :TotalItems, :TransferDate, 1, 0, 0)"));
    IQueryPtr line = s->CreateQuery(QStringLiteral(
        "INSERT INTO ExpenseItem (Id, Expense, Comm, Price, Qty, Total, TradePlace, TransferDate, Disc, Idx) "
        "VALUES (:Id, :Expense, :Comm, :Price, :Qty, :Total, :TradePlace, :TransferDate, 0, :Idx)"));
    IQueryPtr balance = s->CreateQuery(QStringLiteral(
        "UPDATE Account SET Balance = COALESCE(Balance, 0) - :Amount, ObjVersion = ObjVersion + 1 WHERE Id = :Id"));
    IQueryPtr price = s->CreateQuery(QStringLiteral(
        "UPDATE OR INSERT INTO CommPrice (Comm, TradePlace, MoneyType, PriceDate, Ref, Price) "
        "VALUES (:Comm, :TradePlace, :MoneyType, :PriceDate, :Ref, :Price) MATCHING (Comm, TradePlace, MoneyType)"));
    for (int i = 0; i < count; ++i) {
        s->StartTransaction();
        const TId id = s->NewId(QStringLiteral("Expense"));
        double total = 0;
        for (int j = 0; j < LinesPerDocument; ++j)
            total += LineQty(i, j) * LinePrice(i, j);
        doc->SetParamValueByName("Id", id);
        doc->SetParamValueByName("Account", ids.Account);
        doc->SetParamValueByName("MoneyType", Db->MoneyType);
        doc->SetParamValueByName("Total", total);
        doc->SetParamValueByName("TotalItems", total);
        doc->SetParamValueByName("TransferDate", DocDate(i));
        doc->Execute();
        for (int j = 0; j < LinesPerDocument; ++j) {
            const TId lineId = s->NewId(QStringLiteral("ExpenseItem"));
            line->SetParamValueByName("Id", lineId);
            line->SetParamValueByName("Expense", id);
            line->SetParamValueByName("Comm", ids.Comms[j]);
            line->SetParamValueByName("Price", LinePrice(i, j));
            line->SetParamValueByName("Qty", LineQty(i, j));
            line->SetParamValueByName("Total", LineQty(i, j) * LinePrice(i, j));
            line->SetParamValueByName("TradePlace", ids.Places[(i + j) % 2]);
            line->SetParamValueByName("TransferDate", DocDate(i));
            line->SetParamValueByName("Idx", j + 1);
            line->Execute();
            price->SetParamValueByName("Comm", ids.Comms[j]);
            price->SetParamValueByName("TradePlace", ids.Places[(i + j) % 2]);
            price->SetParamValueByName("MoneyType", Db->MoneyType);
            price->SetParamValueByName("PriceDate", DocDate(i));
            price->SetParamValueByName("Ref", lineId);
            price->SetParamValueByName("Price", LinePrice(i, j));
            price->Execute();
        }
        balance->SetParamValueByName("Amount", total);
        balance->SetParamValueByName("Id", ids.Account);
        balance->Execute();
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
    const QString comm = QStringLiteral("DECODE(%4, %1, 0, %2, 1, %3, 2)").arg(ids.Comms[0]).arg(ids.Comms[1]).arg(ids.Comms[2]);
    const QString place = QStringLiteral("DECODE(%3, %1, 0, %2, 1)").arg(ids.Places[0]).arg(ids.Places[1]);
    rows(QStringLiteral("SELECT Balance FROM Account WHERE Id = %1").arg(ids.Account));
    rows(QStringLiteral("SELECT TransferDate, MoneyType, Total, TotalItems, Disc, DiscPercent, DiscType, DiscInPrice "
                        "FROM Expense WHERE Account = %1").arg(ids.Account));
    rows(QStringLiteral("SELECT e.TransferDate, %1, %2, i.Price, i.Qty, i.Total, i.TransferDate, i.Disc, i.Idx "
                        "FROM ExpenseItem i JOIN Expense e ON e.Id = i.Expense WHERE e.Account = %3")
             .arg(comm.arg(QStringLiteral("i.Comm")), place.arg(QStringLiteral("i.TradePlace")))
             .arg(ids.Account));
    rows(QStringLiteral("SELECT %1, %2, p.MoneyType, p.PriceDate, p.Price, i.Total FROM CommPrice p "
                        "JOIN ExpenseItem i ON i.Id = p.Ref WHERE p.Comm IN (%3, %4, %5)")
             .arg(comm.arg(QStringLiteral("p.Comm")), place.arg(QStringLiteral("p.TradePlace")))
             .arg(ids.Comms[0]).arg(ids.Comms[1]).arg(ids.Comms[2]));
    return lines;
}

// Both paths once on their own accounts, places and commodities: the same rows.
void CheckPaths()
{
    constexpr int Documents = 60;
    const TPathIds model = Db->NewPathIds(QStringLiteral("Проверка модели")),
                   raw = Db->NewPathIds(QStringLiteral("Проверка запросов"));
    for (auto &e : MakeDocuments(model, Documents))
        e->Save();
    InsertRaw(raw, Documents);
    TBenchCheck(QStringLiteral("the saved expenses"), QStringLiteral("model"), QStringLiteral("queries"))
        .Lines(QStringLiteral("rows"), Written(model), Written(raw));
}

void BM_SaveExpensesThroughModel(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<TExpense>> docs = MakeDocuments(Db->Model, Documents);
        state.ResumeTiming();
        for (auto &e : docs)
            e->Save();
    }
    state.counters["docs"] = Documents;
}

void BM_InsertSameRowsRaw(benchmark::State &state)
{
    for (auto _ : state)
        InsertRaw(Db->Raw, Documents);
    state.counters["docs"] = Documents;
}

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
