// The sparse arrays and maps carry every id and name lookup of the kernel;
// compare them with std::map doing the same work.
#include "BenchCheck.h"
#include "UKMap.h"
#include "UKSparseArray.h"

#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>

#include <map>
#include <random>

namespace {

// Distinct ids with wide gaps: 100000, 107919, 115838 and so on before shuffling. The fixed seed
// gives both containers the same order on each call. At 100,000 ids the largest is 791,992,081,
// which still fits the int that the rounds store as the value.
QList<qint64> ShuffledIds(int n)
{
    QList<qint64> ids;
    for (int i = 0; i < n; ++i)
        ids.append(qint64(i) * 7919 + 100000);
    std::shuffle(ids.begin(), ids.end(), std::mt19937(1));
    return ids;
}

// Names such as "Счёт 107919", in the shuffled order of the ids. Their lower-case letters give the
// upper-casing of the lookups something to do.
QStringList Names(int n)
{
    QStringList names;
    for (qint64 id : ShuffledIds(n))
        names.append(QStringLiteral("Счёт %1").arg(id));
    return names;
}

// Puts every id, sums what it reads back and removes them all: the sum, less
// one for every id left behind.
qint64 SparseArrayRound(const QList<qint64> &ids)
{
    TIntegerSparseArray arr;
    for (qint64 id : ids)
        arr.Put(id, int(id));
    // Needs 64 bits: for 100,000 ids the sum is 39,604,604,050,000. That is still below 2^53, so
    // the conversion to double in CheckPaths is exact.
    qint64 sum = 0;
    for (qint64 id : ids)
        sum += arr.GetInteger(id);
    for (qint64 id : ids)
        arr.Remove(id);
    return sum - arr.Count();
}

// Starts from an empty map on each call, so allocating and freeing the nodes belongs to the
// measured work, as filling and emptying the array does in SparseArrayRound.
qint64 StdMapRound(const QList<qint64> &ids)
{
    std::map<qint64, int> map;
    for (qint64 id : ids)
        map[id] = int(id);
    qint64 sum = 0;
    // at throws on a missing id instead of inserting a zero as operator[] would, so a lost id
    // cannot slip into the sum.
    for (qint64 id : ids)
        sum += map.at(id);
    for (qint64 id : ids)
        map.erase(id);
    return sum - qint64(map.size());
}

// How many of the names the map finds.
int ObjectMapFound(const TObjectMap &map, const QStringList &names)
{
    // Exists counts as 1 or 0, so the result equals the number of names only when all are found.
    int found = 0;
    for (const QString &name : names)
        found += map.Exists(name);
    return found;
}

int StdMapFound(const std::map<QString, void *> &map, const QStringList &names)
{
    int found = 0;
    // std::map compares exactly and its keys were stored in upper case, so each lookup has to
    // raise the name first; that cost is part of the comparison.
    for (const QString &name : names)
        found += map.count(name.toUpper()) != 0;
    return found;
}

// The same names in both maps, looked up as put.
struct TNameMaps
{
    QStringList Lookups;
    TObjectMap Object{2};
    std::map<QString, void *> Std;

    explicit TNameMaps(int n)
    {
        Lookups = Names(n);
        // as_const keeps the range loop from detaching the list.
        for (const QString &name : std::as_const(Lookups)) {
            // Only the presence of a name is tested, so null serves as the value in both maps.
            Object.Put(name, nullptr);
            Std[name.toUpper()] = nullptr;
        }
    }
};

void CheckPaths()
{
    TBenchCheck check(QStringLiteral("the containers"), QStringLiteral("kernel"), QStringLiteral("std::map"));
    // The same two sizes that the benchmarks below are given, so each timed size has been compared
    // as well.
    for (int n : {1000, 100000}) {
        const QList<qint64> ids = ShuffledIds(n);
        check.Figure(QStringLiteral("put, get and remove of %1 ids").arg(n), double(SparseArrayRound(ids)),
                     double(StdMapRound(ids)));
        const TNameMaps maps(n);
        check.Figure(QStringLiteral("names found of %1").arg(n), ObjectMapFound(maps.Object, maps.Lookups),
                     StdMapFound(maps.Std, maps.Lookups));
    }
}

} // namespace

static void BM_IntegerSparseArrayPutGetRemove(benchmark::State &state)
{
    const QList<qint64> ids = ShuffledIds(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(SparseArrayRound(ids));
    // Each id is put, read and removed, so 1,000 ids count as 3,000 items per iteration.
    state.SetItemsProcessed(state.iterations() * ids.size() * 3);
}
BENCHMARK(BM_IntegerSparseArrayPutGetRemove)->Arg(1000)->Arg(100000);

static void BM_StdMapPutGetRemove(benchmark::State &state)
{
    const QList<qint64> ids = ShuffledIds(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(StdMapRound(ids));
    state.SetItemsProcessed(state.iterations() * ids.size() * 3);
}
BENCHMARK(BM_StdMapPutGetRemove)->Arg(1000)->Arg(100000);

static void BM_ObjectMapUpperCasedLookup(benchmark::State &state)
{
    // Both maps are filled before the loop, which leaves only the lookups in the timing.
    const TNameMaps maps(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ObjectMapFound(maps.Object, maps.Lookups));
    state.SetItemsProcessed(state.iterations() * maps.Lookups.size());
}
BENCHMARK(BM_ObjectMapUpperCasedLookup)->Arg(1000)->Arg(100000);

static void BM_StdMapUpperCasedLookup(benchmark::State &state)
{
    const TNameMaps maps(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(StdMapFound(maps.Std, maps.Lookups));
    // One item per name, as in the object map's benchmark, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * maps.Lookups.size());
}
BENCHMARK(BM_StdMapUpperCasedLookup)->Arg(1000)->Arg(100000);

BENCH_CHECKED_MAIN(CheckPaths)
