// The update steps run on the oldest database by a process that is killed at
// random moments: the schema is always at one step's version, and the next
// start takes it to the same schema and data that an uninterrupted run makes.

#include "CrashHarness.h"
#include "DBUpdateStepVersions.h"
#include "FirebirdForcedWrites.h"
#include "OldSchemaStorage.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QSet>
#include <iostream>

namespace {

// Where the child's run has got to: each registered step and each patch it
// needs before it says "step N" (N counting from 0 in the order they run) as
// it starts, inside its transaction; from VELMORA_CRASH_HOLD_FROM on, each
// then waits there until the test lets it go on.
struct TDBUpdateCrashStepTeller
{
    int Next = 0;
    int HoldFrom = -1;

    void Starts()
    {
        const int n = Next++;
        CrashChildSays(QStringLiteral("step %1").arg(n).toLatin1().constData());
        if (HoldFrom >= 0 && n >= HoldFrom)
            CrashChildWaitsForRelease();
    }
};
using TDBUpdateCrashStepTellerPtr = std::shared_ptr<TDBUpdateCrashStepTeller>;

// A registered step, or a patch it needs before it, that tells its start.
template <class I>
class TDBUpdateCrashTold : public I
{
public:
    TDBUpdateCrashTold(std::shared_ptr<I> work, TDBUpdateCrashStepTellerPtr teller)
        : m_work(std::move(work)), m_teller(std::move(teller))
    {
    }
    QString GetDescription() override { return m_work->GetDescription(); }
    void Execute() override
    {
        m_teller->Starts();
        m_work->Execute();
    }
    bool ErrorsAreFatal() override { return m_work->ErrorsAreFatal(); }

protected:
    std::shared_ptr<I> m_work;
    TDBUpdateCrashStepTellerPtr m_teller;
};

class TDBUpdateCrashToldStep : public TDBUpdateCrashTold<IDBUpdate>
{
public:
    using TDBUpdateCrashTold::TDBUpdateCrashTold;
    TDBVersion GetVersion() override { return m_work->GetVersion(); }
    TDBPatchList GetPatchesBefore() override
    {
        TDBPatchList told;
        for (const IDBPatchPtr &patch : m_work->GetPatchesBefore())
            told << std::make_shared<TDBUpdateCrashTold<IDBPatch>>(patch, m_teller);
        return told;
    }
};

// The child: takes the database up to the program's version, as a start does.
TEST(DBUpdateCrashChild, DISABLED_RunTheStepsUntilKilled)
{
    const QString folder = CrashChildFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "started by DBUpdateCrash tests only";
    const TApplicationExceptionHandler previous = SetApplicationExceptionHandler(
        [](TObject *, std::exception_ptr e) { std::cerr << GetExceptionMessage(e).toStdString() << std::endl; });
    const QString database = folder + QStringLiteral("/vl.fdb");
    RecoverInterruptedDBUpdate(database);
    auto storage = std::make_shared<TIBStorage>();
    storage->Connect(QString(), database, QString(), QString());
    SetDefaultStorage(storage);
    auto teller = std::make_shared<TDBUpdateCrashStepTeller>();
    bool hold = false;
    teller->HoldFrom = qEnvironmentVariable("VELMORA_CRASH_HOLD_FROM").toInt(&hold);
    if (!hold)
        teller->HoldFrom = -1;
    TDBUpdateManager told;
    const TDBUpdateManager &registered = GetDBUpdateManager();
    for (int i = 0; i < registered.Count(); ++i)
        told.Register(std::make_shared<TDBUpdateCrashToldStep>(registered.Get(i), teller));
    CrashChildReady();
    RunDBUpdates(told, 1, database);
    SetDefaultStorage(nullptr);
    storage->Disconnect();
    SetApplicationExceptionHandler(previous);
}

// When each step of an uninterrupted run started, and when the run ended.
class TDBUpdateCrashStepClock : public TSilentProgress
{
public:
    void Start(int, const QString &) override { m_clock.start(); }
    void Step(int) override { Starts << int(m_clock.elapsed()); }
    void Finish() override { End = int(m_clock.elapsed()); }
    int LengthMs(int step) const { return (step + 1 < Starts.size() ? Starts.at(step + 1) : End) - Starts.at(step); }

    QList<int> Starts;
    int End = 0;

private:
    QElapsedTimer m_clock;
};

class DBUpdateCrash : public TOldSchemaStorageTest
{
protected:
    // Columns with their types and null flags, indexes by their columns and
    // what they refer to (generated names differ after a rolled-back step),
    // and the row count of every table.
    QStringList Fingerprint()
    {
        QStringList out = Rows(QStringLiteral(
            "SELECT TRIM(rf.RDB$RELATION_NAME), TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE, "
            "f.RDB$FIELD_SCALE, f.RDB$CHARACTER_LENGTH, COALESCE(rf.RDB$NULL_FLAG, 0), rf.RDB$FIELD_POSITION "
            "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
            "WHERE COALESCE(rf.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1, 2"));
        QMap<QString, QString> indexes;
        IQueryPtr q = Storage->CreateQuery(QStringLiteral(
            "SELECT TRIM(i.RDB$INDEX_NAME), TRIM(i.RDB$RELATION_NAME), COALESCE(i.RDB$UNIQUE_FLAG, 0), "
            "TRIM(r.RDB$RELATION_NAME), TRIM(s.RDB$FIELD_NAME) FROM RDB$INDICES i "
            "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
            "LEFT JOIN RDB$INDICES r ON r.RDB$INDEX_NAME = i.RDB$FOREIGN_KEY "
            "WHERE COALESCE(i.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1, s.RDB$FIELD_POSITION"));
        q->Execute();
        while (q->Next()) {
            QString &text = indexes[q->GetValue(0).AsString()];
            if (text.isEmpty())
                text = QStringLiteral("index %1 unique %2 refers %3 on").arg(q->GetValue(1).AsString(),
                                                                               q->GetValue(2).AsString(),
                                                                               q->GetValue(3).AsString());
            text += u' ' + q->GetValue(4).AsString();
        }
        QStringList indexTexts = indexes.values();
        indexTexts.sort();
        out += indexTexts;
        for (const TVariant &table : Column(QStringLiteral(
                 "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                 "AND RDB$VIEW_BLR IS NULL ORDER BY 1")))
            out << table.AsString() + QStringLiteral(" rows ")
                    + Value(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table.AsString())).AsString();
        return out;
    }

    QString CurrentVersion()
    {
        return Rows(QStringLiteral("SELECT MajorVersion, MinorVersion, ReleaseVersion FROM DBInfo"))
            .value(0)
            .replace(u'|', u'.');
    }

    // Kills must meet the steps at the pace of a user's database, whose
    // pages the engine writes synchronously.
    void SetUp() override
    {
        TOldSchemaStorageTest::SetUp();
        Storage->Disconnect();
        SetForcedWrites(Path, true);
        Storage->Connect(QString(), Path, QString(), QString());
    }

    void FreshCopy()
    {
        Storage->Disconnect();
        QFile::remove(Path);
        ASSERT_TRUE(QFile::copy(SourceDatabase(), Path));
        QFile::setPermissions(Path, QFile::ReadOwner | QFile::WriteOwner);
        SetForcedWrites(Path, true);
    }
};

TEST_F(DBUpdateCrash, KilledStepsLeaveAStepsVersionAndTheNextStartFinishesTheSameSchema)
{
    // What an uninterrupted run makes, and how long each of its steps takes here.
    const auto clock = std::make_shared<TDBUpdateCrashStepClock>();
    GetDBUpdateManager().GetUpdater(1)->Run(clock);
    const int steps = int(clock->Starts.size());
    ASSERT_GT(steps, 1);
    const QString finalVersion = CurrentVersion();
    const QStringList expected = Fingerprint();
    const QSet<QString> versions = DBUpdateStepVersions();
    ASSERT_TRUE(versions.contains(finalVersion));
    FreshCopy();

    // A killed run is followed by the next start on the same file; a run that
    // got to its end begins again on a fresh copy. Each kill picks a step: the
    // child holds at that step's start and at every later one until released,
    // so the kill lands inside the steps whatever the machine's pace. Every
    // other kill falls while the step is held, the others once it is let go,
    // at a moment up to its length here: in its work, or held at the next
    // step's start when the child is faster. Only the last step, let go, can
    // finish the run.
    const quint32 seed = 47;
    const int kills = 6;
    TKillSchedule schedule(seed);
    int interrupted = 0, finished = 0;
    for (int k = 0; k < kills; ++k) {
        SCOPED_TRACE(QStringLiteral("kill %1 of seed %2").arg(k).arg(TKillSchedule::Seed(seed)).toStdString());
        const int step = schedule.NextDelay(steps);
        const int delayMs = k % 2 ? 1 + schedule.NextDelay(clock->LengthMs(step) + 1) : 0;
        SCOPED_TRACE(QStringLiteral("step %1 of %2, %3 ms after its start").arg(step).arg(steps).arg(delayMs).toStdString());
        TCrashChild child(QStringLiteral("DBUpdateCrashChild.DISABLED_RunTheStepsUntilKilled"), Dir.path());
        child.SetVariable(QStringLiteral("VELMORA_CRASH_HOLD_FROM"), QString::number(step));
        ASSERT_TRUE(child.Start()) << child.Output();
        ASSERT_TRUE(child.WaitFor(QStringLiteral("step %1").arg(step).toLatin1(), 600000)) << child.Output();
        if (delayMs > 0)
            child.Release();
        const bool killed = child.KillAfter(delayMs);
        if (step < steps - 1 || delayMs == 0) {
            EXPECT_TRUE(killed) << "held, the child ended by itself: " << child.Output();
        }
        // What the next start does before it connects: a killed run left its copy.
        EXPECT_EQ(RecoverInterruptedDBUpdate(Path), killed);
        EXPECT_EQ(ValidationErrors(VELMORA_GBAK, Path).toStdString(), "") << child.Output();
        Storage->Connect(QString(), Path, QString(), QString());
        const QString version = CurrentVersion();
        EXPECT_TRUE(versions.contains(version)) << version.toStdString();
        if (!killed) {
            EXPECT_EQ(version, finalVersion) << child.Output();
            EXPECT_EQ(Fingerprint(), expected);
            ++finished;
            FreshCopy();
        } else {
            ++interrupted;
            Storage->Disconnect();
        }
        if (HasFailure())
            return;
    }
    TCrashChild last(QStringLiteral("DBUpdateCrashChild.DISABLED_RunTheStepsUntilKilled"), Dir.path());
    ASSERT_TRUE(last.Start()) << last.Output();
    ASSERT_EQ(last.WaitForEnd(600000), 0) << last.Output();
    EXPECT_FALSE(QFileInfo::exists(DBUpdateCopyName(Path)));
    EXPECT_EQ(ValidationErrors(VELMORA_GBAK, Path).toStdString(), "");
    Storage->Connect(QString(), Path, QString(), QString());
    EXPECT_EQ(CurrentVersion(), finalVersion);
    EXPECT_EQ(Fingerprint(), expected);
    std::cout << interrupted << " kills fell inside the steps; " << finished << " runs got to their end\n";
}

TEST(DBUpdateCopy, AStartPutsBackTheCopyAnInterruptedUpdateLeftAndDropsACutOne)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("vl.fdb"));
    const auto write = [](const QString &file, const QByteArray &bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    const auto read = [](const QString &file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };
    const QString copy = DBUpdateCopyName(db);
    const QString cut = copy + QStringLiteral(".unfinished");
    const struct {
        const char *Left;
        bool Copy, Cut, Recovered;
        QByteArray Database;
    } cases[] = {
        {"nothing", false, false, false, "damaged"},
        {"a copy cut short", false, true, false, "damaged"},
        {"a whole copy", true, false, true, "before"},
        {"both", true, true, true, "before"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Left);
        write(db, "damaged");
        if (c.Copy)
            write(copy, "before");
        if (c.Cut)
            write(cut, "bef");
        EXPECT_EQ(RecoverInterruptedDBUpdate(db), c.Recovered);
        EXPECT_EQ(read(db), c.Database);
        EXPECT_FALSE(QFileInfo::exists(copy));
        EXPECT_FALSE(QFileInfo::exists(cut));
    }
}

} // namespace
