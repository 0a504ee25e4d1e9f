// Rate lookups through the getters against one prepared "FIRST 1" select of
// the pair on or before the day, in the same run, over ten years of daily
// rates of two money types against a third:
// - a cold lookup (a new pair getter asked for a random day) against the select;
// - a report walk (one getter asked for every day, newest first) against the
//   select run for every day, and the same walk of a getter told its span;
// - today's rate asked again and again against the select;
// - a cold lookup and a walk (also told its span) of the pair that has cross rates only.
#include "UKDefaultSettingsManager.h"
#include "UKSysUtils.h"
#include "UVLMoneyType.h"
#include "UVLMoneyTypeRateGetter.h"
#include "VLBenchDatabase.h"

#include <benchmark/benchmark.h>
#include <random>

namespace {
constexpr int Days = 3653;

struct TBenchDb : TVLBenchDatabase
{
    TId Rub = 0, Usd = 0, Eur = 0;
    TDateTime First;

    TBenchDb()
    {
        Rub = NewNamed<TMoneyType>(QStringLiteral("Рубль"));
        Usd = NewNamed<TMoneyType>(QStringLiteral("Доллар"));
        Eur = NewNamed<TMoneyType>(QStringLiteral("Евро"));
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

// A new getter of the pair asked for a random day.
void ColdLookup(benchmark::State &state, TId source, TId target)
{
    std::mt19937 gen(42);
    for (auto _ : state) {
        TMoneyTypePairRateGetter g(source, target);
        benchmark::DoNotOptimize(g.GetRate(RandomDay(gen)));
    }
}

void BM_ColdLookupGetter(benchmark::State &state)
{
    ColdLookup(state, Db->Usd, Db->Rub);
}

void BM_ColdLookupRawSelect(benchmark::State &state)
{
    std::mt19937 gen(42);
    for (auto _ : state)
        benchmark::DoNotOptimize(RawRate(Db->Usd, Db->Rub, RandomDay(gen)));
}

// Every day, newest first, through one getter of the pair.
void WalkGetter(benchmark::State &state, TId source, TId target, bool span = false)
{
    for (auto _ : state) {
        TMoneyTypePairRateGetter g(source, target);
        if (span)
            g.SetSpan(Db->First, Db->Last());
        for (int d = Days - 1; d >= 0; --d)
            benchmark::DoNotOptimize(g.GetRate(Db->First + double(d)));
    }
    state.counters["days"] = Days;
}

void BM_ReportWalkGetter(benchmark::State &state)
{
    WalkGetter(state, Db->Usd, Db->Rub);
}

void BM_ReportWalkSpanGetter(benchmark::State &state)
{
    WalkGetter(state, Db->Usd, Db->Rub, true);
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
    ColdLookup(state, Db->Usd, Db->Eur);
}

void BM_CrossOnlyReportWalkGetter(benchmark::State &state)
{
    WalkGetter(state, Db->Usd, Db->Eur);
}

void BM_CrossOnlyReportWalkSpanGetter(benchmark::State &state)
{
    WalkGetter(state, Db->Usd, Db->Eur, true);
}

BENCHMARK(BM_ColdLookupGetter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColdLookupRawSelect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReportWalkGetter)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReportWalkSpanGetter)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReportWalkRawSelect)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TodayGetter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TodayRawSelect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrossOnlyColdLookupGetter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CrossOnlyReportWalkGetter)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CrossOnlyReportWalkSpanGetter)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

int main(int argc, char **argv)
{
    SetUpBenchProcess();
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
