// 100,000 expense-like rows (ids, a date, three doubles, a short text) written
// and read through the storage and through the raw Firebird interface in the
// same run; the ratios of the two paths are printed at the end.
#include "BenchCheck.h"
#include "BenchRunFolder.h"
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
// Inserts and reads the same table along two paths, the storage class and hand-written calls of
// the Firebird interface, and times each. Both share one temporary database held by Db(), which is
// created on first use, so the engine has to be set up before anything calls it. CheckPaths
// crosses the paths before the timing: rows inserted by one are read by the other and compared
// with the expected lines. Raw attachments are closed before the table is made anew. main ends by
// dropping the storage's connection and only then shuts the engine down.
constexpr int Rows = 100000;

class TBenchStorage : public TCustomIBStorage
{
public:
    // No ids are drawn from here for the raw inserts: each line brings its own Id.
    qint64 NewId(const QString &) override { return 0; }
};

struct TBenchDb
{
    // The order of the members matters: Path is computed from Dir, and since destruction runs
    // backwards, Storage is let go before Dir removes the folder.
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
    // Built at the first call and not at program start, which lets main prepare the engine first.
    static TBenchDb db;
    return db;
}

// The day 0 of TDateTime (1899-12-30) as Firebird counts days (from 1858-11-17).
constexpr int FirebirdDayOfZero = 15018;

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
    // The length 0 tells Firebird that the statement text ends with a null character; 3 is the SQL
    // dialect.
    IStatement *stmt = raw.Att->prepare(&raw.St, tra, 0,
                                        "INSERT INTO ExpenseLine (Id, Expense, Comm, LineDate, Qty, Price, Total, Note) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                                        3, 0);
    IMessageMetadata *meta = stmt->getInputMetadata(&raw.St);
    // One buffer serves all the rows. Its size and the field offsets come from the metadata, so
    // the layout is not assumed here.
    std::vector<char> buf(meta->getMessageLength(&raw.St));
    unsigned off[8], nul[8];
    for (unsigned i = 0; i < 8; ++i) {
        off[i] = meta->getOffset(&raw.St, i);
        nul[i] = meta->getNullOffset(&raw.St, i);
        // The null indicator is two bytes, and zero means that a value is present. It is cleared
        // once because no row changes it afterwards.
        std::memset(&buf[nul[i]], 0, 2);
    }
    for (int i = 1; i <= Rows; ++i) {
        const bench_lines::TLine l = bench_lines::Line(i);
        // memcpy is used for all the fields because the buffer is plain bytes; the three ids are
        // copied as 8-byte integers.
        const ISC_INT64 ids[3] = {l.Id, l.Expense, l.Comm};
        for (int k = 0; k < 3; ++k)
            std::memcpy(&buf[off[k]], &ids[k], 8);
        // A timestamp is a 4-byte day count followed by a 4-byte time. Day 44000 becomes 44000 +
        // 15018 = 59018, and the time is written as midnight.
        const ISC_DATE date = ISC_DATE(l.Date.Value + FirebirdDayOfZero);
        const ISC_TIME time = 0;
        std::memcpy(&buf[off[3]], &date, 4);
        std::memcpy(&buf[off[3] + 4], &time, 4);
        const double d[3] = {l.Qty, l.Price, l.Total};
        for (int k = 0; k < 3; ++k)
            std::memcpy(&buf[off[4 + k]], &d[k], 8);
        const QByteArray text = l.Note.toUtf8();
        // A varying text starts with a two-byte length, counted in UTF-8 bytes and not in
        // characters: a Cyrillic letter takes two. The bytes follow without a closing null.
        const short len = short(text.size());
        std::memcpy(&buf[off[7]], &len, 2);
        std::memcpy(&buf[off[7] + 2], text.constData(), size_t(len));
        stmt->execute(&raw.St, tra, meta, buf.data(), nullptr, nullptr);
    }
    meta->release();
    stmt->free(&raw.St);
    // All the rows go in under a single transaction, so the cost of the commit is paid once per
    // fill. A successful commit also releases the transaction object, as free does for the
    // statement.
    tra->commit(&raw.St);
}

// Every row, converted as the storage converts it, to Row (const TLine &).
template <class RowSink>
void ReadRaw(TRaw &raw, RowSink &&row)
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
    // The same line object is refilled for each row, so a sink that keeps a row has to copy it.
    bench_lines::TLine l;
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
        l.Id = ids[0];
        l.Expense = ids[1];
        l.Comm = ids[2];
        // Firebird counts time in ten-thousandths of a second, 864000000 to a day. Day 59018 with
        // time 432000000 becomes 44000.5, noon.
        l.Date = TDateTime(double(date - FirebirdDayOfZero) + time / 864000000.0);
        l.Qty = d[0];
        l.Price = d[1];
        l.Total = d[2];
        l.Note = QString::fromUtf8(&buf[off[7] + 2], len);
        row(l);
    }
    rs->close(&raw.St);
    meta->release();
    stmt->free(&raw.St);
    tra->commit(&raw.St);
}

double ReadRaw(TRaw &raw)
{
    // Every column enters the sum, so the compiler cannot drop the conversion of any of them.
    double sum = 0;
    ReadRaw(raw, [&sum](const bench_lines::TLine &l) {
        sum += double(l.Id + l.Expense + l.Comm) + l.Date.Value + l.Qty + l.Price + l.Total + double(l.Note.size());
    });
    return sum;
}

// Row by row against the rows as written: what each insert path leaves in the
// table, read back through the storage, and what each read path makes of it.
void CheckPaths()
{
    TBenchCheck check(QStringLiteral("the rows"), QStringLiteral("read"), QStringLiteral("written"));
    const QStringList written = bench_lines::Expected(1, Rows);
    const auto byStorage = [](auto &&row) { bench_lines::Read(*Db().Storage, row); };
    Db().Recreate();
    FillWithStorage();
    check.Lines(QStringLiteral("inserted and read through the storage"), bench_lines::Lines(byStorage), written);
    {
        // The block closes the raw attachment before the table is recreated below.
        TRaw raw;
        check.Lines(QStringLiteral("inserted through the storage, read raw"),
                    bench_lines::Lines([&raw](auto &&row) { ReadRaw(raw, row); }), written);
    }
    Db().Recreate();
    {
        // The attachment is opened after Recreate and is gone again before the storage reads the
        // rows that FillRaw committed.
        TRaw raw;
        FillRaw(raw);
    }
    check.Lines(QStringLiteral("inserted raw, read through the storage"), bench_lines::Lines(byStorage), written);
}

void BM_InsertStorage(benchmark::State &state)
{
    for (auto _ : state) {
        // Making the table anew is left out of the time, so each iteration measures inserts into
        // an empty table.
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
    // Filled once before the loop, since reading leaves the rows as they are.
    Db().Recreate();
    FillWithStorage();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadWithStorage());
    state.SetItemsProcessed(state.iterations() * Rows);
}

void BM_ReadRaw(benchmark::State &state)
{
    Db().Recreate();
    // The rows are written through the storage here too, so both read benchmarks start from a
    // table filled in the same way.
    FillWithStorage();
    {
        TRaw raw;
        for (auto _ : state)
            benchmark::DoNotOptimize(ReadRaw(raw));
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

// The iteration counts are fixed, so the library does not choose its own; three inserts make
// 300,000 rows.
BENCHMARK(BM_InsertStorage)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertRaw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadStorage)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadRaw)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "");
    SetupFirebirdEngineWithLocks(BenchRunFolder());
    CheckPaths();
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_InsertStorage", "BM_InsertRaw");
    reporter.PrintRatio("BM_ReadStorage", "BM_ReadRaw");
    // Db() is static and outlives main, so its storage is released by hand while the engine is
    // still running.
    Db().Storage.reset();
    ShutdownFirebirdEngine();
    benchmark::Shutdown();
    return reporter.Failed ? 1 : 0;
}
