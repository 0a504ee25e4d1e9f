// Attribute access and notification of coated objects, against plain C++
// member access and a plain callback in the same run.
#include "BenchCheck.h"
#include "UKCoatedObject.h"

#include <benchmark/benchmark.h>
#include <functional>

namespace {
// The field is published as "Qty", while the name paths below ask for "qty", so they depend on a
// lookup that ignores case.
class TLine : public TCoatedObject
{
    K_COATED(TLine, TCoatedObject)
public:
    qint32 Qty = 0;
    QString Caption;
    static void Published(TPublisher<TLine> &p)
    {
        p.Field("Caption", &TLine::Caption);
        p.Field("Qty", &TLine::Qty);
    }
};

class TLines : public TCoatedCollection
{
    K_COATED_COLLECTION(TLines, TCoatedCollection, TLine)
};

class TDocument : public TCoatedObject
{
    K_COATED(TDocument, TCoatedObject)
public:
    // Passing this makes the document the collection's owner, the link by which an item's
    // notification climbs to the document's consumers.
    std::unique_ptr<TLines> Lines = std::make_unique<TLines>(this);
    static void Published(TPublisher<TDocument> &p) { p.Field("Lines", &TDocument::Lines); }
};

struct TPlainLine
{
    qint32 Qty = 0;
    QString Caption;
};

// Counts deliveries whatever their sender or arguments. The document is only handed its address,
// so it has to be removed as a consumer before it goes out of scope.
class TCounter : public IConsumer
{
public:
    long Calls = 0;
    void ObjectChanged(TEventNotifier *, int, int, const TVariantDynArray &) override { ++Calls; }
};

// What each attribute path reads and writes, against the plain member; what a
// line's notifications reach, against a plain callback's calls.
void CheckPaths()
{
    TBenchCheck check(QStringLiteral("the attributes"), QStringLiteral("coated"), QStringLiteral("plain"));
    TLine line;
    TPlainLine plain;
    // The index is resolved once and serves both the write and the read below; the timed index
    // paths work the same way.
    const int index = line.AttrIndex(QStringLiteral("Qty"));
    line.SetAttrValueByIndex(index, 5);
    plain.Qty = 5;
    TVariant v;
    line.GetAttrValueByIndex(index, v);
    check.Figure(QStringLiteral("read by index"), v.AsInteger(), plain.Qty);
    check.Figure(QStringLiteral("read by name"), line.GetAttrValue(QStringLiteral("qty")).AsInteger(), plain.Qty);
    // Writes 6 over the earlier 5, so a write by name that did nothing would show as 5 against 6.
    line.SetAttrValue(QStringLiteral("qty"), 6);
    plain.Qty = 6;
    check.Figure(QStringLiteral("written by name"), line.Qty, plain.Qty);

    TDocument doc;
    TCoatedObject *item = doc.Lines->Add();
    TCounter counter;
    doc.AddConsumer(&counter);
    long calls = 0;
    std::function<void(int)> callback = [&calls](int) { ++calls; };
    // Ten calls on each side: a lost notification would give 9 against 10, and one delivered twice
    // to the consumer 20 against 10.
    for (int i = 0; i < 10; ++i) {
        item->Notify(item, 0);
        callback(0);
    }
    // The counter is declared after the document and so is destroyed first; without this the
    // document would be left holding a dangling pointer to it.
    doc.RemoveConsumer(&counter);
    check.Figure(QStringLiteral("notifications received"), double(counter.Calls), double(calls));
}
} // namespace

static void BM_PlainMemberGet(benchmark::State &state)
{
    TPlainLine line;
    line.Qty = 5;
    for (auto _ : state) {
        // Letting the address escape makes the compiler assume that the object may have changed,
        // so Qty is loaded again on each pass instead of being kept in a register.
        benchmark::DoNotOptimize(&line);
        benchmark::DoNotOptimize(line.Qty);
    }
}
BENCHMARK(BM_PlainMemberGet);

static void BM_PlainMemberSet(benchmark::State &state)
{
    TPlainLine line;
    qint32 v = 0;
    for (auto _ : state) {
        // A different value on each pass, with the address escaping after it, keeps the store from
        // being dropped or moved out of the loop.
        line.Qty = ++v;
        benchmark::DoNotOptimize(&line);
    }
}
BENCHMARK(BM_PlainMemberSet);

static void BM_AttrGetByIndex(benchmark::State &state)
{
    TLine line;
    line.SetAttrValue(QStringLiteral("Qty"), 5);
    const int index = line.AttrIndex(QStringLiteral("Qty"));
    // Declared outside the loop, so its construction is not timed and each read assigns over the
    // previous value.
    TVariant v;
    for (auto _ : state) {
        line.GetAttrValueByIndex(index, v);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_AttrGetByIndex);

static void BM_AttrGetByName(benchmark::State &state)
{
    TLine line;
    line.SetAttrValue(QStringLiteral("Qty"), 5);
    // Built before the loop, so the timing covers the lookup and the read but not the making of
    // the string.
    const QString name = QStringLiteral("qty");
    for (auto _ : state)
        benchmark::DoNotOptimize(line.GetAttrValue(name));
}
BENCHMARK(BM_AttrGetByName);

static void BM_AttrSetByIndex(benchmark::State &state)
{
    TLine line;
    const int index = line.AttrIndex(QStringLiteral("Qty"));
    // Counts up so that each write brings a new value; a setter that compared it with the old one
    // could not skip the work.
    qint32 v = 0;
    for (auto _ : state)
        line.SetAttrValueByIndex(index, ++v);
}
BENCHMARK(BM_AttrSetByIndex);

static void BM_AttrSetByName(benchmark::State &state)
{
    TLine line;
    const QString name = QStringLiteral("qty");
    qint32 v = 0;
    for (auto _ : state)
        line.SetAttrValue(name, ++v);
}
BENCHMARK(BM_AttrSetByName);

static void BM_PlainCallback(benchmark::State &state)
{
    long calls = 0;
    // A std::function calls through an indirection, which makes it a fairer match for a virtual
    // ObjectChanged than a direct call that could be inlined.
    std::function<void(int)> callback = [&calls](int) { ++calls; };
    for (auto _ : state) {
        callback(0);
        benchmark::DoNotOptimize(calls);
    }
}
BENCHMARK(BM_PlainCallback);

// An item's notification through its collection to the owning document.
static void BM_NotifyTwoOwnerLevels(benchmark::State &state)
{
    TDocument doc;
    TCoatedObject *line = doc.Lines->Add();
    TCounter counter;
    // The consumer sits on the document, not on the line, so each call has to pass line,
    // collection and document before it is counted.
    doc.AddConsumer(&counter);
    for (auto _ : state)
        line->Notify(line, 0);
    doc.RemoveConsumer(&counter);
    benchmark::DoNotOptimize(counter.Calls);
}
BENCHMARK(BM_NotifyTwoOwnerLevels);

BENCH_CHECKED_MAIN(CheckPaths)
