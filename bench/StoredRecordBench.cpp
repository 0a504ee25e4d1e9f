// Stored records against the bare storage in the same run: reading 10,000
// rows into a stored collection against reading them with a query into plain
// structs, and deleting 2,000 removed records in batches of 100 keys against
// one prepared DELETE per row.
#include "BenchCheck.h"
#include "BenchRunFolder.h"
#include "UKCustomIBStorage.h"
#include "UKFirebirdEngine.h"
#include "UKStoredObject.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <clocale>

namespace {
constexpr int ReadRows = 10000;
constexpr int DeleteRows = 2000;

class TBenchStorage : public TCustomIBStorage
{
public:
    // Fill gives each row its Id, and the collections here just load and delete, so no new id is
    // needed.
    qint64 NewId(const QString &) override { return 0; }
};

// The Id comes from the base class and is not published here. The three published names match the
// remaining columns of the table.
class TBenchLine : public TStoredObject
{
    K_STORED_RECORD(TBenchLine, TStoredObject)
public:
    QString Name;
    double Qty = 0;
    bool Done = false;
    static void Published(TPublisher<TBenchLine> &p)
    {
        p.Field("Name", &TBenchLine::Name);
        p.Field("Qty", &TBenchLine::Qty);
        p.Field("Done", &TBenchLine::Done);
    }
    static QString GetTableName() { return QStringLiteral("Line"); }
};

class TBenchLines : public TStoredCollection
{
    K_COATED_COLLECTION(TBenchLines, TStoredCollection, TBenchLine)
};

// The fields stand in the order of the SELECT in ReadRawQuery, which fills them by position.
struct TPlainLine
{
    qint64 Id = 0;
    QString Name;
    double Qty = 0;
    bool Done = false;
};

// Dir comes before Path, which is built from it, and Storage comes last so that it is destroyed
// before the directory is removed.
struct TBenchDb
{
    QTemporaryDir Dir;
    QString Path = Dir.filePath("stored.fdb");
    std::shared_ptr<TBenchStorage> Storage = std::make_shared<TBenchStorage>();

    TBenchDb()
    {
        TCustomIBStorage::CreateDatabase(Path);
        Storage->Connect(QString(), Path, QString(), QString());
        Storage->CreateQuery("CREATE TABLE Line (Id BIGINT NOT NULL PRIMARY KEY, Name VARCHAR(40), "
                             "Qty DOUBLE PRECISION, Done BOOLEAN)")
            ->Execute();
        Fill(1, ReadRows);
    }
    // Adds ids first to first + count - 1 in a transaction of its own. Id is the primary key, so
    // the range has to be empty: the delete rows must be gone before they are filled again. Values
    // depend on the offset, so Fill(1, ...) gives id 3 the quantity 3.0 and Done true.
    void Fill(qint64 first, int count)
    {
        Storage->StartTransaction();
        IQueryPtr q = Storage->CreateQuery("INSERT INTO Line (Id, Name, Qty, Done) VALUES (:Id, :Name, :Qty, :Done)");
        for (int i = 0; i < count; ++i) {
            // Parameters are set by position, in the order in which their names appear in the
            // statement.
            q->SetParamValue(0, first + i);
            q->SetParamValue(1, QStringLiteral("Строка %1").arg(i));
            q->SetParamValue(2, 1.5 * i);
            q->SetParamValue(3, i % 2 == 0);
            q->Execute();
        }
        Storage->Commit();
    }
};

TBenchDb &Db()
{
    static TBenchDb db;
    return db;
}

// Far above the last read row, 10,000, so the delete tests leave the rows of the read tests alone.
constexpr qint64 DeleteBase = 1000000;
// Repeats DeleteBase as text; change both together.
const QString DeleteRange = QStringLiteral("Id >= 1000000");

// Both read paths turn their rows into text here, so a difference in any of the four fields shows
// up as a different line.
QString LineText(qint64 id, const QString &name, double qty, bool done)
{
    return QStringLiteral("%1 %2 %3 %4").arg(id).arg(name).arg(qty).arg(done);
}

QStringList ReadStoredCollection()
{
    TBenchLines lines(nullptr);
    lines.LoadWhere(QString(), QStringLiteral("Id <= %1").arg(ReadRows));
    QStringList texts;
    for (int i = 0; i < lines.Count(); ++i) {
        // The cast holds because the collection is declared with TBenchLine as its item class.
        const auto *l = static_cast<const TBenchLine *>(lines.GetItem(i));
        texts << LineText(l->Id(), l->Name, l->Qty, l->Done);
    }
    return texts;
}

std::vector<TPlainLine> ReadRawQuery()
{
    std::vector<TPlainLine> lines;
    IQueryPtr q =
        Db().Storage->CreateQuery(QStringLiteral("SELECT Id, Name, Qty, Done FROM Line WHERE Id <= %1").arg(ReadRows));
    q->Execute();
    while (q->Next())
        lines.push_back({q->GetValue(0).AsInt64(), q->GetValue(1).AsString(), q->GetValue(2).AsDouble(),
                         q->GetValue(3).AsBoolean()});
    return lines;
}

// The rows to delete, filled and loaded.
std::unique_ptr<TBenchLines> FillAndLoad()
{
    Db().Fill(DeleteBase, DeleteRows);
    auto lines = std::make_unique<TBenchLines>(nullptr);
    lines->LoadWhere(QString(), DeleteRange);
    // Called for its effect, as the result is dropped. DeleteRemovedRecords goes by LoadedCount(),
    // so the rows have to be loaded by now.
    lines->Count();
    return lines;
}

void DeleteRemovedRecords(TBenchLines &lines)
{
    // Removes from the end, so the remaining items keep their positions.
    while (lines.LoadedCount() > 0)
        lines.Delete(lines.LoadedCount() - 1);
    lines.SaveAll();
}

// The statement is prepared once and executed 2,000 times in one transaction, so there is a single
// commit.
void DeleteRowByRow()
{
    TBenchStorage &s = *Db().Storage;
    s.StartTransaction();
    IQueryPtr q = s.CreateQuery("DELETE FROM Line WHERE Id = :Id");
    for (int i = 0; i < DeleteRows; ++i) {
        q->SetParamValue(0, DeleteBase + i);
        q->Execute();
    }
    s.Commit();
}

// The rows left and their ids summed.
QPair<double, double> TableLeft()
{
    // The count alone would miss a wrong row being deleted; the sum of ids catches that. With just
    // the read rows left, the figures are 10,000 and 50,005,000.
    IQueryPtr q = Db().Storage->CreateQuery(QStringLiteral("SELECT COUNT(*), SUM(Id) FROM Line"));
    q->Execute();
    q->Next();
    return {q->GetValue(0).AsDouble(), q->GetValue(1).AsDouble()};
}

// The rows each read path gives; what each delete path leaves.
void CheckPaths()
{
    TBenchCheck check(QStringLiteral("the records"), QStringLiteral("stored records"), QStringLiteral("queries"));
    QStringList raw;
    for (const TPlainLine &l : ReadRawQuery())
        raw << LineText(l.Id, l.Name, l.Qty, l.Done);
    check.Lines(QStringLiteral("rows read"), ReadStoredCollection(), raw);
    DeleteRemovedRecords(*FillAndLoad());
    const QPair<double, double> afterCollection = TableLeft();
    // The first path has emptied the range, so the same keys are inserted again for the second
    // path.
    Db().Fill(DeleteBase, DeleteRows);
    DeleteRowByRow();
    const QPair<double, double> afterQueries = TableLeft();
    check.Figure(QStringLiteral("rows left after deleting"), afterCollection.first, afterQueries.first);
    check.Figure(QStringLiteral("their ids summed"), afterCollection.second, afterQueries.second);
}

void BM_ReadStoredCollection(benchmark::State &state)
{
    for (auto _ : state) {
        // The collection is created and destroyed inside the loop, so freeing its records is timed
        // as well, as freeing the vector is in the raw benchmark.
        TBenchLines lines(nullptr);
        lines.LoadWhere(QString(), QStringLiteral("Id <= %1").arg(ReadRows));
        benchmark::DoNotOptimize(lines.Count());
    }
}

void BM_ReadRawQuery(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadRawQuery().size());
}

void BM_DeleteRemovedRecords(benchmark::State &state)
{
    for (auto _ : state) {
        // Filling and loading are left out of the time. The collection is destroyed at the end of
        // the pass, after timing has resumed.
        state.PauseTiming();
        const std::unique_ptr<TBenchLines> lines = FillAndLoad();
        state.ResumeTiming();
        DeleteRemovedRecords(*lines);
    }
}

void BM_DeleteRowByRow(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass empties the range, so the rows have to be put back, untimed, before the next
        // one.
        Db().Fill(DeleteBase, DeleteRows);
        state.ResumeTiming();
        DeleteRowByRow();
    }
}

BENCHMARK(BM_ReadStoredCollection)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReadRawQuery)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DeleteRemovedRecords)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DeleteRowByRow)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace

int main(int argc, char **argv)
{
    std::setlocale(LC_ALL, "");
    SetupFirebirdEngineWithLocks(BenchRunFolder());
    // The collections are created without being given a storage, so the default has to be in place
    // before CheckPaths. This first call of Db() also builds the database, which is why the engine
    // is set up above it.
    SetDefaultStorage(Db().Storage);
    CheckPaths();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Db() is a static object that outlives main, so its storage is released here, before the
    // engine is shut down.
    SetDefaultStorage(nullptr);
    Db().Storage.reset();
    ShutdownFirebirdEngine();
    benchmark::Shutdown();
    return 0;
}
