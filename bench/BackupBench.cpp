// Backing up and restoring a household's database through the backup engine
// against running gbak by hand, in the same run, on the same files with the
// same switches and log: 100,000 expense documents of three lines each. The
// engine adds the INI settings, the log preparation, and for the restore the
// single-instance guard, the temporary file with its fsync and rename, and the
// look at MON$ATTACHMENTS.
//
// The database is generated here with bulk SQL through the storage, on the
// template the build makes. Before timing, what each path's backup restores
// to, and what each restore leaves, must hold the same rows.
#include "BenchCheck.h"
#include "BenchFirebirdRaw.h"
#include "BenchRatioReporter.h"
#include "UBkSettings.h"
#include "UBkUtil.h"
#include "UKCustomIBStorage.h"
#include "UKFirebirdEngine.h"
#include "UKGBak.h"
#include "VlTemplateRestore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <clocale>
#include <cstdio>

namespace {
constexpr int Documents = 100000;

class TBenchStorage : public TCustomIBStorage
{
public:
    qint64 NewId(const QString &) override { throw ENotImplemented(); }
};

void Exec(IStorage &storage, const QString &sql)
{
    storage.CreateQuery(sql)->Execute();
}

struct TBenchDb
{
    QTemporaryDir Dir;
    QString Database;
    QString Log;
    QString Template; // a backup of the generated database, for the restores

    TBenchDb()
    {
        Database = Dir.filePath(QStringLiteral("vl.fdb"));
        Log = Dir.filePath(QStringLiteral("Backup.log"));
        Template = Dir.filePath(QStringLiteral("household.fbk"));
        const QString error = RestoreTemplateDatabase(Database);
        if (!error.isEmpty())
            qFatal("%s", qPrintable(error));
        auto storage = std::make_shared<TBenchStorage>();
        storage->Connect(QString(), Database, QString(), QString());
        Exec(*storage, QStringLiteral(
            "INSERT INTO Expense (Id, Total, TotalItems, TransferDate, UserVL, ObjVersion, Remarks) "
            "SELECT 1000000 + R.N, R.N * 3, R.N * 3, DATEADD(DAY, -MOD(R.N, 3650), DATE '2026-01-01'), "
            "(SELECT FIRST 1 Id FROM UserVL), 1, 'Покупка ' || R.N "
            "FROM (SELECT ROW_NUMBER() OVER () AS N FROM RDB$TYPES A CROSS JOIN RDB$TYPES B CROSS JOIN RDB$TYPES C "
            "ROWS %1) R").arg(Documents));
        Exec(*storage, QStringLiteral(
            "INSERT INTO ExpenseItem (Id, Expense, Price, Qty, Total, Remarks, TransferDate, Idx) "
            "SELECT 3000000 + (E.Id - 1000000) * 3 + K.K, E.Id, E.Total / 3, 1, E.Total / 3, "
            "'Строка ' || K.K, E.TransferDate, K.K FROM Expense E CROSS JOIN "
            "(SELECT 0 AS K FROM RDB$DATABASE UNION ALL SELECT 1 FROM RDB$DATABASE UNION ALL "
            "SELECT 2 FROM RDB$DATABASE) K WHERE E.Id > 1000000"));
        storage->Disconnect();

        auto ini = std::make_unique<TBackupIni>();
        ini->SetFileName(Dir.filePath(QStringLiteral("Velmora.ini")));
        ini->DB->DatabaseName = QStringLiteral("vl.fdb");
        ini->Backup->Folder = QStringLiteral("Backups");
        SetBackupSettings(std::move(ini), Dir.filePath(QStringLiteral("Backup")));
        QDir().mkpath(BackupFolder());
        if (RawGBak({QStringLiteral("-t"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), Database, Template}) != 0)
            qFatal("the first backup failed");
        std::fprintf(stderr, "database %lld bytes, backup %lld bytes\n", qint64(QFileInfo(Database).size()),
                     qint64(QFileInfo(Template).size()));
    }

    // gbak as one would start it by hand: arguments, null input, nothing else.
    static int RawGBak(const QStringList &arguments)
    {
        QProcess gbak;
        gbak.setStandardInputFile(QProcess::nullDevice());
        gbak.start(GBakProgram(), arguments);
        if (!gbak.waitForFinished(-1) || gbak.exitStatus() != QProcess::NormalExit)
            return -1;
        return gbak.exitCode();
    }
};

TBenchDb &Db()
{
    static TBenchDb db;
    return db;
}

// What a database holds: the rows of its documents, lines and reference books, counted and summed.
QStringList Contents(const QString &database)
{
    TRawAttachment raw(database);
    QStringList lines;
    for (const char *sql :
         {"SELECT COUNT(*), SUM(Total), SUM(TotalItems), SUM(EXTRACT(DAY FROM TransferDate)) FROM Expense",
          "SELECT COUNT(*), SUM(Total), SUM(Price), SUM(Idx) FROM ExpenseItem", "SELECT COUNT(*) FROM Commodity",
          "SELECT COUNT(*) FROM UserVL", "SELECT COUNT(*) FROM MoneyType", "SELECT COUNT(*) FROM CommGroup",
          "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0",
          "SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$SYSTEM_FLAG = 0"})
        RawDoubleRows(raw, sql, [&](const QList<double> &r) {
            QStringList cells;
            for (double v : r)
                cells << QString::number(v, 'f', 2);
            lines << QString::fromLatin1(sql) + QStringLiteral(": ") + cells.join(QLatin1Char(' '));
        });
    return lines;
}

// The backups of both paths restored apart; the database as each restore leaves it.
void CheckPaths()
{
    TBenchDb &db = Db();
    TBenchCheck check(QStringLiteral("the database"), QStringLiteral("engine"), QStringLiteral("gbak"));
    const QString rawFile = BackupFolder() + QStringLiteral("/raw.fbk");
    const QString engineFile = MakeBackup(false);
    QFile::remove(rawFile);
    check.Figure(QStringLiteral("gbak -t exit code"),
                 TBenchDb::RawGBak({QStringLiteral("-t"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                    db.Database, rawFile}),
                 0);
    QStringList restored[2];
    for (int i = 0; i < 2; ++i) {
        const QString path = db.Dir.filePath(QStringLiteral("check%1.fdb").arg(i));
        check.Figure(QStringLiteral("restore of the backup, exit code"),
                     TBenchDb::RawGBak({QStringLiteral("-c"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                        i == 0 ? engineFile : rawFile, path}),
                     0);
        restored[i] = Contents(path);
        QFile::remove(path);
    }
    QFile::remove(engineFile);
    QFile::remove(rawFile);
    check.Lines(QStringLiteral("restored backups"), restored[0], restored[1]);
    RestoreDatabase(db.Template);
    const QStringList byEngine = Contents(db.Database);
    check.Figure(QStringLiteral("restore exit code"),
                 TBenchDb::RawGBak({QStringLiteral("-c"), QStringLiteral("-rep"), QStringLiteral("-user"),
                                    QStringLiteral("SYSDBA"), db.Template, db.Database}),
                 0);
    check.Lines(QStringLiteral("restored databases"), byEngine, Contents(db.Database));
}

void BM_BackupEngine(benchmark::State &state)
{
    Db();
    for (auto _ : state) {
        const QString file = MakeBackup(false);
        state.PauseTiming();
        QFile::remove(file);
        state.ResumeTiming();
    }
}

void BM_BackupRawGBak(benchmark::State &state)
{
    TBenchDb &db = Db();
    const QString file = BackupFolder() + QStringLiteral("/raw.fbk");
    for (auto _ : state) {
        QFile::remove(db.Log);
        if (TBenchDb::RawGBak({QStringLiteral("-t"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                               QStringLiteral("-y"), db.Log, db.Database, file})
            != 0)
            state.SkipWithError("gbak -t failed");
        state.PauseTiming();
        QFile::remove(file);
        state.ResumeTiming();
    }
}

void BM_RestoreEngine(benchmark::State &state)
{
    TBenchDb &db = Db();
    for (auto _ : state)
        RestoreDatabase(db.Template);
}

void BM_RestoreRawGBak(benchmark::State &state)
{
    TBenchDb &db = Db();
    for (auto _ : state) {
        QFile::remove(db.Log);
        if (TBenchDb::RawGBak({QStringLiteral("-c"), QStringLiteral("-rep"), QStringLiteral("-user"),
                               QStringLiteral("SYSDBA"), QStringLiteral("-y"), db.Log, db.Template, db.Database})
            != 0)
            state.SkipWithError("gbak -c -rep failed");
    }
}
} // namespace

BENCHMARK(BM_BackupRawGBak)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BackupEngine)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RestoreRawGBak)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_RestoreEngine)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "");
    QCoreApplication app(argc, argv);
    const QString lock = QDir::tempPath() + QStringLiteral("/velmora-bench-fblock");
    SetupFirebirdEngineWithLocks(lock);
    CheckPaths();
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter; // for its note of a failed run
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    FreeBackupSettings();
    ShutdownFirebirdEngine();
    return reporter.Failed ? 1 : 0;
}
