// What sharing a database costs: 100,000 expense-like rows inserted and read
// through the storage against a Firebird server over loopback and, in the same
// run, against the embedded engine; then two clients inserting into the server
// at once (50,000 rows each). The server is a child of this program on
// 127.0.0.1 (tests/support/TestFirebirdServer.h).
#include "BenchCheck.h"
#include "BenchRunFolder.h"
#include "BenchExpenseLines.h"
#include "BenchRatioReporter.h"
#include "TestFirebirdServer.h"
#include "UKCustomIBStorage.h"
#include "UKFirebirdEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <clocale>
#include <cstdio>
#include <thread>

namespace {
constexpr int Rows = 100000;

class TBenchStorage : public TCustomIBStorage
{
public:
    qint64 NewId(const QString &) override { return 0; }
};

TTestFirebirdServer &Server()
{
    static TTestFirebirdServer server;
    return server;
}

struct TDatabases
{
    QTemporaryDir Dir;
    QString EmbeddedPath = Dir.filePath("bench.fdb");
    QString ServerPath;
    std::shared_ptr<TBenchStorage> Embedded = std::make_shared<TBenchStorage>();
    std::shared_ptr<TBenchStorage> Remote = std::make_shared<TBenchStorage>();

    TDatabases()
    {
        TCustomIBStorage::CreateDatabase(EmbeddedPath);
        Embedded->Connect(QString(), EmbeddedPath, QString(), QString());
        const QString error = Server().CreateDatabase("bench.fdb", ServerPath);
        if (!error.isEmpty())
            throw EKernel(error);
        Remote = Connect();
    }
    std::shared_ptr<TBenchStorage> Connect() const
    {
        auto s = std::make_shared<TBenchStorage>();
        s->Connect(Server().ServerName(), ServerPath, TTestFirebirdServer::User(), Server().Password());
        return s;
    }
};

TDatabases &Dbs()
{
    static TDatabases dbs;
    return dbs;
}

// Both halves at once, each over its own connection.
void FillByTwoClients(IStorage &first, IStorage &second)
{
    std::thread other([&] { bench_lines::Fill(second, Rows / 2 + 1, Rows); });
    bench_lines::Fill(first, 1, Rows / 2);
    other.join();
}

// Row by row against the rows as written: those written and read through
// either engine, and those two clients wrote at once.
void CheckPaths()
{
    TBenchCheck check(QStringLiteral("the rows"), QStringLiteral("read"), QStringLiteral("written"));
    const QStringList written = bench_lines::Expected(1, Rows);
    const auto rows = [](IStorage &s) { return bench_lines::Lines([&s](auto &&row) { bench_lines::Read(s, row); }); };
    for (IStorage *s : {static_cast<IStorage *>(Dbs().Remote.get()), static_cast<IStorage *>(Dbs().Embedded.get())}) {
        bench_lines::Recreate(*s);
        bench_lines::Fill(*s, 1, Rows);
    }
    check.Lines(QStringLiteral("through the server"), rows(*Dbs().Remote), written);
    check.Lines(QStringLiteral("through the embedded engine"), rows(*Dbs().Embedded), written);
    bench_lines::Recreate(*Dbs().Remote);
    {
        auto first = Dbs().Connect();
        auto second = Dbs().Connect();
        FillByTwoClients(*first, *second);
    }
    check.Lines(QStringLiteral("of two clients, through the server"), rows(*Dbs().Remote), written);
}

void Insert(benchmark::State &state, IStorage &s)
{
    for (auto _ : state) {
        state.PauseTiming();
        bench_lines::Recreate(s);
        state.ResumeTiming();
        bench_lines::Fill(s, 1, Rows);
    }
    state.SetItemsProcessed(state.iterations() * Rows);
}

void Read(benchmark::State &state, IStorage &s)
{
    bench_lines::Recreate(s);
    bench_lines::Fill(s, 1, Rows);
    for (auto _ : state)
        benchmark::DoNotOptimize(bench_lines::Read(s));
    state.SetItemsProcessed(state.iterations() * Rows);
}

void BM_InsertEmbedded(benchmark::State &state)
{
    Insert(state, *Dbs().Embedded);
}

void BM_InsertServer(benchmark::State &state)
{
    Insert(state, *Dbs().Remote);
}

void BM_ReadEmbedded(benchmark::State &state)
{
    Read(state, *Dbs().Embedded);
}

void BM_ReadServer(benchmark::State &state)
{
    Read(state, *Dbs().Remote);
}

// Two computers of the household saving at the same time, each over its own
// connection, half of the rows each.
void BM_InsertServerTwoClients(benchmark::State &state)
{
    // The table is made anew while no other connection uses it.
    bench_lines::Recreate(*Dbs().Remote);
    auto first = Dbs().Connect();
    auto second = Dbs().Connect();
    for (auto _ : state)
        FillByTwoClients(*first, *second);
    state.SetItemsProcessed(state.iterations() * Rows);
}

BENCHMARK(BM_InsertEmbedded)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_InsertServer)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ReadEmbedded)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadServer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertServerTwoClients)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
} // namespace

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "");
    QCoreApplication app(argc, argv);
    SetupFirebirdEngineWithLocks(BenchRunFolder());
    benchmark::Initialize(&argc, argv);
    const QString error = Server().Start();
    if (!error.isEmpty()) {
        std::fprintf(stderr, "The Firebird server did not start: %s\n", qPrintable(error));
        return 1;
    }
    CheckPaths();
    TRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("BM_InsertServer", "BM_InsertEmbedded");
    reporter.PrintRatio("BM_ReadServer", "BM_ReadEmbedded");
    reporter.PrintRatio("BM_InsertServerTwoClients", "BM_InsertServer");
    Dbs().Embedded.reset();
    Dbs().Remote.reset();
    Server().Stop();
    ShutdownFirebirdEngine();
    benchmark::Shutdown();
    return reporter.Failed ? 1 : 0;
}
