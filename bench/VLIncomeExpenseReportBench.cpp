// The income and expense report data on a household of 100,000 documents
// (VLHouseholdGenerator.h) with a rate for every day: the default filter over
// the last twelve whole months, grouped by month, commodity and money type,
// and again converted into roubles and grouped by month and commodity;
// against one hand-written SQL of the same sources grouped alike, run through
// the raw Firebird interface (the conversion by a correlated select of each
// day's rate). Before timing, both paths must give the same incomes, expenses
// and balances of every group to the cent. Aim: at most 2 times the CPU time.
#include "BenchRatioReporter.h"
#include "UVLDM.h"
#include "VLBenchDatabase.h"
#include "FirebirdForcedWrites.h"
#include "VLHouseholdGenerator.h"
#include "VLIncomeExpenseSums.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <benchmark/benchmark.h>

namespace {

constexpr int VLIncomeExpenseBenchDocuments = 100000;
const TDateTime VLIncomeExpenseBenchBegin = EncodeDate(2024, 1, 1);
const TDateTime VLIncomeExpenseBenchEnd = EncodeDate(2024, 12, 31);

TVLBenchDatabase *VLIncomeExpenseBenchDb = nullptr;
TRawAttachment *VLIncomeExpenseBenchRaw = nullptr;
TId VLIncomeExpenseBenchRouble = 0;

TVLIncomeExpenseSums VLIncomeExpenseBenchDataPath(TId moneyType)
{
    return VLIncomeExpenseDataSums(VLIncomeExpenseBenchBegin, VLIncomeExpenseBenchEnd, moneyType);
}
QByteArray VLIncomeExpenseBenchSQL(TId moneyType)
{
    return VLIncomeExpenseSQL(VLIncomeExpenseBenchBegin, VLIncomeExpenseBenchEnd, moneyType);
}
TVLIncomeExpenseSums VLIncomeExpenseBenchRawPath(const QByteArray &sql)
{
    return VLIncomeExpenseRawSums(*VLIncomeExpenseBenchRaw, sql);
}

void BM_ReportData(benchmark::State &state)
{
    double groups = 0;
    for (auto _ : state)
        groups = double(VLIncomeExpenseBenchDataPath(0).size());
    state.counters["groups"] = groups;
}
void BM_RawSQL(benchmark::State &state)
{
    const QByteArray sql = VLIncomeExpenseBenchSQL(0);
    double groups = 0;
    for (auto _ : state)
        groups = double(VLIncomeExpenseBenchRawPath(sql).size());
    state.counters["groups"] = groups;
}
void BM_ReportDataInRoubles(benchmark::State &state)
{
    double groups = 0;
    for (auto _ : state)
        groups = double(VLIncomeExpenseBenchDataPath(VLIncomeExpenseBenchRouble).size());
    state.counters["groups"] = groups;
}
void BM_RawSQLInRoubles(benchmark::State &state)
{
    const QByteArray sql = VLIncomeExpenseBenchSQL(VLIncomeExpenseBenchRouble);
    double groups = 0;
    for (auto _ : state)
        groups = double(VLIncomeExpenseBenchRawPath(sql).size());
    state.counters["groups"] = groups;
}
BENCHMARK(BM_ReportData)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RawSQL)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReportDataInRoubles)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RawSQLInRoubles)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetUpBenchProcess();
    VLIncomeExpenseBenchDb = new TVLBenchDatabase;
    const QString path = VLIncomeExpenseBenchDb->Dir.filePath(QStringLiteral("vl.fdb"));
    {
        QElapsedTimer clock;
        clock.start();
        VLIncomeExpenseBenchDb->Storage->Disconnect();
        SetForcedWrites(path, false);
        VLIncomeExpenseBenchDb->Storage->Connect(QString(), path, QString(), QString());
        THouseholdGenerator generator(*VLIncomeExpenseBenchDb->Storage, 20150101);
        const THouseholdFigures f = generator.Generate(VLIncomeExpenseBenchDocuments);
        generator.GenerateDailyRates();
        VLIncomeExpenseBenchRouble = generator.RoubleId();
        std::printf("household: %d documents, %d lines, daily rates, written in %.1f s, %.1f MB\n", f.Documents,
                    f.Lines, clock.elapsed() / 1000.0, QFileInfo(path).size() / 1048576.0);
    }
    VLIncomeExpenseBenchRaw = new TRawAttachment(path);
    // The lookups of the program's data module, as start-up makes them: without it every
    // row's group and money-type sign were a query of their own.
    auto *dm = new TDM;
    VLIncomeExpenseSumsAgree("own money types", VLIncomeExpenseBenchDataPath(0),
                              VLIncomeExpenseBenchRawPath(VLIncomeExpenseBenchSQL(0)));
    VLIncomeExpenseSumsAgree("in roubles", VLIncomeExpenseBenchDataPath(VLIncomeExpenseBenchRouble),
                              VLIncomeExpenseBenchRawPath(VLIncomeExpenseBenchSQL(VLIncomeExpenseBenchRouble)));

    TRatioReporter reporter;
    reporter.RunInterleaved(argc, argv, 3);
    reporter.AtMost("BM_ReportData", "BM_RawSQL", 2);
    reporter.AtMost("BM_ReportDataInRoubles", "BM_RawSQLInRoubles", 2);
    delete dm;
    delete VLIncomeExpenseBenchRaw;
    SetDefaultStorage(nullptr); // else the storage disconnects at exit, after the engine is gone
    delete VLIncomeExpenseBenchDb;
    ShutdownFirebirdEngine();
    return reporter.ExitCode();
}
