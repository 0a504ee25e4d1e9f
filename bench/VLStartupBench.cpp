// Start-up of the whole program up to its main window shown offscreen, the
// user named on the command line (user=), on a household's database of
// 100,000 documents (VLHouseholdGenerator.h) against the same household's
// reference books without a document, and against the template database, the
// repetitions of the three interleaved in one run. Aim: the documents add at
// most a fifth, 1.2 times the CPU time from the call to the window shown of
// the start without them (the real time of that span is printed beside it).
// Against the template the ratio is printed, not held: the start reads every
// reference book into its lookups, 395 items here against the template's 11,
// and that cost grows with the books a household keeps, not with its
// documents. Before timing, each start must reach its main window with the
// user it was given.
#include "BenchCheck.h"
#include "BenchCpuTime.h"
#include "UKFirebirdEngine.h"
#include "UKStorage.h"
#include "UVLMain.h"
#include "UVLStartup.h"
#include "UVLUserVL.h"
#include "BenchRatioReporter.h"
#include "FirebirdForcedWrites.h"
#include "VLHouseholdGenerator.h"
#include "VlTemplateRestore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <clocale>
#include <utility>

namespace {

constexpr int HouseholdDocuments = 100000;

struct TDataFolder
{
    QTemporaryDir Dir;
    TId User = 0;

    TDataFolder()
    {
        const QString error = RestoreTemplateDatabase(Dir.filePath(QStringLiteral("vl.fdb")));
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            std::abort();
        }
        QFile ini(Dir.filePath(QStringLiteral("Velmora.ini")));
        if (!ini.open(QIODevice::WriteOnly))
            std::abort();
        ini.write("[DB]\nServerName=\nDatabaseName=vl.fdb\nUserName=\nPassword=\n");
    }
    QString DatabaseFile() const { return Dir.filePath(QStringLiteral("vl.fdb")); }
    QString ProgramFile() const { return Dir.filePath(QStringLiteral("Velmora")); }
};

TDataFolder *TemplateFolder = nullptr;
TDataFolder *HouseholdFolder = nullptr;
TDataFolder *ReferenceBooksFolder = nullptr;

// Times the run from its call to the main window shown, then closes the window.
class TShownTimer : public IStartupObserver
{
public:
    QElapsedTimer Clock;
    double CpuStartMs = 0;
    double Seconds = -1, CpuMs = -1;
    TId User = 0; // logged in when the window showed
    void Start()
    {
        Seconds = CpuMs = -1;
        CpuStartMs = BenchProcessCpuMs();
        Clock.start();
    }
    void MainWindowShown(TfrmMain *window) override
    {
        Seconds = Clock.nsecsElapsed() / 1e9;
        CpuMs = BenchProcessCpuMs() - CpuStartMs;
        User = CurrentUserId();
        QTimer::singleShot(0, window, [window] { window->close(); });
    }
};

// One start of the program on the folder: its exit code, and the user of its main window (0: never shown).
std::pair<int, TId> StartOnce(const TDataFolder &folder)
{
    TShownTimer timer;
    SetStartupObserver(&timer);
    timer.Start();
    const int code = RunMainProgram(folder.ProgramFile(), {QStringLiteral("user=%1").arg(folder.User)});
    SetStartupObserver(nullptr);
    return {code, timer.Seconds < 0 ? 0 : timer.User};
}

void CheckPaths()
{
    TBenchCheck check(QStringLiteral("the start-up"), QStringLiteral("started"), QStringLiteral("asked"));
    for (const TDataFolder *folder : {TemplateFolder, ReferenceBooksFolder, HouseholdFolder}) {
        const QString name = folder == TemplateFolder         ? QStringLiteral("template")
                             : folder == ReferenceBooksFolder ? QStringLiteral("reference books")
                                                              : QStringLiteral("household");
        const auto [code, user] = StartOnce(*folder);
        check.Figure(name + QStringLiteral(": exit code"), code, 0);
        check.Figure(name + QStringLiteral(": user of the main window"), double(user), double(folder->User));
    }
}

void RunStartup(benchmark::State &state, const TDataFolder &folder)
{
    TShownTimer timer;
    SetStartupObserver(&timer);
    const QStringList args{QStringLiteral("user=%1").arg(folder.User)};
    double cpuMs = 0;
    for (auto _ : state) {
        timer.Start();
        const int code = RunMainProgram(folder.ProgramFile(), args);
        if (code != 0 || timer.Seconds < 0) {
            state.SkipWithError("the main window was not reached");
            break;
        }
        state.SetIterationTime(timer.Seconds);
        cpuMs += timer.CpuMs;
    }
    // The CPU time up to the window too (the iteration's takes in the close).
    state.counters["cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
    SetStartupObserver(nullptr);
}

void BM_StartupTemplate(benchmark::State &state)
{
    RunStartup(state, *TemplateFolder);
}
void BM_StartupHousehold(benchmark::State &state)
{
    RunStartup(state, *HouseholdFolder);
}
void BM_StartupReferenceBooks(benchmark::State &state)
{
    RunStartup(state, *ReferenceBooksFolder);
}
BENCHMARK(BM_StartupTemplate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StartupHousehold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StartupReferenceBooks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_ALL, "");
    // A lock folder of this run's own: other engines on the machine never meet ours.
    QTemporaryDir lockFolder;
    SetupFirebirdEngineWithLocks(lockFolder.path());
    TemplateFolder = new TDataFolder;
    HouseholdFolder = new TDataFolder;
    ReferenceBooksFolder = new TDataFolder;
    // The same seed makes the same reference books in both.
    for (const auto &[folder, documents] : {std::pair{HouseholdFolder, HouseholdDocuments}, std::pair{ReferenceBooksFolder, 0}}) {
        QElapsedTimer clock;
        clock.start();
        SetForcedWrites(folder->DatabaseFile(), false);
        TIBStorage storage;
        storage.Connect(QString(), folder->DatabaseFile(), QString(), QString());
        const THouseholdFigures f = THouseholdGenerator(storage, 20150101).Generate(documents);
        storage.Disconnect();
        SetForcedWrites(folder->DatabaseFile(), true);
        folder->User = f.Users.last();
        TemplateFolder->User = f.Users.first(); // the template's user has the same id in all
        std::printf("%s: %d documents, %d lines, %lld accounts, written and checked in %.1f s, %.1f MB\n",
                    folder == HouseholdFolder ? "household" : "reference books", f.Documents, f.Lines,
                    qint64(f.Accounts.size()), clock.elapsed() / 1000.0,
                    QFileInfo(folder->DatabaseFile()).size() / 1048576.0);
    }
    CheckPaths();
    TRatioReporter reporter;
    reporter.RunInterleaved(argc, argv, 4);
    // All times run until the main window shows.
    reporter.AtMost("BM_StartupHousehold", "BM_StartupReferenceBooks", 1.2);
    reporter.PrintRatio("BM_StartupHousehold", "BM_StartupTemplate");
    delete ReferenceBooksFolder;
    delete HouseholdFolder;
    delete TemplateFolder;
    ShutdownFirebirdEngine();
    return reporter.ExitCode();
}
