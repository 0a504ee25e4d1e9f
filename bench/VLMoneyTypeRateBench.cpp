// Rate lookups through the getters against one prepared "FIRST 1" select of
// the pair on or before the day, in the same run, over ten years of daily
// rates of two money types against a third:
// - a cold lookup (a new pair getter asked for a random day) against the select;
// - a report walk (one getter asked for every day, newest first) against the
//   select run for every day;
// - today's rate asked again and again against the select;
// - a cold lookup and a walk of the pair that has cross rates only.
#include "UKDefaultSettingsManager.h"
#include "UKFirebirdEngine.h"
#include "UKRegistry.h"
#include "UKRegistryItemDM.h"
#include "UKRegistryUpperMirror.h"
#include "UKSysUtils.h"
#include "UVLIBStorage.h"
#include "UVLMoneyType.h"
#include "UVLMoneyTypeRateGetter.h"
#include "VlTemplateRestore.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <clocale>
#include <cstdio>
#include <random>

namespace {
constexpr int Days = 3653;

struct TBenchDb
{
    QTemporaryDir Dir;
    std::shared_ptr<TIBStorage> Storage;
    TId Rub = 0, Usd = 0, Eur = 0;
    TDateTime First;

    TId NewMoneyType(const QString &name)
    {
        TMoneyType o;
        o.SetAttrValue("Name", name);
        o.Save();
        return o.Id();
    }

    TBenchDb()
    {
        const QString path = Dir.filePath(QStringLiteral("vl.fdb"));
        const QString error = RestoreTemplateDatabase(path);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            std::abort();
        }
        Storage = std::make_shared<TIBStorage>();
        Storage->Connect(QString(), path, QString(), QString());
        SetDefaultStorage(Storage);
        Rub = NewMoneyType(QStringLiteral("Рубль"));
        Usd = NewMoneyType(QStringLiteral("Доллар"));
        Eur = NewMoneyType(QStringLiteral("Евро"));
        First = EncodeDate(2016, 1, 1);
        // USD and EUR against RUB every day, stored with the smaller id buying.
        Storage->StartTransaction();
        IQueryPtr ins = Storage->CreateQuery(QStringLiteral(
            "INSERT INTO MoneyTypeRate (Id, BuyMoneyType, SellMoneyType, Rate, RateDate, ObjVersion) "
            "VALUES (NEXT VALUE FOR IdGen, :Buy, :Sell, :Rate, :RateDate, 1)"));
        for (int d = 0; d < Days; ++d)
            for (TId other : {Usd, Eur}) {
                ins->SetParamValueByName("Buy", Rub);
                ins->SetParamValueByName("Sell", other);
                ins->SetParamValueByName("Rate", 1 / (60.0 + other % 7 + d % 40));
                ins->SetParamValueByName("RateDate", First + double(d));
                ins->Execute();
            }
        Storage->Commit();
    }

    TDateTime Last() const { return First + double(Days - 1); }
};

TBenchDb *Db = nullptr;

TDateTime RandomDay(std::mt19937 &gen)
{
    return Db->First + double(std::uniform_int_distribution<int>(0, Days - 1)(gen));
}

// The select a caller without getters would run: the pair's rate on or before the day.
double RawRate(TId source, TId target, TDateTime day)
{
    IQueryPtr q = Db->Storage->CreateQuery(QStringLiteral(
        "SELECT FIRST 1 Rate, BuyMoneyType FROM MoneyTypeRate WHERE BuyMoneyType = :Buy AND SellMoneyType = :Sell "
        "AND RateDate <= :Day ORDER BY BuyMoneyType DESC, SellMoneyType DESC, RateDate DESC"));
    q->SetParamValueByName("Buy", qMin(source, target));
    q->SetParamValueByName("Sell", qMax(source, target));
    q->SetParamValueByName("Day", day);
    q->Execute();
    if (!q->Next())
        return 0;
    const double rate = q->GetValue(0).AsDouble();
    return q->GetValue(1).AsInt64() == source ? rate : 1 / rate;
}

void BM_ColdLookupGetter(benchmark::State &state)
{
    std::mt19937 gen(42);
    for (auto _ : state) {
        TMoneyTypePairRateGetter g(Db->Usd, Db->Rub);
        benchmark::DoNotOptimize(g.GetRate(RandomDay(gen)));
    }
}

void BM_ColdLookupRawSelect(benchmark::State &state)
{
    std::mt19937 gen(42);
    for (auto _ : state)
        benchmark::DoNotOptimize(RawRate(Db->Usd, Db->Rub, RandomDay(gen)));
}

void BM_ReportWalkGetter(benchmark::State &state)
{
    for (auto _ : state) {
        TMoneyTypePairRateGetter g(Db->Usd, Db->Rub);
        for (int d = Days - 1; d >= 0; --d)
            benchmark::DoNotOptimize(g.GetRate(Db->First + double(d)));
    }
    state.counters["days"] = Days;
}

void BM_ReportWalkRawSelect(benchmark::State &state)
{
    for (auto _ : state)
        for (int d = Days - 1; d >= 0; --d)
            benchmark::DoNotOptimize(RawRate(Db->Usd, Db->Rub, Db->First + double(d)));
    state.counters["days"] = Days;
}

void BM_TodayGetter(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(GetTodayMoneyTypeRate(Db->Usd, Db->Rub));
}

void BM_TodayRawSelect(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(RawRate(Db->Usd, Db->Rub, Db->Last()));
}

void BM_CrossOnlyColdLookupGetter(benchmark::State &state)
{
    std::mt19937 gen(42);
    for (auto _ : state) {
        TMoneyTypePairRateGetter g(Db->Usd, Db->Eur);
        benchmark::DoNotOptimize(g.GetRate(RandomDay(gen)));
    }
}

void BM_CrossOnlyReportWalkGetter(benchmark::State &state)
{
    for (auto _ : state) {
        TMoneyTypePairRateGetter g(Db->Usd, Db->Eur);
        for (int d = Days - 1; d >= 0; --d)
            benchmark::DoNotOptimize(g.GetRate(Db->First + double(d)));
    }
    state.counters["days"] = Days;
}

BENCHMARK(BM_ColdLookupGetter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColdLookupRawSelect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReportWalkGetter)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReportWalkRawSelect)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TodayGetter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TodayRawSelect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrossOnlyColdLookupGetter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrossOnlyReportWalkGetter)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "");
    SetupFirebirdEngine(QString(), QDir::tempPath() + "/velmora-bench-fblock");
    static const TRegistryUpperMirrorChangeHandlerPtr mirrors = TRegistryUpperMirrorChangeHandler::Install(GetRegistry());
    GetRegistryDataModules().CreateAll();
    Db = new TBenchDb;
    const TDateTime last = Db->Last();
    SetRateGetterClock([last] { return last; });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    FreeTodayMoneyTypeRateGetter();
    FreeDefaultSettingsManager();
    SetDefaultStorage(nullptr);
    delete Db;
    ShutdownFirebirdEngine();
    benchmark::Shutdown();
    return 0;
}
