// The sparse arrays and maps carry every id and name lookup of the kernel;
// compare them with std::map doing the same work.
#include "UKMap.h"
#include "UKSparseArray.h"

#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>

#include <map>
#include <random>

namespace {

QList<qint64> ShuffledIds(int n)
{
    QList<qint64> ids;
    for (int i = 0; i < n; ++i)
        ids.append(qint64(i) * 7919 + 100000);
    std::shuffle(ids.begin(), ids.end(), std::mt19937(1));
    return ids;
}

QStringList Names(int n)
{
    QStringList names;
    for (qint64 id : ShuffledIds(n))
        names.append(QStringLiteral("Счёт %1").arg(id));
    return names;
}

} // namespace

static void BM_IntegerSparseArrayPutGetRemove(benchmark::State &state)
{
    const QList<qint64> ids = ShuffledIds(int(state.range(0)));
    for (auto _ : state) {
        TIntegerSparseArray arr;
        for (qint64 id : ids)
            arr.Put(id, int(id));
        qint64 sum = 0;
        for (qint64 id : ids)
            sum += arr.GetInteger(id);
        for (qint64 id : ids)
            arr.Remove(id);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * ids.size() * 3);
}
BENCHMARK(BM_IntegerSparseArrayPutGetRemove)->Arg(1000)->Arg(100000);

static void BM_StdMapPutGetRemove(benchmark::State &state)
{
    const QList<qint64> ids = ShuffledIds(int(state.range(0)));
    for (auto _ : state) {
        std::map<qint64, int> map;
        for (qint64 id : ids)
            map[id] = int(id);
        qint64 sum = 0;
        for (qint64 id : ids)
            sum += map.at(id);
        for (qint64 id : ids)
            map.erase(id);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * ids.size() * 3);
}
BENCHMARK(BM_StdMapPutGetRemove)->Arg(1000)->Arg(100000);

static void BM_ObjectMapUpperCasedLookup(benchmark::State &state)
{
    const QStringList names = Names(int(state.range(0)));
    TObjectMap map(2);
    for (const QString &name : names)
        map.Put(name, nullptr);
    for (auto _ : state) {
        int found = 0;
        for (const QString &name : names)
            found += map.Exists(name);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_ObjectMapUpperCasedLookup)->Arg(1000)->Arg(100000);

static void BM_StdMapUpperCasedLookup(benchmark::State &state)
{
    const QStringList names = Names(int(state.range(0)));
    std::map<QString, void *> map;
    for (const QString &name : names)
        map[name.toUpper()] = nullptr;
    for (auto _ : state) {
        int found = 0;
        for (const QString &name : names)
            found += map.count(name.toUpper()) != 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * names.size());
}
BENCHMARK(BM_StdMapUpperCasedLookup)->Arg(1000)->Arg(100000);

BENCHMARK_MAIN();
