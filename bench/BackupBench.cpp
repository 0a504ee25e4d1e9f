// Backing up and restoring a household's database through the backup engine
// against running gbak by hand, in the same run, on the same files with the
// same switches and log: 100,000 expense documents of three lines each. The
// engine adds the INI settings, the log preparation, and for the restore the
// single-instance guard, the temporary file with its fsync and rename, and the
// look at MON$ATTACHMENTS.
//
// The database is generated here with bulk SQL through the storage, on the
// template the build makes. Before timing, what each path's backup restores
// to, and what each restore leaves, must hold the same rows, value by value,
// walked table by table in key order so that the check holds few rows at once;
// its peak resident memory is printed. Aims: the check's peak resident memory,
// taken before any backup or restore is timed, at most 200 MB; the engine's
// backup at most 1.1 times gbak's, its restore at most 1.25 times, in CPU time
// of this process and the programs it started (gbak does the work of both),
// the least of five repetitions interleaved (the medians printed beside).
#include "BenchCheck.h"
#include "BenchCpuTime.h"
#include "BenchProcessMemory.h"
#include "BenchRunFolder.h"
#include "BenchRatioReporter.h"
#include "UBkSettings.h"
#include "UBkUtil.h"
#include "UKCustomIBStorage.h"
#include "UKFetchOnDemand.h"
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

// A database opened for the check of its rows.
std::shared_ptr<TBenchStorage> Open(const QString &database)
{
    auto storage = std::make_shared<TBenchStorage>();
    storage->Connect(QString(), database, QString(), QString());
    return storage;
}

// The current row of a query, each value as text (Null apart from an empty text).
QString RowText(IQuery &q, int columns)
{
    QString row;
    for (int c = 0; c < columns; ++c) {
        const TVariant v = q.GetValue(c);
        row += v.IsNull() ? QStringLiteral("<null>") : v.AsString();
        row += u'|';
    }
    return row;
}

// Every row of a query, sorted: for the short lists of the catalogue.
QStringList Rows(IStorage &storage, const QString &sql)
{
    IQueryPtr q = storage.CreateQuery(sql);
    q->Execute();
    QStringList rows;
    const int columns = q->GetMetaData()->FieldCount();
    while (q->Next())
        rows << RowText(*q, columns);
    rows.sort();
    return rows;
}

// The columns that order a table's rows the same in both databases: its
// primary key, or where it has none every column but blobs, which cannot be sorted.
QStringList OrderColumns(IStorage &storage, const QString &table)
{
    QStringList columns;
    for (const QString &sql :
         {QStringLiteral("SELECT TRIM(s.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS c JOIN RDB$INDEX_SEGMENTS s "
                         "ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME WHERE c.RDB$RELATION_NAME = ? "
                         "AND c.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' ORDER BY s.RDB$FIELD_POSITION"),
          QStringLiteral("SELECT TRIM(f.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS f JOIN RDB$FIELDS t "
                         "ON t.RDB$FIELD_NAME = f.RDB$FIELD_SOURCE WHERE f.RDB$RELATION_NAME = ? "
                         "AND t.RDB$FIELD_TYPE <> 261 ORDER BY f.RDB$FIELD_POSITION")}) {
        IQueryPtr q = storage.CreateQuery(sql);
        q->SetParamValue(0, table);
        q->Execute();
        while (q->Next())
            columns << QLatin1Char('"') + q->GetValue(0).AsString() + QLatin1Char('"');
        if (!columns.isEmpty())
            break;
    }
    return columns;
}

// A table's rows in key order, read from the engine one by one as Next asks.
IQueryPtr StreamedRows(IStorage &storage, const QString &table, const QStringList &order)
{
    IQueryPtr q = storage.CreateQuery(
        QStringLiteral("SELECT * FROM \"%1\" ORDER BY %2").arg(table, order.join(QLatin1Char(','))));
    auto *onDemand = dynamic_cast<IFetchOnDemand *>(q.get());
    if (!onDemand)
        qFatal("the storage's query cannot leave its rows on the server");
    onDemand->SetFetchOnDemand(true);
    q->Execute();
    return q;
}

// Two databases table by table, every row and column of each, texts
// included; the user tables and indexes by name first. The rows are walked
// side by side in key order, so that only one row of each is held at a time.
void CompareDatabases(TBenchCheck &check, const QString &name, const QString &first, const QString &second)
{
    const auto a = Open(first), b = Open(second);
    const QString tablesSql = QStringLiteral(
        "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL");
    const QStringList tables = Rows(*a, tablesSql);
    check.Lines(name + QStringLiteral(", tables"), tables, Rows(*b, tablesSql));
    const QString indexesSql = QStringLiteral(
        "SELECT TRIM(RDB$INDEX_NAME), TRIM(RDB$RELATION_NAME), RDB$UNIQUE_FLAG, COALESCE(RDB$INDEX_INACTIVE, 0) "
        "FROM RDB$INDICES WHERE RDB$SYSTEM_FLAG = 0");
    check.Lines(name + QStringLiteral(", indexes"), Rows(*a, indexesSql), Rows(*b, indexesSql));
    for (const QString &row : tables) {
        const QString table = row.chopped(1); // the separator
        const QString what = QStringLiteral("%1, %2").arg(name, table);
        const QStringList order = OrderColumns(*a, table);
        check.Lines(what + QStringLiteral(", order"), order, OrderColumns(*b, table));
        const IQueryPtr qa = StreamedRows(*a, table, order), qb = StreamedRows(*b, table, order);
        const int columns = qa->GetMetaData()->FieldCount();
        check.Figure(what + QStringLiteral(", columns"), columns, qb->GetMetaData()->FieldCount());
        int rows[2] = {0, 0};
        for (;;) {
            const bool inA = qa->Next(), inB = qb->Next();
            rows[0] += inA;
            rows[1] += inB;
            if (!inA || !inB)
                break;
            check.Line([&] { return QStringLiteral("%1, row %2").arg(what).arg(rows[0]); }, RowText(*qa, columns),
                       RowText(*qb, columns));
        }
        while (qa->Next()) // the counts of a table that runs longer in either
            ++rows[0];
        while (qb->Next())
            ++rows[1];
        check.Figure(what + QStringLiteral(", rows"), rows[0], rows[1]);
    }
    a->Disconnect();
    b->Disconnect();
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
    QString restored[2];
    for (int i = 0; i < 2; ++i) {
        restored[i] = db.Dir.filePath(QStringLiteral("check%1.fdb").arg(i));
        check.Figure(QStringLiteral("restore of the backup, exit code"),
                     TBenchDb::RawGBak({QStringLiteral("-c"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                                        i == 0 ? engineFile : rawFile, restored[i]}),
                     0);
    }
    QFile::remove(engineFile);
    QFile::remove(rawFile);
    CompareDatabases(check, QStringLiteral("restored backups"), restored[0], restored[1]);
    for (const QString &file : restored)
        QFile::remove(file);
    // What the engine's restore left, kept aside while gbak restores over it.
    RestoreDatabase(db.Template);
    const QString byEngine = db.Dir.filePath(QStringLiteral("check-engine.fdb"));
    check.Figure(QStringLiteral("copy of the restored database"), QFile::copy(db.Database, byEngine), true);
    check.Figure(QStringLiteral("restore exit code"),
                 TBenchDb::RawGBak({QStringLiteral("-c"), QStringLiteral("-rep"), QStringLiteral("-user"),
                                    QStringLiteral("SYSDBA"), db.Template, db.Database}),
                 0);
    CompareDatabases(check, QStringLiteral("restored databases"), byEngine, db.Database);
    QFile::remove(byEngine);
}

// The CPU time of the timed spans of a benchmark whose work runs in gbak: this
// process's and its children's, told to the reporter as "cpu_ms".
class TWithChildrenCpu
{
public:
    explicit TWithChildrenCpu(benchmark::State &state)
        : m_state(state)
    {
    }
    ~TWithChildrenCpu()
    {
        m_state.counters["cpu_ms"] = benchmark::Counter(m_ms, benchmark::Counter::kAvgIterations);
    }
    void Start() { m_startMs = Now(); }
    void Stop() { m_ms += Now() - m_startMs; }

private:
    static double Now() { return BenchProcessCpuMs() + BenchChildrenCpuMs(); }
    benchmark::State &m_state;
    double m_startMs = 0, m_ms = 0;
};

void BM_BackupEngine(benchmark::State &state)
{
    Db();
    TWithChildrenCpu cpu(state);
    for (auto _ : state) {
        cpu.Start();
        const QString file = MakeBackup(false);
        cpu.Stop();
        state.PauseTiming();
        QFile::remove(file);
        state.ResumeTiming();
    }
}

void BM_BackupRawGBak(benchmark::State &state)
{
    TBenchDb &db = Db();
    const QString file = BackupFolder() + QStringLiteral("/raw.fbk");
    TWithChildrenCpu cpu(state);
    for (auto _ : state) {
        cpu.Start();
        QFile::remove(db.Log);
        if (TBenchDb::RawGBak({QStringLiteral("-t"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                               QStringLiteral("-y"), db.Log, db.Database, file})
            != 0)
            state.SkipWithError("gbak -t failed");
        cpu.Stop();
        state.PauseTiming();
        QFile::remove(file);
        state.ResumeTiming();
    }
}

void BM_RestoreEngine(benchmark::State &state)
{
    TBenchDb &db = Db();
    TWithChildrenCpu cpu(state);
    for (auto _ : state) {
        cpu.Start();
        RestoreDatabase(db.Template);
        cpu.Stop();
    }
}

void BM_RestoreRawGBak(benchmark::State &state)
{
    TBenchDb &db = Db();
    TWithChildrenCpu cpu(state);
    for (auto _ : state) {
        cpu.Start();
        QFile::remove(db.Log);
        if (TBenchDb::RawGBak({QStringLiteral("-c"), QStringLiteral("-rep"), QStringLiteral("-user"),
                               QStringLiteral("SYSDBA"), QStringLiteral("-y"), db.Log, db.Template, db.Database})
            != 0)
            state.SkipWithError("gbak -c -rep failed");
        cpu.Stop();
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
    SetupFirebirdEngineWithLocks(BenchRunFolder());
    CheckPaths();
    // The check walks four databases of 100,000 documents: its rows must not pile up.
    BenchAims().AtMost("the peak resident memory after the check", BenchProcessMemoryMb().first, 200, "MB");
    TRatioReporter reporter;
    // Five repetitions interleaved, decided on each side's least: under load the CPU time of
    // gbak's runs spread from 0.9 to 2.7 s, far wider than the tenth the backup may add.
    reporter.RunInterleaved(argc, argv, 5);
    reporter.AtMostLeast("BM_BackupEngine", "BM_BackupRawGBak", 1.1);
    reporter.AtMostLeast("BM_RestoreEngine", "BM_RestoreRawGBak", 1.25);
    benchmark::Shutdown();
    FreeBackupSettings();
    ShutdownFirebirdEngine();
    return reporter.ExitCode();
}
