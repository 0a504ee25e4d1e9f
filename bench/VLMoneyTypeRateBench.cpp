// Rate lookups through the getters against one prepared "FIRST 1" select of
// the pair on or before the day, in the same run, over ten years of daily
// rates of two money types against a third:
// - a cold lookup (a new pair getter asked for a random day) against the select;
// - a report walk (one getter asked for every day, newest first) against the
//   select run for every day, and the same walk of a getter told its span;
// - today's rate asked again and again against the select;
// - a cold lookup and a walk (also told its span) of the pair that has cross rates only.
// Before timing, every getter must give the select's rate of every day (the
// cross pair: the product of its two pairs' rates).
#include "BenchCheck.h"
#include "UKDefaultSettingsManager.h"
#include "UKSysUtils.h"
#include "UVLMoneyType.h"
#include "UVLMoneyTypeRateGetter.h"
#include "VLBenchDatabase.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include <vector>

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

// Every day's rate, newest first, through one getter; through the select; the cross pair through its rouble pairs.
std::vector<double> GetterRates(TId source, TId target, bool span)
{
    TMoneyTypePairRateGetter g(source, target);
    if (span)
        g.SetSpan(Db->First, Db->Last());
    std::vector<double> rates;
    for (int d = Days - 1; d >= 0; --d)
        rates.push_back(g.GetRate(Db->First + double(d)));
    return rates;
}

std::vector<double> SelectRates(TId source, TId target)
{
    std::vector<double> rates;
    for (int d = Days - 1; d >= 0; --d) {
        const TDateTime day = Db->First + double(d);
        rates.push_back(target == Db->Eur ? RawRate(source, Db->Rub, day) * RawRate(Db->Rub, target, day)
                                          : RawRate(source, target, day));
    }
    return rates;
}

void CheckPaths()
{
    TBenchCheck check(QStringLiteral("the rates"), QStringLiteral("getter"), QStringLiteral("select"));
    const auto same = [&check](const QString &name, double a, double b) { check.Figure(name, a, b, 1e-9 * std::fabs(b)); };
    for (TId target : {Db->Rub, Db->Eur}) {
        const QString pair = target == Db->Rub ? QStringLiteral("USD/RUB") : QStringLiteral("USD/EUR");
        const std::vector<double> select = SelectRates(Db->Usd, target);
        for (bool span : {false, true}) {
            const std::vector<double> walked = GetterRates(Db->Usd, target, span);
            for (size_t i = 0; i < select.size(); ++i)
                same(QStringLiteral("%1 walked%2, day %3").arg(pair, span ? QStringLiteral(" in its span") : QString()).arg(Days - 1 - int(i)),
                     walked[i], select[i]);
        }
        std::mt19937 gen(42);
        for (int i = 0; i < 20; ++i) {
            const TDateTime day = RandomDay(gen);
            const int d = int(day.Value - Db->First.Value);
            same(QStringLiteral("%1 cold, day %2").arg(pair).arg(d), TMoneyTypePairRateGetter(Db->Usd, target).GetRate(day),
                 select[size_t(Days - 1 - d)]);
        }
    }
    same(QStringLiteral("today's USD/RUB"), GetTodayMoneyTypeRate(Db->Usd, Db->Rub), RawRate(Db->Usd, Db->Rub, Db->Last()));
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
    CheckPaths();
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
