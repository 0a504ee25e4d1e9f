// The whole update of a 1.0.0 database to the program's schema, on databases
// of 10,000 and 100,000 documents (incomes and expenses of three lines,
// transfers, settings), built by SQL outside the timing. The larger may take
// at most 12 times the smaller's CPU time, the least of five updates of a
// fresh copy each: no step may grow worse than linearly (the real time's
// ratio is printed beside it). Each
// size runs in a process of its own, so that its peak memory is its own.
// Before timing, a first update of each size must give the template's schema.
#include "BenchCheck.h"
#include "BenchRatioReporter.h"
#include "OldSchemaDatabase.h"
#include "SchemaMetadata.h"
#include "UKAppException.h"
#include "UKException.h"
#include "SilentProgress.h"
#include "UVLDBInfo.h"
#include "UVLDBUpdate.h"
#include "VLBenchDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int Sizes[] = {10000, 100000};
constexpr int UpdateRepetitions = 5;

// Rows a 1.0.0 user made: of every five documents two incomes and two
// expenses of three lines each and one transfer; one settings row per hundred.
QString DataScript(const QString &database, int documents)
{
    return QStringLiteral(R"(SET NAMES UTF8;
CONNECT '%1' USER 'SYSDBA';
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE i INTEGER = 0;
  DECLARE k INTEGER;
  DECLARE d INTEGER;
  DECLARE dt DATE;
BEGIN
  WHILE (i < %2) DO
  BEGIN
    dt = DATEADD(MOD(i, 3650) DAY TO DATE '2005-01-01');
    IF (MOD(i, 5) < 2) THEN
    BEGIN
      d = GEN_ID(Income, 1);
      INSERT INTO Income (Id, Account, MoneyType, Total, TotalItems, TransferDate, UserVL)
        VALUES (:d, 1, 1, 60, 60, :dt, 1);
      k = 0;
      WHILE (k < 3) DO
      BEGIN
        INSERT INTO IncomeItem (Id, Income, Comm, Total, TradePlace, TransferDate)
          VALUES (GEN_ID(IncomeItem, 1), :d, 1 + MOD(:i + :k, 3), 20, 1 + MOD(:k, 2), :dt);
        k = k + 1;
      END
    END
    ELSE IF (MOD(i, 5) < 4) THEN
    BEGIN
      d = GEN_ID(Expense, 1);
      INSERT INTO Expense (Id, Account, DiscInPrice, DiscPercent, MoneyType, Total, TotalItems, TransferDate, UserVL)
        VALUES (:d, 2, MOD(:i, 2), 10, 1, 90, 90, :dt, 1);
      k = 0;
      WHILE (k < 3) DO
      BEGIN
        INSERT INTO ExpenseItem (Id, Expense, Comm, Price, Qty, Total, TradePlace, TransferDate)
          VALUES (GEN_ID(ExpenseItem, 1), :d, 1 + MOD(:i + :k, 3), 15, 2, 30, 1 + MOD(:k, 2), :dt);
        k = k + 1;
      END
    END
    ELSE
      INSERT INTO MoneyTransfer (Id, Amount, CalcField, Dest, DestAmount, Fee, FeePercent, FeeType, MoneyType,
                                 Organization, Source, TransferDate, UserVL)
        VALUES (GEN_ID(MoneyTransfer, 1), 100, 0, 2, 99, 1, 1, 0, 1, 2, 1, :dt, 1);
    IF (MOD(i, 100) = 0) THEN
      INSERT INTO UserSettings (Id, SettingsKey, UserId, Data)
        VALUES (GEN_ID(UserSettings, 1), 'Bench' || :i, 1,
                '<?xml version="1.0" encoding="iso-8859-1"?><Object><Columns><Item0>&#xC8;&#xEC;&#xFF;</Item0>'
                || '<Item1>{5A01E08C-5966-4FF6-B3BE-6CE4201A974D}</Item1></Columns><FilterStr>&lt;Object&gt;'
                || '&lt;Kind&gt;2&lt;/Kind&gt;&lt;/Object&gt;</FilterStr></Object>');
    i = i + 1;
  END
END^
SET TERM ; ^
COMMIT;
)")
        .arg(database)
        .arg(documents);
}

// Empty on success, else what went wrong.
QString BuildDatabase(const QString &folder, const QString &database, int documents)
{
    QString error = BuildOldSchemaDatabase(folder, database);
    if (!error.isEmpty())
        return error;
    const QString script = QDir(folder).filePath(QStringLiteral("bench-data.sql"));
    QFile f(script);
    if (!f.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write ") + script;
    f.write(DataScript(database, documents).toUtf8());
    f.close();
    return OldSchemaDetail::Run(QStringLiteral(VELMORA_ISQL_FB),
                                {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-i"), script});
}

QString SourceDatabase; // the built database of this process's size
long BaselineKb = 0;    // resident peak before the first update

long PeakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').first().toLong();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A fresh copy of the built database behind the program's storage; nil when it cannot be made.
std::shared_ptr<TIBStorage> OpenCopy(const QString &path)
{
    QFile::remove(path);
    if (!QFile::copy(SourceDatabase, path))
        return nullptr;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    auto storage = std::make_shared<TIBStorage>();
    storage->Connect(QString(), path, QString(), QString());
    SetDefaultStorage(storage);
    return storage;
}

void Update()
{
    GetDBUpdateManager().GetUpdater(1)->Run(std::make_shared<TSilentProgress>());
}

// The version reached, and the storage let go.
QString Close(std::shared_ptr<TIBStorage> &storage)
{
    const QString version = LoadDBInfo()->FormatVersion();
    SetDefaultStorage(nullptr);
    storage.reset();
    return version;
}

// Updates a copy and sets its schema against the template's, as the update tests do.
void CheckUpdate(int documents)
{
    QTemporaryDir dir;
    const QString updated = dir.filePath(QStringLiteral("vl.fdb")), templ = dir.filePath(QStringLiteral("template.fdb"));
    TBenchCheck check(QStringLiteral("the schema of %1 documents").arg(documents), QStringLiteral("updated"),
                      QStringLiteral("template"));
    std::shared_ptr<TIBStorage> storage = OpenCopy(updated);
    if (!storage) {
        check.Text(QStringLiteral("the copy"), QStringLiteral("not made"), SourceDatabase);
        return;
    }
    Update();
    check.Text(QStringLiteral("version"), Close(storage), QStringLiteral("1.5.9.x"));
    const QString error = RestoreTemplateDatabase(templ);
    check.Text(QStringLiteral("template restore"), error, QString());
    if (!error.isEmpty())
        return;
    TSchemaMetadata u, t;
    {
        TFbReader a(updated), b(templ);
        u = ReadSchemaMetadata(a);
        t = ReadSchemaMetadata(b);
        check.Text(QStringLiteral("character set"), a.Value(QStringLiteral("SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE")).value_or(QString()),
                   b.Value(QStringLiteral("SELECT RDB$CHARACTER_SET_NAME FROM RDB$DATABASE")).value_or(QString()));
    }
    const auto sorted = [](QStringList l) {
        l.sort();
        return l;
    };
    check.Lines(QStringLiteral("tables"), sorted(u.Tables), sorted(t.Tables));
    for (const QString &table : std::as_const(t.Tables))
        // Columns in their order: a program that reads by position sees the same.
        check.Lines(QStringLiteral("columns of ") + table, u.Columns.value(table), t.Columns.value(table));
    check.Lines(QStringLiteral("keys"), sorted(u.Keys), sorted(t.Keys));
    check.Lines(QStringLiteral("indexes"), sorted(u.Indexes), sorted(t.Indexes));
    check.Lines(QStringLiteral("foreign keys"), sorted(u.ForeignKeys), sorted(t.ForeignKeys));
    check.Lines(QStringLiteral("foreign key names"), sorted(u.ForeignKeyNames), sorted(t.ForeignKeyNames));
    check.Lines(QStringLiteral("sequences"), sorted(u.Sequences), sorted(t.Sequences));
}

void BM_UpdateFrom1_0_0(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vl.fdb"));
    for (auto _ : state) {
        state.PauseTiming();
        std::shared_ptr<TIBStorage> storage = OpenCopy(path);
        if (!storage) {
            state.SkipWithError("cannot copy the database");
            break;
        }
        if (!BaselineKb)
            BaselineKb = PeakKb();
        state.ResumeTiming();

        Update();

        state.PauseTiming();
        if (Close(storage) != QStringLiteral("1.5.9.x"))
            state.SkipWithError("the update did not reach 1.5.9");
        state.ResumeTiming();
    }
    state.counters["documents"] = double(state.range(0));
}

BENCHMARK(BM_UpdateFrom1_0_0)->Arg(Sizes[0])->Arg(Sizes[1])->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

struct TResult
{
    double RealMs = 0, CpuMs = 0;
    long BaselineKb = 0, PeakKb = 0;
    bool Ok = false;
};

// Builds and updates one size: the work of a child process. What it made is
// gone when it returns and the engine is shut down, since the child ends
// without its exit handlers.
TResult MeasureSize(int documents, const char *program)
{
    // An application of its own, as the program has when it updates: steps
    // ask for the program's file.
    int argc = 1;
    char *argv[] = {const_cast<char *>(program), nullptr};
    QCoreApplication app(argc, argv);
    TResult r;
    {
        QTemporaryDir dir;
        SourceDatabase = dir.filePath(QStringLiteral("source.fdb"));
        const QString error = BuildDatabase(dir.path(), SourceDatabase, documents);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return r;
        }
        SetUpBenchProcess();
        SetApplicationExceptionHandler([](TObject *, std::exception_ptr e) {
            std::fprintf(stderr, "step error: %s\n", qPrintable(GetExceptionMessage(e)));
        });
        CheckUpdate(documents);
        const std::string filter = "--benchmark_filter=BM_UpdateFrom1_0_0/" + std::to_string(documents) + "/";
        // The least of several updates: one alone on a shared machine is one draw of its load,
        // and a shared virtual machine stretches CPU times by half and more.
        char repetitions[64];
        std::snprintf(repetitions, sizeof repetitions, "--benchmark_repetitions=%d", UpdateRepetitions);
        std::vector<char *> args{const_cast<char *>(program), const_cast<char *>(filter.c_str()), repetitions};
        int count = int(args.size());
        benchmark::Initialize(&count, args.data());
        TRatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        const auto t = reporter.Least["BM_UpdateFrom1_0_0"].first;
        r = {t.Real, t.Cpu, BaselineKb, PeakKb(), t.Real > 0 && !reporter.Failed};
        ShutdownFirebirdEngine();
    }
    return r;
}

// Updates one size in a child process of its own and reports back through a
// pipe; the parent never loads the engine.
TResult RunSize(int documents, const char *program)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const TResult r = MeasureSize(documents, program);
        const ssize_t written = write(fds[1], &r, sizeof r);
        _exit(written == ssize_t(sizeof r) && r.Ok ? 0 : 1);
    }
    close(fds[1]);
    TResult r;
    if (read(fds[0], &r, sizeof r) != ssize_t(sizeof r))
        r = {};
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return r;
}

} // namespace

int main(int, char **argv)
{
    TResult results[std::size(Sizes)];
    for (size_t i = 0; i < std::size(Sizes); ++i) {
        results[i] = RunSize(Sizes[i], argv[0]);
        if (!results[i].Ok) {
            std::fprintf(stderr, "the update of %d documents failed\n", Sizes[i]);
            return 1;
        }
    }
    for (size_t i = 0; i < std::size(Sizes); ++i)
        std::printf("%d documents: update %.0f ms real, %.0f ms CPU; peak memory %ld KiB (%ld KiB before the update)\n",
                    Sizes[i], results[i].RealMs, results[i].CpuMs, results[i].PeakKb, results[i].BaselineKb);
    char what[64];
    std::snprintf(what, sizeof what, "%d / %d documents, cpu", Sizes[1], Sizes[0]);
    BenchAims().AtMost(what, results[1].CpuMs / results[0].CpuMs, 12, "times");
    std::snprintf(what, sizeof what, "%d / %d documents, real", Sizes[1], Sizes[0]);
    BenchAims().Told(what, results[1].RealMs / results[0].RealMs, "times", "the machine's load stretches it");
    return BenchAims().ExitCode();
}
