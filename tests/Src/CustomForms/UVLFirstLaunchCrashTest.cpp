// The first launch's database creation killed at random moments: the data
// folder holds no database and no INI file, or a whole database, never a half
// one; the next first launch works either way.

#include "../Utils/Schema/SchemaMetadata.h"
#include "CrashHarness.h"
#include "FirstLaunchTestFolder.h"

#include <QElapsedTimer>
#include <QThread>
#include <iostream>

namespace {

const QString Done = QStringLiteral("Завершено");
const QString Skipped = QStringLiteral("Пропущено");

// The child: the first launch on an empty data folder, again and again.
TEST(FirstLaunchCrashChild, DISABLED_CreateTheDatabaseUntilKilled)
{
    const QString folder = CrashChildFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "started by FirstLaunchCrash tests only";
    const TApplicationExceptionHandler previous = SetApplicationExceptionHandler(
        [](TObject *, std::exception_ptr e) { std::cerr << GetExceptionMessage(e).toStdString() << std::endl; });
    // The parent laid the template beside the program and gave its home.
    const QString programFile = folder + QStringLiteral("/Velmora");
    SetDatabase(std::make_shared<TDatabase>(QString(), programFile, false));
    const QString ini = TObjectAsIni::LocateIniFileFor(programFile, programFile, QString());
    const QString database = QFileInfo(ini).absoluteDir().filePath(QStringLiteral("vl.fdb"));
    const int pauseMs = CrashChildPauseMs();
    SetFirstLaunchDatabasePlacedHook([pauseMs] {
        CrashChildSays("placed");
        if (pauseMs > 0)
            QThread::msleep(pauseMs);
    });
    CrashChildReady();
    for (;;) {
        // The INI file first: none ever names a database that is gone.
        QFile::remove(ini);
        QFile::remove(database);
        TFirstLaunchSeen seen;
        RunFirstLaunch(programFile, QString(), seen);
    }
}

// The structure, the row counts and the version of a database; a text of the
// error when it does not open.
std::string Fingerprint(const QString &file)
{
    try {
        TFbReader db(file);
        const TSchemaMetadata m = ReadSchemaMetadata(db);
        QStringList out = m.Tables + m.Keys + m.Indexes + m.ForeignKeys + m.Sequences;
        for (auto it = m.Columns.cbegin(); it != m.Columns.cend(); ++it)
            out << it.key() + QStringLiteral(": ") + it.value().join(u',');
        for (const QString &table : m.Tables)
            out << table + QStringLiteral(" rows ")
                    + db.Value(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).value_or(QString());
        out << QStringLiteral("version ")
                + db.Value(QStringLiteral("SELECT MajorVersion || '.' || MinorVersion || '.' || ReleaseVersion FROM DBInfo"))
                      .value_or(QString());
        return Lines(out);
    } catch (const std::exception &e) {
        return std::string("does not open: ") + e.what();
    } catch (...) {
        return "does not open";
    }
}

TEST(FirstLaunchCrash, AKilledCreationLeavesNoDatabaseOrAWholeOneAndTheNextFirstLaunchWorks)
{
    TFirstLaunchFolder folder;
    folder.CopyTemplate();
    folder.SetUpDatabase();
    const QString ini = folder.DataFile(QStringLiteral("Velmora.ini"));
    const QString database = folder.DataFile(QStringLiteral("vl.fdb"));

    // What a whole creation makes, and how long one takes here.
    TFirstLaunchSeen seen;
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(RunFirstLaunch(folder, seen));
    const int windowMs = int(timer.elapsed()) * 2;
    const std::string whole = Fingerprint(database);
    ASSERT_NE(whole.find("version 1.5.9"), std::string::npos) << whole;

    // Kills anywhere in the creation, then kills timed from the moment the
    // database is in its place: while the child holds still there, so that this
    // short moment before the INI file is hit however fast the machine is, and
    // right after it, around the INI file's save.
    struct TPlan
    {
        int Kills;
        bool FromPlaced;
        int PauseMs;
        int WithinMs;
    };
    const TPlan plans[] = {{6, false, 0, windowMs}, {2, true, 600000, 200}, {2, true, 0, 30}};
    const quint32 seed = 3541;
    TKillSchedule schedule(seed);
    int insideRestore = 0, databaseOnly = 0, prepared = 0;
    QList<const TPlan *> kills;
    for (const TPlan &plan : plans)
        kills.append(QList<const TPlan *>(plan.Kills, &plan));
    for (int k = 0; k < kills.size(); ++k) {
        const TPlan &plan = *kills[k];
        SCOPED_TRACE(QStringLiteral("kill %1 of seed %2").arg(k).arg(TKillSchedule::Seed(seed)).toStdString());
        TCrashChild child(QStringLiteral("FirstLaunchCrashChild.DISABLED_CreateTheDatabaseUntilKilled"), folder.Dir.path());
        child.SetPauseMs(plan.PauseMs);
        ASSERT_TRUE(child.Start()) << child.Output();
        if (plan.FromPlaced) {
            ASSERT_TRUE(child.WaitFor("placed", 600000)) << child.Output();
        }
        ASSERT_TRUE(child.KillAfter(schedule.NextDelay(plan.WithinMs))) << "ended by itself: " << child.Output();

        const bool hasIni = QFileInfo::exists(ini);
        const bool hasDatabase = QFileInfo::exists(database);
        EXPECT_FALSE(hasIni && !hasDatabase) << "an INI file without its database";
        if (hasDatabase) {
            EXPECT_EQ(ValidationErrors(VELMORA_GBAK, database).toStdString(), "");
            EXPECT_EQ(Fingerprint(database), whole) << "a database that is not whole";
        }
        if (hasIni) {
            EXPECT_TRUE(FileLines(ini).contains(QStringLiteral("DatabaseName=vl.fdb")));
        }
        const QStringList work =
            QDir(folder.DataFile(QString())).entryList({FirstLaunchWorkFolderPattern()}, QDir::Dirs | QDir::Hidden);
        for (const QString &w : work)
            if (QFileInfo::exists(folder.DataFile(w + QStringLiteral("/vl.fdb"))))
                ++insideRestore;
        hasIni ? ++prepared : hasDatabase ? ++databaseOnly : 0;
        if (plan.PauseMs > 0) {
            EXPECT_TRUE(hasDatabase && !hasIni) << "a kill while the database is in place and the INI file not yet";
        }

        // The next start.
        ASSERT_TRUE(RunFirstLaunch(folder, seen)) << child.Output();
        if (!hasIni) {
            EXPECT_EQ(seen.Statuses, (QStringList{Done, hasDatabase ? Skipped : Done, Done}));
        }
        EXPECT_EQ(Fingerprint(database), whole);
        QStringList left = folder.DataEntries();
        left.removeAll(QStringLiteral("db_create.log"));
        EXPECT_EQ(left, (QStringList{"Velmora.ini", "vl.fdb"})) << "what a killed creation left stays";
        if (HasFailure())
            return;
    }
    EXPECT_GT(insideRestore, 0) << "no kill fell inside the restore";
    EXPECT_GE(databaseOnly, plans[1].Kills);
    std::cout << insideRestore << " kills inside the restore, " << databaseOnly << " with the database in place, "
              << prepared << " with the folder prepared\n";
}

} // namespace
