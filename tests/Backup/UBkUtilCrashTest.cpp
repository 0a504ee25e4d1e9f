// Backups and restores killed at random moments, with gbak: the backup folder
// never holds a backup that cannot be restored (only files named unfinished,
// which the next backup removes), and the database a restore was replacing is
// the old one byte for byte or the whole restored one.

#include "UBkUtil.h"

#include "BackupTestFolder.h"
#include "CrashHarness.h"
#include "FileStepCutter.h"
#include "RaisedMessage.h"
#include "UKEngineFileLock.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

namespace {

const QFileDevice::Permissions OthersPermissions = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                                   | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

QString Sha(const QString &file)
{
    QFile f(file);
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (f.open(QIODevice::ReadOnly))
        h.addData(&f);
    return QString::fromLatin1(h.result().toHex());
}

// The children load the settings from the folder the parent laid out.
void LoadChildSettings(const QString &folder)
{
    LoadBackupSettings(folder + QStringLiteral("/Backup"), {});
}

TEST(BackupCrashChild, DISABLED_MakeBackupsUntilKilled)
{
    const QString folder = CrashChildFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "started by BackupCrash tests only";
    LoadChildSettings(folder);
    CrashChildReady();
    for (;;)
        MakeBackup(true);
}

// Restores the journal's backups in turn, telling the journal the database's
// digest before each restore and when each is done.
TEST(BackupCrashChild, DISABLED_RestoreUntilKilled)
{
    const QString folder = CrashChildFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "started by BackupCrash tests only";
    LoadChildSettings(folder);
    const QString journal = folder + QStringLiteral("/journal");
    const QStringList backups = ReadJournal(folder + QStringLiteral("/backups"));
    const QString database = folder + QStringLiteral("/vl.fdb");
    CrashChildReady();
    for (int n = int(ReadJournal(journal).size());; ++n) {
        const int which = n % int(backups.size());
        AppendJournal(journal, QStringLiteral("begin %1 %2").arg(which).arg(Sha(database)));
        RestoreDatabase(backups[which]);
        AppendJournal(journal, QStringLiteral("done %1").arg(which));
    }
}

// One backup through the gbak the parent laid out in the folder.
TEST(BackupCrashChild, DISABLED_MakeOneBackupThroughTheFoldersGBak)
{
    const QString folder = CrashChildFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "started by BackupCrash tests only";
    LoadChildSettings(folder);
    SetGBakProgram(folder + QStringLiteral("/gbak-held.sh"));
    CrashChildReady();
    MakeBackup(false);
    CrashChildSays("done");
}

// One backup whose every step on the file system waits for the parent
// (FileStepCutter.h); the listener's number goes to the parent in a file made
// before anything waits.
TEST(BackupCrashChild, DISABLED_MakeOneBackupStepByStep)
{
    const QString folder = CrashChildFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "started by BackupCrash tests only";
    LoadChildSettings(folder);
    QFile told(folder + QStringLiteral("/listener"));
    ASSERT_TRUE(told.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
    const int listener = HoldFileStepsForParent();
    ASSERT_GE(listener, 0) << std::strerror(errno);
    told.write(QByteArray::number(listener));
    told.close();
    CrashChildReady();
    MakeBackup(false);
    CrashChildSays("done");
}

using BackupCrash = TBackupTestFolder;

// Whether the process runs (a zombie nobody has reaped yet does not).
bool Runs(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const QByteArray state = line.mid(line.lastIndexOf(')') + 2, 1);
    return !line.isEmpty() && state != "Z" && state != "X";
}

// A utility killed while its gbak works (a cron time limit, a logout) leaves
// gbak running on, and gbak holds the file's lock it was given: an engine with
// another lock folder is kept out until gbak is done, for what it is.
TEST_F(BackupCrash, AGBakWhoseUtilityWasKilledKeepsAnEngineWithAnotherLockFolderOut)
{
    // gbak held at its start until the test lets it go, as a large backup takes minutes.
    WriteText(QStringLiteral("gbak-held.sh"),
              "#!/bin/sh\n"
              "here=$(dirname \"$0\")\n"
              "echo $$ > \"$here/gbak.pid.tmp\" && mv \"$here/gbak.pid.tmp\" \"$here/gbak.pid\"\n"
              "while [ ! -e \"$here/go\" ]; do sleep 0.02; done\n"
              "exec '" + GBakProgram().toUtf8() + "' \"$@\"\n");
    QFile::setPermissions(Path(QStringLiteral("gbak-held.sh")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TCrashChild utility(QStringLiteral("BackupCrashChild.DISABLED_MakeOneBackupThroughTheFoldersGBak"), Path(QString()));
    ASSERT_TRUE(utility.Start()) << utility.Output();
    const QString pidFile = Path(QStringLiteral("gbak.pid"));
    ASSERT_TRUE(utility.WaitUntil([&] { return QFileInfo::exists(pidFile); }, 120000)) << utility.Output();
    QFile f(pidFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const pid_t gbak = pid_t(f.readAll().trimmed().toInt());
    ASSERT_GT(gbak, 0);
    // The utility alone, not gbak.
    utility.Signal(SIGKILL);
    utility.WaitForEnd(60000);
    ASSERT_TRUE(Runs(gbak)) << "gbak runs on";
    QTemporaryDir other;
    const QString anotherFolder = other.filePath(QStringLiteral("fblock"));
    const QString refusal = RaisedMessage([&] { TEngineFileLock lock(DatabasePath(), anotherFolder); });
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("База данных \"%1\" уже открыта другой программой, ядро которой ведет "
                                                  "блокировки в другой папке")
                                       .arg(DatabasePath())))
        << refusal.toStdString();
    // Let go, gbak makes its backup and ends; then nothing holds the file.
    WriteText(QStringLiteral("go"), QByteArray());
    QDeadlineTimer deadline(120000);
    while (Runs(gbak) && !deadline.hasExpired())
        QThread::msleep(20);
    ASSERT_FALSE(Runs(gbak)) << "gbak did not end";
    EXPECT_EQ(RaisedMessage([&] { TEngineFileLock lock(DatabasePath(), anotherFolder); }), QString());
}

TEST_F(BackupCrash, AKilledBackupLeavesOnlyRestorableBackupsAndAnUnfinishedFileTheNextOneRemoves)
{
    Load([](TBackupIni &ini) {
        ini.Backup->SetAttrValue(QStringLiteral("Verify"), true);
        ini.Backup->SetAttrValue(QStringLiteral("Periodicity"), int(TBackupPeriodicity::bpDaily));
    });
    // Kills inside gbak's backup, the rename, the proof and the thinning.
    // The window: one verified backup with its thinning on this machine.
    QElapsedTimer timer;
    timer.start();
    MakeBackup(true);
    const int windowMs = int(timer.elapsed()) * 3 / 2;
    const quint32 seed = 4711;
    const int kills = 6;
    TKillSchedule schedule(seed);
    QSet<QString> proved;
    bool sawUnfinished = false;
    for (int k = 0; k < kills; ++k) {
        SCOPED_TRACE(QStringLiteral("kill %1 of seed %2").arg(k).arg(TKillSchedule::Seed(seed)).toStdString());
        TCrashChild child(QStringLiteral("BackupCrashChild.DISABLED_MakeBackupsUntilKilled"), Path(QString()));
        ASSERT_TRUE(child.Start()) << child.Output();
        // Every other kill falls as soon as gbak has begun its file, whatever the machine's pace.
        const bool inGBak = k % 2;
        if (inGBak) {
            ASSERT_TRUE(child.WaitUntil([this] { return !Unfinished(BackupDir()).isEmpty(); }, 300000)) << child.Output();
        }
        ASSERT_TRUE(child.KillAfter(inGBak ? 1 : schedule.NextDelay(windowMs))) << "ended by itself: " << child.Output();
        for (const QString &name : FilesIn(BackupDir())) {
            if (name.endsWith(UnfinishedSuffix())) {
                sawUnfinished = true;
                continue;
            }
            EXPECT_TRUE(name.endsWith(QStringLiteral(".fbk"))) << name.toStdString();
            const QFileInfo info(BackupDir() + u'/' + name);
            const QString key = name + u'|' + QString::number(info.size()) + u'|'
                + QString::number(info.lastModified().toMSecsSinceEpoch());
            if (proved.contains(key))
                continue;
            EXPECT_EQ(RestoredRows(info.filePath()), 20000) << name.toStdString() << " cannot be restored";
            proved << key;
        }
        if (HasFailure())
            return;
    }
    EXPECT_TRUE(sawUnfinished) << "no kill fell inside gbak's work";
    const QString made = MakeBackup(true);
    EXPECT_TRUE(QFileInfo::exists(made));
    EXPECT_EQ(Unfinished(BackupDir()), QStringList());
}

// A backup killed before each of its steps on the file system in turn, however
// close they follow each other (between taking its name and putting the
// finished file there, say): no file under a backup's name is ever anything
// but a whole backup.
TEST_F(BackupCrash, ABackupKilledBeforeAnyOfItsStepsLeavesNoFileUnderABackupsNameThatIsNone)
{
    Load();
    QStringList steps;
    bool whole = false;
    for (int cut = 1; !whole; ++cut) {
        SCOPED_TRACE(QStringLiteral("cut before step %1").arg(cut).toStdString());
        ASSERT_LE(cut, 30) << "steps without end: " << steps.join(u'\n').toStdString();
        QFile::remove(Path(QStringLiteral("listener")));
        TCrashChild child(QStringLiteral("BackupCrashChild.DISABLED_MakeOneBackupStepByStep"), Path(QString()));
        ASSERT_TRUE(child.Start()) << child.Output();
        TFileStepCutter cutter(child.ProcessId(), Bytes(Path(QStringLiteral("listener"))).toInt());
        ASSERT_TRUE(cutter.IsValid()) << std::strerror(errno);
        whole = !cutter.HoldBeforeStep(cut, BackupDir(), 300000);
        steps = cutter.Steps();
        if (whole)
            EXPECT_EQ(child.WaitForEnd(300000), 0) << child.Output();
        else
            ASSERT_TRUE(child.KillAfter(1)) << "ended by itself: " << child.Output();
        for (const QString &name : FilesIn(BackupDir(), QStringLiteral("*.fbk")))
            EXPECT_EQ(RestoredRows(BackupDir() + u'/' + name), 20000)
                << name.toStdString() << " after a kill before " << steps.value(steps.size() - 1).toStdString();
        if (HasFailure())
            return;
        // Every cut starts from the same folder: what the killed one left goes
        // as the next backup would remove it.
        for (const QString &left : Unfinished(BackupDir()))
            QFile::remove(BackupDir() + u'/' + left);
    }
    // The whole backup's steps: its work file, gbak's writing it, its name.
    EXPECT_GE(steps.size(), 3) << steps.join(u'\n').toStdString();
    EXPECT_EQ(FilesIn(BackupDir(), QStringLiteral("*.fbk")).size(), 1);
}

// Where the file system cannot rename without replacing (NFS), the finished
// backup takes its name through a second name; where it has no second names
// either (some FUSE shares), through the name made first: a whole backup all
// the same, and nothing unfinished left.
TEST_F(BackupCrash, WhereTheFileSystemCannotRenameWithoutReplacingTheBackupTakesItsNameAnotherWay)
{
    Load();
    const struct {
        const char *Name;
        QList<std::pair<int, int>> Refused;
        QString Taken; // the step that gave the name
    } cases[] = {
        {"no rename without replacing", {{__NR_renameat2, EINVAL}}, QStringLiteral("link")},
        {"no second names either", {{__NR_renameat2, EINVAL}, {__NR_link, EPERM}, {__NR_linkat, EPERM}},
         QStringLiteral("rename")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        QDir(BackupDir()).removeRecursively();
        QFile::remove(Path(QStringLiteral("listener")));
        TCrashChild child(QStringLiteral("BackupCrashChild.DISABLED_MakeOneBackupStepByStep"), Path(QString()));
        ASSERT_TRUE(child.Start()) << child.Output();
        TFileStepCutter cutter(child.ProcessId(), Bytes(Path(QStringLiteral("listener"))).toInt());
        ASSERT_TRUE(cutter.IsValid()) << std::strerror(errno);
        for (const auto &[nr, error] : c.Refused)
            cutter.Refuse(nr, error);
        EXPECT_FALSE(cutter.HoldBeforeStep(INT_MAX, BackupDir(), 300000));
        EXPECT_EQ(child.WaitForEnd(300000), 0) << child.Output();
        const QStringList made = FilesIn(BackupDir(), QStringLiteral("*.fbk"));
        ASSERT_EQ(made.size(), 1) << cutter.Steps().join(u'\n').toStdString();
        EXPECT_EQ(RestoredRows(BackupDir() + u'/' + made.first()), 20000);
        EXPECT_EQ(Unfinished(BackupDir()), QStringList());
        EXPECT_TRUE(cutter.Steps().filter(QRegularExpression(u'^' + c.Taken + QStringLiteral(" .* -> .*/") + QRegularExpression::escape(made.first()) + u'$')).size() == 1)
            << cutter.Steps().join(u'\n').toStdString();
    }
}

TEST_F(BackupCrash, AKilledRestoreLeavesTheOldDatabaseByteForByteOrTheWholeRestoredOne)
{
    Load();
    // Two backups that differ in their rows.
    const QString all = MakeBackup(false);
    {
        auto storage = std::make_shared<TKernelTestStorage>();
        storage->Connect(QString(), DatabasePath(), QString(), QString());
        ExecSql(*storage, QStringLiteral("DELETE FROM T WHERE ID > 100"));
        storage->Disconnect();
    }
    const QString few = BackupDir() + QStringLiteral("/few.fbk");
    BackupDatabaseToFile(few);
    AppendJournal(Path(QStringLiteral("backups")), all);
    AppendJournal(Path(QStringLiteral("backups")), few);
    const qint64 rowsOf[] = {20000, 100};

    // The window: about two restores on this machine, so that kills fall in
    // every phase of one, and between two.
    QElapsedTimer timer;
    timer.start();
    RestoreDatabase(few);
    const int windowMs = int(timer.elapsed()) * 2;
    const quint32 seed = 815;
    const int kills = 8;
    TKillSchedule schedule(seed);
    const QString before = Sha(DatabasePath());
    for (int k = 0; k < kills; ++k) {
        SCOPED_TRACE(QStringLiteral("kill %1 of seed %2").arg(k).arg(TKillSchedule::Seed(seed)).toStdString());
        TCrashChild child(QStringLiteral("BackupCrashChild.DISABLED_RestoreUntilKilled"), Path(QString()));
        ASSERT_TRUE(child.Start()) << child.Output();
        // The first child gets one restore to its end, however slow the machine.
        if (k == 0) {
            ASSERT_TRUE(child.WaitUntil(
                [this] { return !ReadJournal(Path(QStringLiteral("journal"))).filter(QRegularExpression(QStringLiteral("^done"))).isEmpty(); },
                300000))
                << child.Output();
        }
        ASSERT_TRUE(child.KillAfter(schedule.NextDelay(windowMs))) << "ended by itself: " << child.Output();
        // What the killed restore left is its owner's alone.
        for (const QString &left : Unfinished(Path(QString())))
            EXPECT_EQ(QFile::permissions(Path(left)) & OthersPermissions, QFileDevice::Permissions()) << left.toStdString();
        // Read before anything attaches: attaching rewrites the header page.
        const QString now = Sha(DatabasePath());
        const QStringList journal = ReadJournal(Path(QStringLiteral("journal")));
        const QStringList last = journal.value(journal.size() - 1).split(u' ');
        if (last.value(0) == QLatin1String("begin")) {
            // Killed inside a restore: the old file untouched, or the new one whole.
            if (now != last.value(2)) {
                EXPECT_EQ(ValidationErrors(GBakProgram(), DatabasePath()).toStdString(), "");
                EXPECT_EQ(RowCount(DatabasePath()), rowsOf[last.value(1).toInt()])
                    << "a changed database that is not the restored one";
            }
        } else if (last.value(0) == QLatin1String("done")) {
            EXPECT_EQ(RowCount(DatabasePath()), rowsOf[last.value(1).toInt()]);
        } else {
            EXPECT_EQ(now, before) << "nothing was begun, yet the database changed";
        }
        if (HasFailure())
            return;
    }
    EXPECT_GT(ReadJournal(Path(QStringLiteral("journal"))).filter(QRegularExpression(QStringLiteral("^done"))).size(), 0)
        << "no restore got to its end";
    // The next restore removes what a killed one left.
    RestoreDatabase(all);
    EXPECT_EQ(RowCount(DatabasePath()), 20000);
    EXPECT_EQ(Unfinished(Path(QString())), QStringList());
}

} // namespace
