// 100,000 expense-like rows (ids, a date, three doubles, a short text) written
// and read through the storage and through the raw Firebird interface in the
// same run; the ratios of the two paths are printed at the end.
#include "BenchCheck.h"
#include "BenchExpenseLines.h"
#include "BenchFirebirdRaw.h"
#include "BenchRatioReporter.h"
#include "UKCustomIBStorage.h"
#include "UKFirebirdEngine.h"
#include "UKSysUtils.h"

#include <firebird/Interface.h>

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <clocale>
#include <cstring>

using namespace Firebird;

namespace {
constexpr int Rows = 100000;

class TBenchStorage : public TCustomIBStorage
{
public:
    qint64 NewId(const QString &) override { return 0; }
};

struct TBenchDb
{
    QTemporaryDir Dir;
    QString Path = Dir.filePath("bench.fdb");
    std::shared_ptr<TBenchStorage> Storage = std::make_shared<TBenchStorage>();

    TBenchDb()
    {
        TCustomIBStorage::CreateDatabase(Path);
        Storage->Connect(QString(), Path, QString(), QString());
    }
    void Recreate() { bench_lines::Recreate(*Storage); }
};

TBenchDb &Db()
{
    static TBenchDb db;
    return db;
}

using bench_lines::Day;

void FillWithStorage()
{
    bench_lines::Fill(*Db().Storage, 1, Rows);
}

double ReadWithStorage()
{
    return bench_lines::Read(*Db().Storage);
}

// The raw path: the same statements through the Firebird 3 interface with
// messages laid out from the metadata, texts converted as the storage does.
struct TRaw : TRawAttachment
{
    TRaw()
        : TRawAttachment(Db().Path)
    {
    }
};

void FillRaw(TRaw &raw)
{
    ITransaction *tra = raw.Start();
    IStatement *stmt = raw.Att->prepare(&raw.St, tra, 0,
                                        "INSERT INTO ExpenseLine (Id, Expense, Comm, LineDate, Qty, Price, Total, Note) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                                        3, 0);
    IMessageMetadata *meta = stmt->getInputMetadata(&raw.St);
    std::vector<char> buf(meta->getMessageLength(&raw.St));
    unsigned off[8], nul[8];
    for (unsigned i = 0; i < 8; ++i) {
        off[i] = meta->getOffset(&raw.St, i);
        nul[i] = meta->getNullOffset(&raw.St, i);
        std::memset(&buf[nul[i]], 0, 2);
    }
    const QString note = QStringLiteral("Хлеб ржаной");
    for (int i = 1; i <= Rows; ++i) {
        const ISC_INT64 ids[3] = {i, i / 10, i % 97};
        for (int k = 0; k < 3; ++k)
            std::memcpy(&buf[off[k]], &ids[k], 8);
        const ISC_DATE date = ISC_DATE(Day.Value + (i % 365) + 15018);
        const ISC_TIME time = 0;
        std::memcpy(&buf[off[3]], &date, 4);
        std::memcpy(&buf[off[3] + 4], &time, 4);
        const double d[3] = {1.5, 42.25, 63.375};
        for (int k = 0; k < 3; ++k)
            std::memcpy(&buf[off[4 + k]], &d[k], 8);
        const QByteArray text = note.toUtf8();
        const short len = short(text.size());
        std::memcpy(&buf[off[7]], &len, 2);
        std::memcpy(&buf[off[7] + 2], text.constData(), size_t(len));
        stmt->execute(&raw.St, tra, meta, buf.data(), nullptr, nullptr);
    }
    meta->release();
    stmt->free(&raw.St);
    tra->commit(&raw.St);
}

double ReadRaw(TRaw &raw)
{
    ITransaction *tra = raw.Start();
    IStatement *stmt = raw.Att->prepare(
        &raw.St, tra, 0, "SELECT Id, Expense, Comm, LineDate, Qty, Price, Total, Note FROM ExpenseLine", 3, 0);
    IMessageMetadata *meta = stmt->getOutputMetadata(&raw.St);
    std::vector<char> buf(meta->getMessageLength(&raw.St));
    unsigned off[8];
    for (unsigned i = 0; i < 8; ++i)
        off[i] = meta->getOffset(&raw.St, i);
    IResultSet *rs = stmt->openCursor(&raw.St, tra, nullptr, nullptr, meta, 0);
    double sum = 0;
    qsizetype chars = 0;
    while (rs->fetchNext(&raw.St, buf.data()) == IStatus::RESULT_OK) {
        ISC_INT64 ids[3];
        for (int k = 0; k < 3; ++k)
            std::memcpy(&ids[k], &buf[off[k]], 8);
        ISC_DATE date;
        ISC_TIME time;
        std::memcpy(&date, &buf[off[3]], 4);
        std::memcpy(&time, &buf[off[3] + 4], 4);
        double d[3];
        for (int k = 0; k < 3; ++k)
            std::memcpy(&d[k], &buf[off[4 + k]], 8);
        short len;
        std::memcpy(&len, &buf[off[7]], 2);
        chars += QString::fromUtf8(&buf[off[7] + 2], len).size();
        sum += double(ids[0] + ids[1] + ids[2]) + (date - 15018) + time / 864000000.0 + d[0] + d[1] + d[2];
    }
    rs->close(&raw.St);
    meta->release();
    stmt->free(&raw.St);
    tra->commit(&raw.St);
    return sum + double(chars);
}

// What each insert path leaves in the table, read back alike; what each read path makes of the same table.
void CheckPaths()
{
    TBenchCheck check(QStringLiteral("the rows"), QStringLiteral("storage"), QStringLiteral("raw"));
    Db().Recreate();
    FillWithStorage();
    const double byStorage = ReadWithStorage();
    double readRaw = 0;
    {
        TRaw raw;
        readRaw = ReadRaw(raw);
    }
    Db().Recreate();
    {
        TRaw raw;
        FillRaw(raw);
    }
    check.Figure(QStringLiteral("the rows inserted, read back"), byStorage, ReadWithStorage());
    check.Figure(QStringLiteral("the rows read"), byStorage, readRaw);
}

void BM_InsertStorage(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Db().Recreate();
        state.ResumeTiming();
        FillWithStorage();
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

void BM_InsertRaw(benchmark::State &state)
{
    // A second attachment keeps the table in use: it is opened after RECREATE.
    std::unique_ptr<TRaw> raw;
    for (auto _ : state) {
        state.PauseTiming();
        raw.reset();
        Db().Recreate();
        raw = std::make_unique<TRaw>();
        state.ResumeTiming();
        FillRaw(*raw);
    }
    raw.reset(); // the loop has ended: not timed
    state.SetItemsProcessed(state.iterations() * Rows);
}

void BM_ReadStorage(benchmark::State &state)
{
    Db().Recreate();
    FillWithStorage();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadWithStorage());
    state.SetItemsProcessed(state.iterations() * Rows);
}

void BM_ReadRaw(benchmark::State &state)
{
    Db().Recreate();
    FillWithStorage();
    {
        TRaw raw;
        for (auto _ : state)
            benchmark::DoNotOptimize(ReadRaw(raw));
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

BENCHMARK(BM_InsertStorage)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertRaw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadStorage)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadRaw)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "");
    SetupFirebirdEngineWithLocks(QDir::tempPath() + "/velmora-bench-fblock");
    CheckPaths();
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_InsertStorage", "BM_InsertRaw");
    reporter.PrintRatio("BM_ReadStorage", "BM_ReadRaw");
    Db().Storage.reset();
    ShutdownFirebirdEngine();
    benchmark::Shutdown();
    return reporter.Failed ? 1 : 0;
}
