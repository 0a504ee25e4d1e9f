// Format renders every message of the program; compare it with a plain
// QString::arg of the same text.
#include "UKSysUtils.h"

#include <QString>
#include <benchmark/benchmark.h>

static void BM_Format(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Format(u"Счёт \"%s\": остаток %.2f на %d", {QStringLiteral("Кошелёк"), 1234.5, 7}));
}
BENCHMARK(BM_Format);

static void BM_QStringArg(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(QStringLiteral("Счёт \"%1\": остаток %2 на %3")
                                     .arg(QStringLiteral("Кошелёк"))
                                     .arg(1234.5, 0, 'f', 2)
                                     .arg(7));
}
BENCHMARK(BM_QStringArg);

BENCHMARK_MAIN();
