// "ExpenseList" opened offscreen until its first screen and totals are shown,
// and closed, five times on a household of 100,000 documents
// (VLHouseholdGenerator.h). The household is written by this program, which
// then runs itself again on it, so that the cycles run in a process of their
// own whose memory the writing did not touch. Reports the resident set at
// start (the storage, the program's data module and the main window made),
// its peak, and its growth from the first close to the last. Aims: the peak
// under 80 MB above the start, no growth (less than a megabyte, what the
// allocator keeps of one open or the next). After the cycles, the list's first
// screen must show the rows SQL of its own gives, and its totals SQL's sums.
#include "BenchDeleteClosed.h"
#include "BenchProcessMemory.h"
#include "BenchRatioReporter.h"
#include "UKFirebirdEngine.h"
#include "UKFormManager.h"
#include "UVLDM.h"
#include "UVLExpenseList.h"
#include "UVLMoneyTypeTotalsGridFrame.h"
#include "VLBenchDatabase.h"
#include "FirebirdForcedWrites.h"
#include "VLExpenseListCheck.h"
#include "VLHouseholdGenerator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QtNumeric>
#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

constexpr int VLExpenseCyclesDocuments = 100000;
constexpr int VLExpenseCycles = 5;
const char *const VLExpenseCyclesDbVar = "VELMORA_BENCH_HOUSEHOLD";

void VLExpenseCyclesSettle()
{
    BenchDeleteClosed();
    malloc_trim(0);
}

double VLExpenseCyclesStartMb = 0;
// The figures the aims hold, NaN until the cycles ran.
double VLExpenseCyclesPeakMb = qQNaN(), VLExpenseCyclesGrowthMb = qQNaN();

void BM_ExpenseListOpenCloseFiveTimes(benchmark::State &state)
{
    std::vector<double> afterClose;
    double peak = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < VLExpenseCycles; ++i)
        {
            TfrmExpenseList *list = nullptr;
            GetFormManager().OpenForm(QStringLiteral("ExpenseList"), QString(), nullptr, list);
            const QPixmap shown = list->SubWindow()->grab();
            auto *total = list->findChild<TfrMoneyTypeTotalsGrid *>(QStringLiteral("frTotal"));
            if (shown.isNull() || !total || total->Totals()->Count() == 0)
            {
                state.SkipWithError("the list showed no rows or totals");
                return;
            }
            list->ForceClose();
            VLExpenseCyclesSettle();
            afterClose.push_back(BenchProcessMemoryMb().second);
        }
        peak = BenchProcessMemoryMb().first;
    }
    VLExpenseCyclesPeakMb = peak;
    VLExpenseCyclesGrowthMb = afterClose.back() - afterClose.front();
    state.counters["start_MB"] = VLExpenseCyclesStartMb;
    state.counters["peak_MB"] = peak;
    state.counters["peak_above_start_MB"] = peak - VLExpenseCyclesStartMb;
    state.counters["first_close_MB"] = afterClose.front();
    state.counters["growth_first_to_last_close_MB"] = afterClose.back() - afterClose.front();
}
BENCHMARK(BM_ExpenseListOpenCloseFiveTimes)->Unit(benchmark::kMillisecond)->Iterations(1);

// Writes the household and runs this program on it; answers its exit code.
int VLExpenseCyclesWriteAndRun(int argc, char **argv)
{
    TVLBenchDatabase db;
    const QString path = db.Dir.filePath(QStringLiteral("vl.fdb"));
    QElapsedTimer clock;
    clock.start();
    db.Storage->Disconnect();
    SetForcedWrites(path, false);
    db.Storage->Connect(QString(), path, QString(), QString());
    const THouseholdFigures f = THouseholdGenerator(*db.Storage, 20150101).Generate(VLExpenseCyclesDocuments);
    std::printf("household: %d documents written in %.1f s\n", f.Documents, clock.elapsed() / 1000.0);
    std::fflush(stdout);
    db.Storage->Disconnect();
    SetForcedWrites(path, true);
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(VLExpenseCyclesDbVar), path);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), args);
    child.waitForFinished(-1);
    SetDefaultStorage(nullptr);
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetUpBenchProcess();
    const QString path = qEnvironmentVariable(VLExpenseCyclesDbVar);
    if (path.isEmpty())
    {
        const int code = VLExpenseCyclesWriteAndRun(argc, argv);
        ShutdownFirebirdEngine();
        return code;
    }
    auto storage = std::make_shared<TIBStorage>();
    storage->Connect(QString(), path, QString(), QString());
    SetDefaultStorage(storage);
    auto *dm = new TDM;
    auto *window = new QMainWindow;
    auto *area = new QMdiArea(window);
    window->setCentralWidget(area);
    window->resize(1280, 800);
    window->show();
    GetFormManager().SetMdiArea(area);
    VLExpenseCyclesSettle();
    VLExpenseCyclesStartMb = BenchProcessMemoryMb().second;

    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter; // for its note of a failed run
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (!qIsNaN(VLExpenseCyclesPeakMb)) {
        BenchAims().AtMost("the peak resident memory above the start", VLExpenseCyclesPeakMb - VLExpenseCyclesStartMb, 80,
                           "MB");
        BenchAims().AtMost("the growth from the first close to the last", VLExpenseCyclesGrowthMb, 1, "MB");
    }
    // After the cycles: a first open makes the process's one-time caches, which the figures count from the start.
    {
        TRawAttachment raw(path);
        TBenchCheck check(QStringLiteral("the expense list"), QStringLiteral("list"), QStringLiteral("SQL"));
        VLExpenseListCheck(check, *storage, raw, QStringLiteral("ExpenseList"), QString());
    }
    GetFormManager().SetMdiArea(nullptr);
    delete window;
    delete dm;
    SetDefaultStorage(nullptr);
    storage.reset();
    ShutdownFirebirdEngine();
    return reporter.ExitCode();
}
