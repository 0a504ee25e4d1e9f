// Saving expense documents through the model against inserting the same rows
// through the bare storage, in the same run: 10,000 expenses of three lines
// each. The model path moves the account balance through its adjuster, keeps
// the price cache and notes the saves with the save notifier; the raw path
// writes the same document and line rows, the balance and the cache rows with
// prepared statements, one transaction per document as the model does.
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

struct TBenchDb : TVLBenchDatabase
{
    TStoredObjectSaveNotifierPtr Notifier;
    TId MoneyType = 0, ModelAccount = 0, RawAccount = 0;
    TId Places[2] = {0, 0};
    TId Comms[3] = {0, 0, 0};

    TId NewAccount(const QString &name)
    {
        TAccount a;
        a.SetAttrValue("Name", name);
        a.SetAttrValue("MoneyType", MoneyType);
        a.Save();
        return a.Id();
    }

    TBenchDb()
    {
        Notifier = TStoredObjectSaveNotifier::Create(Storage);
        MoneyType = NewNamed<TMoneyType>(QStringLiteral("Рубль"));
        ModelAccount = NewAccount(QStringLiteral("Модель"));
        RawAccount = NewAccount(QStringLiteral("Запросы"));
        Places[0] = NewNamed<TOrganization>(QStringLiteral("Магазин 1"));
        Places[1] = NewNamed<TOrganization>(QStringLiteral("Магазин 2"));
        Comms[0] = NewNamed<TCommodity>(QStringLiteral("Хлеб"));
        Comms[1] = NewNamed<TCommodity>(QStringLiteral("Молоко"));
        Comms[2] = NewNamed<TCommodity>(QStringLiteral("Сыр"));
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

void BM_SaveExpensesThroughModel(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<TExpense>> docs;
        docs.reserve(Documents);
        for (int i = 0; i < Documents; ++i) {
            auto e = std::make_unique<TExpense>();
            e->SetAttrValue("Account", Db->ModelAccount);
            e->SetAttrValue("TransferDate", DocDate(i));
            for (int j = 0; j < LinesPerDocument; ++j) {
                auto *line = static_cast<TEarnSpendItem *>(e->Items->Add());
                line->SetAttrValue("TradePlace", Db->Places[(i + j) % 2]);
                // The commodity without its autofill: only the save is measured.
                line->Comm = Db->Comms[j];
                line->MarkModified(line->AttrIndex("Comm"));
                line->SetAttrValue("Qty", LineQty(i, j));
                line->SetAttrValue("Price", LinePrice(i, j));
            }
            docs.push_back(std::move(e));
        }
        state.ResumeTiming();
        for (auto &e : docs)
            e->Save();
    }
    state.counters["docs"] = Documents;
}

void BM_InsertSameRowsRaw(benchmark::State &state)
{
    IStoragePtr s = Db->Storage;
    for (auto _ : state) {
        IQueryPtr doc = s->CreateQuery(QStringLiteral(
            "INSERT INTO Expense (Id, Account, MoneyType, Total, TotalItems, TransferDate, ObjVersion, Disc, "
            "DiscPercent, DiscType, DiscInPrice) VALUES (:Id, :Account, :MoneyType, :Total, :TotalItems, "
            ":TransferDate, 1, 0, 0, 0, 0)"));
        IQueryPtr line = s->CreateQuery(QStringLiteral(
            "INSERT INTO ExpenseItem (Id, Expense, Comm, Price, Qty, Total, TradePlace, TransferDate, Disc, Idx) "
            "VALUES (:Id, :Expense, :Comm, :Price, :Qty, :Total, :TradePlace, :TransferDate, 0, :Idx)"));
        IQueryPtr balance = s->CreateQuery(QStringLiteral(
            "UPDATE Account SET Balance = COALESCE(Balance, 0) - :Amount, ObjVersion = ObjVersion + 1 WHERE Id = :Id"));
        IQueryPtr price = s->CreateQuery(QStringLiteral(
            "UPDATE OR INSERT INTO CommPrice (Comm, TradePlace, MoneyType, PriceDate, Ref, Price) "
            "VALUES (:Comm, :TradePlace, :MoneyType, :PriceDate, :Ref, :Price) MATCHING (Comm, TradePlace, MoneyType)"));
        for (int i = 0; i < Documents; ++i) {
            s->StartTransaction();
            const TId id = s->NewId(QStringLiteral("Expense"));
            double total = 0;
            for (int j = 0; j < LinesPerDocument; ++j)
                total += LineQty(i, j) * LinePrice(i, j);
            doc->SetParamValueByName("Id", id);
            doc->SetParamValueByName("Account", Db->RawAccount);
            doc->SetParamValueByName("MoneyType", Db->MoneyType);
            doc->SetParamValueByName("Total", total);
            doc->SetParamValueByName("TotalItems", total);
            doc->SetParamValueByName("TransferDate", DocDate(i));
            doc->Execute();
            for (int j = 0; j < LinesPerDocument; ++j) {
                const TId lineId = s->NewId(QStringLiteral("ExpenseItem"));
                line->SetParamValueByName("Id", lineId);
                line->SetParamValueByName("Expense", id);
                line->SetParamValueByName("Comm", Db->Comms[j]);
                line->SetParamValueByName("Price", LinePrice(i, j));
                line->SetParamValueByName("Qty", LineQty(i, j));
                line->SetParamValueByName("Total", LineQty(i, j) * LinePrice(i, j));
                line->SetParamValueByName("TradePlace", Db->Places[(i + j) % 2]);
                line->SetParamValueByName("TransferDate", DocDate(i));
                line->SetParamValueByName("Idx", j + 1);
                line->Execute();
                price->SetParamValueByName("Comm", Db->Comms[j]);
                price->SetParamValueByName("TradePlace", Db->Places[(i + j) % 2]);
                price->SetParamValueByName("MoneyType", Db->MoneyType);
                price->SetParamValueByName("PriceDate", DocDate(i));
                price->SetParamValueByName("Ref", lineId);
                price->SetParamValueByName("Price", LinePrice(i, j));
                price->Execute();
            }
            balance->SetParamValueByName("Amount", total);
            balance->SetParamValueByName("Id", Db->RawAccount);
            balance->Execute();
            s->Commit();
        }
    }
    state.counters["docs"] = Documents;
}

BENCHMARK(BM_SaveExpensesThroughModel)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_InsertSameRowsRaw)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

int main(int argc, char **argv)
{
    SetUpBenchProcess();
    Db = new TBenchDb;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("model balance %.2f, raw balance %.2f\n",
                ReadFieldById(TAccount::StoredClass(), "Balance", nullptr, Db->ModelAccount).AsDouble(),
                ReadFieldById(TAccount::StoredClass(), "Balance", nullptr, Db->RawAccount).AsDouble());
    SetDefaultStorage(nullptr);
    delete Db;
    ShutdownFirebirdEngine();
    benchmark::Shutdown();
    return 0;
}
