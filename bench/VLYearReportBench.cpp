// The 2025 income and expense report in roubles by month and item over the
// household of the comparison (../shared/household, gen_household.py) at
// 10,000 and 100,000 documents, and at 300,000 when a third folder is given,
// all imported in the same run (VLHouseholdImport.h), against one hand-written
// SQL that sums the same lines at the same day's rates through the raw
// Firebird interface. Totals must agree to the cent before timing. Aims, on
// the CPU time: at most 2 times the SQL; from the smaller household to the
// larger the report grows at most a tenth faster than the SQL over the same
// rows (their 2025s hold about 1,000 and 10,000 documents), decided on the
// least CPU time of each side's repetitions: the medians' ratio of unchanged
// code spread from 0.74 to 1.04 over runs on a shared machine, so an aim of
// 1.00 failed it by chance, while a report whose cost per row grows by a
// third still fails. Memory aim, in a process of
// its own for each size: the report adds at most 16 MB to the process's peak
// resident memory. That is what the report must hold: the engine sorts each
// quarter's lines for their groups in memory (up to its 8 MB; beyond, a sort
// goes on in a temporary file), reads through its page cache of 256 pages of
// 8 KB, and the report keeps its groups (some 3,500 rows); measured 3.3, 5.1
// and 7.4 MB at 10,000, 100,000 and 300,000 documents (peaks 56.5, 58.2 and
// 60.5 MB over the 53 MB of the process before the report, 42 MB of it code).
// The peak itself follows the code the process maps, not the report. Aim of
// the same process: the report writes no sort file into the engine's
// temporary folder, watched as the engine makes them, since it removes each
// when its sort ends (a year's lines at 300,000 documents wrote one).
//   VLYearReportBench DIR_10000 DIR_100000 [DIR_300000] [benchmark flags]
//   VLYearReportBench --report-memory DATABASE DOCUMENTS   (the process of its own)
#include "BenchProcessMemory.h"
#include "BenchRatioReporter.h"
#include "VLBenchDatabase.h"
#include "UVLDM.h"
#include "VLHouseholdImport.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr int VLYearReportBenchYear = 2025;

struct TVLYearReportBenchHousehold
{
    std::shared_ptr<TIBStorage> Storage;
    std::unique_ptr<TRawAttachment> Raw;
    QByteArray SQL;
    TId Rouble = 0;
};
// 10,000, 100,000 and, when given, 300,000 documents.
TVLYearReportBenchHousehold VLYearReportBenchHouseholds[3];
int VLYearReportBenchDocuments[3] = {};

TDateTime VLYearReportBenchBegin()
{
    return EncodeDate(VLYearReportBenchYear, 1, 1);
}
TDateTime VLYearReportBenchEnd()
{
    return EncodeDate(VLYearReportBenchYear, 12, 31);
}

TVLIncomeExpenseSums VLYearReportBenchData(const TVLYearReportBenchHousehold &h)
{
    SetDefaultStorage(h.Storage);
    return VLIncomeExpenseDataSums(VLYearReportBenchBegin(), VLYearReportBenchEnd(), h.Rouble);
}

void VLYearReportBenchReport(benchmark::State &state, int household)
{
    const TVLYearReportBenchHousehold &h = VLYearReportBenchHouseholds[household];
    SetDefaultStorage(h.Storage);
    // The lookups of the program's data module, as start-up makes them: without it
    // every row's group and money-type sign were a query of their own.
    const TDM dm;
    double groups = 0;
    for (auto _ : state)
        groups = double(VLYearReportBenchData(h).size());
    state.counters["groups"] = groups;
}
void VLYearReportBenchRaw(benchmark::State &state, int household)
{
    TVLYearReportBenchHousehold &h = VLYearReportBenchHouseholds[household];
    double groups = 0;
    for (auto _ : state)
        groups = double(VLIncomeExpenseRawSums(*h.Raw, h.SQL).size());
    state.counters["groups"] = groups;
}
void BM_Report10k(benchmark::State &state)
{
    VLYearReportBenchReport(state, 0);
}
void BM_RawSQL10k(benchmark::State &state)
{
    VLYearReportBenchRaw(state, 0);
}
void BM_Report100k(benchmark::State &state)
{
    VLYearReportBenchReport(state, 1);
}
void BM_RawSQL100k(benchmark::State &state)
{
    VLYearReportBenchRaw(state, 1);
}
BENCHMARK(BM_Report10k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawSQL10k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Report100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawSQL100k)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the report may add to the process's peak at any size (see the header).
constexpr double VLYearReportBenchGrowthMb = 16;

// The files that the engine begins in its temporary folder while watched.
class TVLYearReportBenchTempFiles
{
public:
    TVLYearReportBenchTempFiles()
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        const QByteArray folder = qgetenv("FIREBIRD_TMP");
        if (m_fd < 0 || folder.isEmpty() || inotify_add_watch(m_fd, folder.constData(), IN_CREATE) < 0) {
            std::fprintf(stderr, "the engine's temporary folder \"%s\" cannot be watched\n", folder.constData());
            std::exit(1);
        }
    }
    ~TVLYearReportBenchTempFiles() { ::close(m_fd); }
    // Those begun since the last call whose names start so.
    int Count(const char *prefix)
    {
        alignas(inotify_event) char buffer[16384];
        int count = 0;
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0 && QByteArray(event->name).startsWith(prefix))
                    ++count;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        return count;
    }

private:
    int m_fd;
};

int VLYearReportBenchMemoryRun(const QString &database, int documents)
{
    auto storage = std::make_shared<TIBStorage>();
    storage->Connect(QString(), database, QString(), QString());
    SetDefaultStorage(storage);
    const TId rouble = THouseholdYearReport::RoubleId(*storage);
    std::optional<TDM> dm;
    dm.emplace();
    TVLYearReportBenchTempFiles temp;
    temp.Count("");
    const auto before = BenchProcessMemoryMb();
    const THouseholdYearReport r = THouseholdYearReport::Run(VLYearReportBenchYear, rouble);
    const auto after = BenchProcessMemoryMb();
    const int sortFiles = temp.Count("fb_sort_");
    const TBenchResidentMb kinds = BenchResidentMb();
    std::printf("report memory at %d documents: resident %.1f MB before the report, peak %.1f MB after it (%.1f MB "
                "grown); of the %.1f MB resident now %.1f MB are mapped files (code) and %.1f MB the process's own; "
                "%d groups, incomes %.2f, expenses %.2f\n",
                documents, before.second, after.first, after.first - before.first, after.second, kinds.Files,
                kinds.Own, r.Groups, r.Income, r.Expense);
    char what[128];
    std::snprintf(what, sizeof what, "the report's growth of the peak resident memory at %d documents", documents);
    BenchAims().AtMost(what, after.first - before.first, VLYearReportBenchGrowthMb, "MB");
    std::snprintf(what, sizeof what, "the report's sort files at %d documents", documents);
    BenchAims().AtMost(what, sortFiles, 0, "files");
    dm.reset();
    SetDefaultStorage(nullptr);
    storage->Disconnect();
    return BenchAims().ExitCode();
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // progress shows in a log as it comes
    if (argc == 4 && QByteArray(argv[1]) == "--report-memory") {
        // The report runs without windows, so its process carries no GUI state either.
        QCoreApplication app(argc, argv);
        SetUpBenchProcess();
        const int rc = VLYearReportBenchMemoryRun(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
        ShutdownFirebirdEngine();
        return rc;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetUpBenchProcess();
    int households = 0;
    while (households < 3 && 1 + households < argc && !QByteArray(argv[1 + households]).startsWith("--"))
        ++households;
    if (households < 2) {
        std::fprintf(stderr, "usage: %s DIR_10000 DIR_100000 [DIR_300000] [benchmark flags]\n", argv[0]);
        return 2;
    }
    QTemporaryDir dir;
    QString databases[3];
    for (int i = 0; i < households; ++i) {
        databases[i] = dir.filePath(QStringLiteral("household%1.fdb").arg(i));
        try {
            const THouseholdImportResult r = THouseholdImporter().Import(QString::fromLocal8Bit(argv[1 + i]), databases[i]);
            std::printf("imported %s: %d documents, %d lines in %.1f s, %.0f documents/s, every balance equal\n",
                        argv[1 + i], r.Documents, r.Lines, r.Seconds, r.Documents / r.Seconds);
            VLYearReportBenchDocuments[i] = r.Documents;
        } catch (const EHouseholdImport &e) {
            std::fprintf(stderr, "import of %s stopped: %s\n", argv[1 + i], e.what());
            return 1;
        }
        // Measured without forced writes, as the other report benchmarks are: with them every
        // transaction's header and inventory page writes wait for the disk, which a shared machine makes erratic.
        SetForcedWrites(databases[i], false);
        TVLYearReportBenchHousehold &h = VLYearReportBenchHouseholds[i];
        h.Storage = std::make_shared<TIBStorage>();
        h.Storage->Connect(QString(), databases[i], QString(), QString());
        h.Rouble = THouseholdYearReport::RoubleId(*h.Storage);
        h.Raw = std::make_unique<TRawAttachment>(databases[i]);
        h.SQL = VLIncomeExpenseSQL(VLYearReportBenchBegin(), VLYearReportBenchEnd(), h.Rouble);
        SetDefaultStorage(h.Storage);
        const TVLIncomeExpenseSums data = [&h] {
            const TDM dm;
            return VLYearReportBenchData(h);
        }();
        const std::string what = std::to_string(VLYearReportBenchDocuments[i]) + " documents, 2025 in roubles";
        VLIncomeExpenseSumsAgree(what.c_str(), data, VLIncomeExpenseRawSums(*h.Raw, h.SQL));
    }
    if (households == 3) {
        benchmark::RegisterBenchmark("BM_Report300k", [](benchmark::State &state) { VLYearReportBenchReport(state, 2); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
        benchmark::RegisterBenchmark("BM_RawSQL300k", [](benchmark::State &state) { VLYearReportBenchRaw(state, 2); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }

    // Benchmark flags only: the folders are ours.
    std::vector<char *> args{argv[0]};
    args.insert(args.end(), argv + 1 + households, argv + argc);
    TRatioReporter reporter;
    reporter.RunInterleaved(int(args.size()), args.data(), 3);
    reporter.AtMost("BM_Report10k", "BM_RawSQL10k", 2);
    reporter.AtMost("BM_Report100k", "BM_RawSQL100k", 2);
    if (households == 3)
        reporter.AtMost("BM_Report300k", "BM_RawSQL300k", 2);
    reporter.PrintRatio("BM_Report100k", "BM_Report10k");
    reporter.PrintRatio("BM_RawSQL100k", "BM_RawSQL10k");
    const auto growth = [&reporter](const char *large, const char *small, bool cpu) {
        const TRatioReporter::TTimes l = reporter.Times[large], s = reporter.Times[small];
        return cpu ? l.Cpu / s.Cpu : l.Real / s.Real;
    };
    const auto leastGrowth = [&reporter](const char *large, const char *small) {
        return reporter.Least[large].first.Cpu / reporter.Least[small].first.Cpu;
    };
    const bool allRan = reporter.Times["BM_Report100k"].Real > 0 && reporter.Times["BM_Report10k"].Real > 0 &&
                        reporter.Times["BM_RawSQL100k"].Real > 0 && reporter.Times["BM_RawSQL10k"].Real > 0;
    if (allRan) {
        BenchAims().AtMost("the report's growth / the SQL's, least cpu",
                           leastGrowth("BM_Report100k", "BM_Report10k") / leastGrowth("BM_RawSQL100k", "BM_RawSQL10k"),
                           1.1, "times");
        BenchAims().Told("the report's growth / the SQL's, median cpu",
                         growth("BM_Report100k", "BM_Report10k", true) / growth("BM_RawSQL100k", "BM_RawSQL10k", true),
                         "times", "the machine's load stretches it");
        BenchAims().Told("the report's growth / the SQL's, real",
                         growth("BM_Report100k", "BM_Report10k", false) / growth("BM_RawSQL100k", "BM_RawSQL10k", false),
                         "times", "the machine's load stretches it");
    }

    SetDefaultStorage(nullptr);
    for (TVLYearReportBenchHousehold &h : VLYearReportBenchHouseholds) {
        h.Raw.reset();
        if (h.Storage)
            h.Storage->Disconnect();
        h.Storage.reset();
    }
    // The memory of each size in a process of its own, the smaller first.
    int code = reporter.ExitCode();
    for (int i = 0; i < households; ++i) {
        QProcess memory;
        memory.setProcessChannelMode(QProcess::ForwardedChannels);
        memory.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--report-memory"), databases[i],
                                                               QString::number(VLYearReportBenchDocuments[i])});
        memory.waitForFinished(-1);
        if (memory.exitStatus() != QProcess::NormalExit || memory.exitCode() != 0)
            code = 1;
    }
    ShutdownFirebirdEngine();
    return code;
}
