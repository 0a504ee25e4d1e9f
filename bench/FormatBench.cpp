// Format renders every message of the program; compare it with a plain
// QString::arg of the same text.
#include "BenchCheck.h"
#include "UKSysUtils.h"

#include <QString>
#include <benchmark/benchmark.h>

namespace {
QString Formatted()
{
    return Format(u"Счёт \"%s\": остаток %.2f на %d", {QStringLiteral("Кошелёк"), 1234.5, 7});
}

// The program's decimal separator is a comma.
QString Raw()
{
    return QStringLiteral("Счёт \"%1\": остаток %2 на %3")
        .arg(QStringLiteral("Кошелёк"), QString::number(1234.5, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')))
        .arg(7);
}

void CheckPaths()
{
    TBenchCheck("the message", QStringLiteral("Format"), QStringLiteral("arg")).Text(QStringLiteral("text"), Formatted(), Raw());
}
} // namespace

static void BM_Format(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Formatted());
}
BENCHMARK(BM_Format);

static void BM_QStringArg(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Raw());
}
BENCHMARK(BM_QStringArg);

BENCH_CHECKED_MAIN(CheckPaths)
