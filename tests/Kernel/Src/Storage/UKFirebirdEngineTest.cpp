// One database file, one lock table: engines of two processes that open the
// file through a link, a hard link in another folder or "..", and through its
// own name, meet in one lock folder, so that each sees the other's pages and
// nothing is lost. An engine with another lock table (another FIREBIRD_LOCK,
// or the previous version of the programs, which takes no lock on the file)
// never attaches the file beside it.
#include "CrashHarness.h"
#include "FirebirdTestDb.h"
#include "FlockOverBytes.h"
#include "RaisedMessage.h"
#include "UKFetchOnDemand.h"
#include "UKFirebirdEngine.h"
#include "UKGBak.h"
#include "UnlockedAttachment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A database folder and other names of its file: a link, a hard link and
// ".." in another folder.
class TLinkedDatabase
{
public:
    TLinkedDatabase()
    {
        EXPECT_TRUE(QDir().mkpath(Real()));
        EXPECT_TRUE(QDir().mkpath(Dir.filePath(QStringLiteral("other/sub"))));
    }
    QString Real() const { return Dir.filePath(QStringLiteral("real")); }
    QString File() const { return Real() + QStringLiteral("/vl.fdb"); }
    QString Path(const char *relative) const { return Dir.filePath(QString::fromUtf8(relative)); }
    // Once the file is there.
    void Link()
    {
        EXPECT_TRUE(QFile::link(File(), Path("other/vl.fdb")));
        EXPECT_EQ(::link(QFile::encodeName(File()).constData(), QFile::encodeName(Path("other/hard.fdb")).constData()), 0);
    }

    QTemporaryDir Dir;
};

QString FileText(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Child: inserts rows First..First+39 into T through the path it is given,
// one transaction each, once the parent says go; with VELMORA_TEST_UNLOCKED
// straight through the engine, as the previous version did. An attachment
// refused is told in refused<First>.txt, and the child writes nothing.
TEST(FirebirdEngineChild, DISABLED_InsertRowsThroughItsPath)
{
    const QString folder = CrashChildFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "started by FirebirdEngine only";
    const QString path = qEnvironmentVariable("VELMORA_TEST_DB_PATH");
    const int first = qEnvironmentVariableIntValue("VELMORA_TEST_FIRST_ROW");
    std::unique_ptr<TKernelTestStorage> storage;
    std::unique_ptr<TUnlockedAttachment> unlocked;
    const QString refused = RaisedMessage([&] {
        if (qEnvironmentVariableIsSet("VELMORA_TEST_UNLOCKED")) {
            unlocked = std::make_unique<TUnlockedAttachment>(path);
            return;
        }
        storage = std::make_unique<TKernelTestStorage>();
        storage->Connect(QString(), path, QString(), QString());
        // Both engines hold the table's pages before either writes.
        SqlColumn(*storage, QStringLiteral("SELECT COUNT(*) FROM T"));
    });
    if (!refused.isEmpty()) {
        QFile f(folder + QStringLiteral("/refused%1.txt").arg(first));
        if (f.open(QIODevice::WriteOnly))
            f.write(refused.toUtf8());
    }
    CrashChildReady();
    while (!QFileInfo::exists(folder + QStringLiteral("/go")))
        QThread::msleep(5);
    for (int i = first; i < first + 40 && refused.isEmpty(); ++i) {
        const QString insert = QStringLiteral("INSERT INTO T (ID) VALUES (%1)").arg(i);
        if (unlocked) {
            unlocked->Exec(insert);
            continue;
        }
        storage->StartTransaction();
        ExecSql(*storage, insert);
        storage->Commit();
        SqlColumn(*storage, QStringLiteral("SELECT COUNT(*) FROM T"));
    }
    if (storage)
        storage->Disconnect();
    CrashChildSays("done");
}

TEST(FirebirdEngine, OnlyEnginesOfOneLockTableWriteAFileTogetherAndNoRowIsLost)
{
    TLinkedDatabase db;
    QByteArray seeded;
    {
        TTestDatabase seed;
        seed.Exec(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)"));
        seed.Storage->Disconnect();
        QFile f(seed.Path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        seeded = f.readAll();
    }
    QTemporaryDir locks;
    const QString shared = locks.filePath(QStringLiteral("shared")), other = locks.filePath(QStringLiteral("other"));
    const QString anotherFolder = QStringLiteral("ядро которой ведет блокировки в другой папке");
    const QString noLock = QStringLiteral("которая ведет блокировки ядра не так, как эта");
    struct TStart
    {
        const char *Path; // relative to the folder; empty: the file's own name
        QString LockFolder;
        bool Unlocked;
    };
    const struct {
        const char *Name;
        TStart First, Second;
        QString Refusal; // of the second; empty: both write
    } cases[] = {
        {"a link to the file", {"", shared, false}, {"other/vl.fdb", shared, false}, {}},
        {"a hard link in another folder", {"", shared, false}, {"other/hard.fdb", shared, false}, {}},
        {"\"..\" out of another folder", {"", shared, false}, {"other/sub/../../real/vl.fdb", shared, false}, {}},
        {"another FIREBIRD_LOCK", {"", shared, false}, {"", other, false}, anotherFolder},
        {"another FIREBIRD_LOCK through a hard link", {"", shared, false}, {"other/hard.fdb", other, false}, anotherFolder},
        {"beside the previous version", {"", other, true}, {"other/vl.fdb", shared, false}, noLock},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        for (const QString &name : {db.File(), db.Path("other/vl.fdb"), db.Path("other/hard.fdb")})
            QFile::remove(name);
        {
            QFile f(db.File());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(seeded);
        }
        db.Link();
        std::unique_ptr<TCrashChild> children[2];
        for (const QString &name : {QStringLiteral("go"), QStringLiteral("refused1.txt"), QStringLiteral("refused1001.txt")})
            QFile::remove(db.Dir.filePath(name));
        const TStart *starts[] = {&c.First, &c.Second};
        for (int i = 0; i < 2; ++i) {
            const QString path = *starts[i]->Path ? db.Path(starts[i]->Path) : db.File();
            children[i] = std::make_unique<TCrashChild>(
                QStringLiteral("FirebirdEngineChild.DISABLED_InsertRowsThroughItsPath"), db.Dir.path());
            // Each engine set up as the program sets it up, in the lock folder FIREBIRD_LOCK gives.
            children[i]->SetVariable(QStringLiteral("VELMORA_TEST_ENGINE_DATABASE"), path);
            children[i]->SetVariable(QStringLiteral("FIREBIRD_LOCK"), starts[i]->LockFolder);
            children[i]->SetVariable(QStringLiteral("VELMORA_TEST_DB_PATH"), path);
            children[i]->SetVariable(QStringLiteral("VELMORA_TEST_FIRST_ROW"), QString::number(1 + 1000 * i));
            if (starts[i]->Unlocked)
                children[i]->SetVariable(QStringLiteral("VELMORA_TEST_UNLOCKED"), QStringLiteral("1"));
            ASSERT_TRUE(children[i]->Start()) << children[i]->Output();
        }
        {
            QFile go(db.Dir.filePath(QStringLiteral("go")));
            ASSERT_TRUE(go.open(QIODevice::WriteOnly));
        }
        for (auto &child : children) {
            EXPECT_TRUE(child->WaitFor("done", 120000)) << child->Output();
            EXPECT_EQ(child->WaitForEnd(60000), 0) << child->Output();
        }
        EXPECT_EQ(FileText(db.Dir.filePath(QStringLiteral("refused1.txt"))).toStdString(), "")
            << "the first start";
        const QString refusal = FileText(db.Dir.filePath(QStringLiteral("refused1001.txt")));
        if (c.Refusal.isEmpty())
            EXPECT_EQ(refusal.toStdString(), "");
        else
            EXPECT_TRUE(refusal.startsWith(QStringLiteral("База данных \"%1\" уже открыта другой программой, ")
                                               .arg(*c.Second.Path ? db.Path(c.Second.Path) : db.File()))
                        && refusal.contains(c.Refusal))
                << refusal.toStdString();
        // 40 rows of each process that wrote, and a whole file.
        TKernelTestStorage storage;
        storage.Connect(QString(), db.File(), QString(), QString());
        EXPECT_EQ(SqlColumn(storage, QStringLiteral("SELECT COUNT(*) FROM T")).value(0).AsInt64(),
                  c.Refusal.isEmpty() ? 80 : 40);
        storage.Disconnect();
        EXPECT_EQ(ValidationErrors(GBakProgram(), db.File()).toStdString(), "");
    }
}

// Child: attaches the database the parent names with the lock folder it is
// given, says so, and keeps it until the parent ends it.
TEST(FirebirdEngineChild, DISABLED_HoldTheDatabase)
{
    const QString folder = CrashChildFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "started by FirebirdEngine only";
    TKernelTestStorage storage;
    storage.Connect(QString(), qEnvironmentVariable("VELMORA_TEST_DB_PATH"), QString(), QString());
    CrashChildReady();
    while (true)
        QThread::msleep(50);
}

QStringList TraceFiles(const QString &lockFolder)
{
    return QDir(lockFolder).entryList({QStringLiteral("fb_trace_*")}, QDir::Files);
}

// An engine killed (a logout, a crash) leaves the empty configuration file of
// its trace sessions in the lock folder, and the next engine makes another:
// a start removes those no engine uses any more.
TEST(FirebirdEngine, EmptyTraceFilesOfKilledEnginesGoAtTheNextStart)
{
    TTestDatabase db;
    db.Storage->Disconnect();
    QTemporaryDir dir;
    const QString lockFolder = dir.filePath(QStringLiteral("fblock"));
    const auto start = [&](TCrashChild &child) {
        child.SetVariable(QStringLiteral("VELMORA_TEST_FBLOCK"), lockFolder);
        child.SetVariable(QStringLiteral("VELMORA_TEST_DB_PATH"), db.Path);
        return child.Start();
    };
    QStringList stale;
    for (int killed = 0; killed < 2; ++killed) {
        TCrashChild child(QStringLiteral("FirebirdEngineChild.DISABLED_HoldTheDatabase"), dir.path());
        ASSERT_TRUE(start(child)) << child.Output();
        ASSERT_TRUE(child.KillAfter(0));
        stale = TraceFiles(lockFolder);
    }
    ASSERT_EQ(stale.size(), 1) << "the first one left went at the second start: " << stale.join(u' ').toStdString();
    TCrashChild child(QStringLiteral("FirebirdEngineChild.DISABLED_HoldTheDatabase"), dir.path());
    ASSERT_TRUE(start(child)) << child.Output();
    const QStringList running = TraceFiles(lockFolder);
    ASSERT_EQ(running.size(), 1) << running.join(u' ').toStdString();
    EXPECT_NE(running.first(), stale.first());
    // A start beside a running engine leaves its file alone.
    TCrashChild beside(QStringLiteral("FirebirdEngineChild.DISABLED_HoldTheDatabase"), dir.path());
    ASSERT_TRUE(start(beside)) << beside.Output();
    EXPECT_EQ(TraceFiles(lockFolder), running);
}

// Child: runs a sort larger than the engine keeps in memory and, while its
// rows are still being read, writes the files it went on in to sort-files.txt.
TEST(FirebirdEngineChild, DISABLED_SortBeyondTheEnginesMemory)
{
    const QString folder = CrashChildFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "started by FirebirdEngine only";
    CrashChildReady();
    TTestDatabase db;
    // 60,000 rows of at least 250 bytes, 15 MB or more: beyond the 8 MB the engine keeps.
    IQueryPtr q = db.Storage->CreateQuery(QStringLiteral(
        "SELECT CAST(N AS CHAR(250)) FROM (SELECT ROW_NUMBER() OVER () N FROM RDB$TYPES A CROSS JOIN RDB$TYPES B "
        "ROWS 60000) R ORDER BY 1 DESC"));
    auto *onDemand = dynamic_cast<IFetchOnDemand *>(q.get());
    ASSERT_NE(onDemand, nullptr);
    onDemand->SetFetchOnDemand(true);
    q->Execute();
    ASSERT_TRUE(q->Next());
    QStringList files;
    for (const QFileInfo &fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System))
        if (const QString target = fd.symLinkTarget(); target.contains(QLatin1String("fb_sort_")))
            files << target;
    QFile out(QDir(folder).filePath(QStringLiteral("sort-files.txt")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(files.join(u'\n').toUtf8());
}

// A sort that outgrows the engine's memory goes on in a file in the user's
// own temporary folder (TMPDIR), where the user's other temporary files go,
// not in the engine's default /tmp.
TEST(FirebirdEngine, ASortBeyondItsMemoryGoesOnInTheUsersTemporaryFolder)
{
    QTemporaryDir dir, own;
    TCrashChild child(QStringLiteral("FirebirdEngineChild.DISABLED_SortBeyondTheEnginesMemory"), dir.path());
    child.SetVariable(QStringLiteral("TMPDIR"), own.path());
    ASSERT_TRUE(child.Start()) << child.Output();
    ASSERT_EQ(child.WaitForEnd(120000), 0) << child.Output();
    const QString files = FileText(dir.filePath(QStringLiteral("sort-files.txt")));
    ASSERT_FALSE(files.isEmpty()) << "no sort file was open: " << child.Output();
    for (const QString &file : files.split(u'\n'))
        EXPECT_EQ(QFileInfo(file).path().toStdString(), own.path().toStdString()) << file.toStdString();
}

// Whether the process waits for a flock of the file it asked for, as the
// system's list of locks shows it: "N: -> FLOCK ADVISORY WRITE <pid> <dev>:<inode> ...".
bool WaitsForFlock(qint64 pid, const QString &file)
{
    struct stat st{};
    QFile locks(QStringLiteral("/proc/locks"));
    if (::stat(QFile::encodeName(file).constData(), &st) != 0 || !locks.open(QIODevice::ReadOnly))
        return false;
    const QByteArray inode = ':' + QByteArray::number(quint64(st.st_ino)) + ' ';
    const QByteArray who = ' ' + QByteArray::number(pid) + ' ';
    for (const QByteArray &line : locks.readAll().split('\n'))
        if (line.contains("-> FLOCK ") && line.contains(inode) && line.contains(who))
            return true;
    return false;
}

// Child: set up on the lock folder the parent gives, as every test process
// is, says so and waits to be killed: an engine's end would use the folder.
TEST(FirebirdEngineChild, DISABLED_SetUpAndWait)
{
    if (qEnvironmentVariable("VELMORA_TEST_SET_UP_CHILD").isEmpty())
        GTEST_SKIP() << "started by FirebirdEngine only";
    std::puts("set up");
    std::fflush(stdout);
    while (true)
        QThread::msleep(50);
}

// Every set-up cleans the lock folder, also while another engine of it starts
// (the program beside Backup -b from cron). That engine holds the engines'
// gate (fb_init) while it makes its trace table and sizes it, and makes its
// trace file right after it let the gate go. The clean-up waits at the gate
// as an engine would: it never holds the fresh table (the engine would map it
// unsized and die of SIGBUS), nor removes the fresh file.
TEST(FirebirdEngine, TheTraceCleanUpWaitsForAnEngineThatIsStartingAndLeavesItsFiles)
{
    QTemporaryDir dir;
    const QString lockFolder = dir.filePath(QStringLiteral("fblock"));
    ASSERT_EQ(::mkdir(QFile::encodeName(lockFolder).constData(), 0700), 0);
    const auto file = [&lockFolder](const char *name) { return lockFolder + u'/' + QString::fromUtf8(name); };
    const auto open = [&file](const char *name) {
        return ::open(QFile::encodeName(file(name)).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    };
    // An engine at its start: the gate held, its trace table made, empty, not locked yet.
    const int gate = open("fb_init");
    ASSERT_EQ(::flock(gate, LOCK_EX), 0);
    const int table = open("fb12_trace");
    ASSERT_GE(table, 0);
    // Another process set up on the folder: its clean-up.
    QProcess cleanUp;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_TEST_FBLOCK"), lockFolder);
    env.insert(QStringLiteral("VELMORA_TEST_SET_UP_CHILD"), QStringLiteral("1"));
    cleanUp.setProcessEnvironment(env);
    cleanUp.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=FirebirdEngineChild.DISABLED_SetUpAndWait"),
                                                            QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(cleanUp.waitForStarted(30000));
    // It waits for the gate, or says that it is set up, the clean-up done without.
    const QDeadlineTimer deadline(120000);
    QByteArray said;
    bool waits = false;
    while (!(waits = WaitsForFlock(cleanUp.processId(), file("fb_init"))) && !said.contains("set up\n")
           && cleanUp.state() == QProcess::Running && !deadline.hasExpired()) {
        cleanUp.waitForReadyRead(5);
        said += cleanUp.readAllStandardOutput();
    }
    EXPECT_TRUE(waits) << "the clean-up did not wait for the gate";
    // The engine goes on: the table its own alone (sized), then shared, the
    // gate let go, its trace file made.
    EXPECT_EQ(::flock(table, LOCK_EX | LOCK_NB), 0) << "the clean-up held the fresh table";
    ASSERT_EQ(::flock(table, LOCK_SH), 0);
    ASSERT_EQ(::flock(gate, LOCK_UN), 0);
    const int trace = open("fb_trace_Ab12Cd");
    ASSERT_GE(trace, 0);
    ::close(trace);
    while (!said.contains("set up\n") && cleanUp.state() == QProcess::Running && !deadline.hasExpired()) {
        cleanUp.waitForReadyRead(100);
        said += cleanUp.readAllStandardOutput();
    }
    EXPECT_TRUE(said.contains("set up\n")) << cleanUp.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(file("fb_trace_Ab12Cd"))) << "the trace file of an engine that runs went";
    cleanUp.kill();
    cleanUp.waitForFinished(30000);
    ::close(table);
    ::close(gate);
}

// NFS and, since Linux 5.5, SMB keep a flock as a lock of all the file's
// bytes (man 2 flock): it meets the locks of bytes every start takes on the
// file, which then found its own locks and refused every first start. There
// the database opens, and the session's log says that the file system cannot
// be guarded against an engine with another lock folder, and names it.
TEST(FirebirdEngine, WhereAFlockLocksAllTheFilesBytesTheDatabaseOpensAndTheLogSaysItIsUnguarded)
{
    const QString type = FileSystemTypeOf(QDir::tempPath());
    if (type.isEmpty())
        GTEST_SKIP() << "findmnt names the file system";
    TTestDatabase db;
    db.Storage->Disconnect();
    QTemporaryDir dir;
    TCrashChild child(QStringLiteral("FirebirdEngineChild.DISABLED_HoldTheDatabase"), dir.path());
    child.SetVariable(QStringLiteral("VELMORA_TEST_DB_PATH"), db.Path);
    PreloadFlockOverBytes(child);
    EXPECT_TRUE(child.Start()) << "refused: " << child.Output();
    child.KillAfter(0);
    const QString said = QString::fromStdString(child.Output());
    EXPECT_TRUE(said.contains(QStringLiteral("База данных \"%1\" находится в файловой системе %2, где блокировка файла "
                                             "ядром базы данных совпадает с блокировками его байтов (так ее ведут NFS и "
                                             "SMB). Программа не может проверить, не открыта ли база данных ядром с "
                                             "другой папкой блокировок, и открывает ее без этой проверки.")
                                  .arg(db.Path, type)))
        << said.toStdString();
}

} // namespace
