// One database file, one lock folder, whatever path names it: engines of two
// processes that open the file through a link, a hard link in another folder
// or "..", and through its own name, meet in one lock folder, so that each
// sees the other's pages and nothing is lost.
#include "CrashHarness.h"
#include "FirebirdTestDb.h"
#include "UKFirebirdEngine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <pwd.h>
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

// Child: inserts rows First..First+Count-1 into T through the path it is
// given, one transaction each, once the parent says go.
TEST(FirebirdEngineChild, DISABLED_InsertRowsThroughItsPath)
{
    const QString folder = CrashChildFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "started by FirebirdEngine only";
    const QString path = qEnvironmentVariable("VELMORA_TEST_DB_PATH");
    const int first = qEnvironmentVariableIntValue("VELMORA_TEST_FIRST_ROW");
    TKernelTestStorage storage;
    storage.Connect(QString(), path, QString(), QString());
    // Both engines hold the table's pages before either writes.
    SqlColumn(storage, QStringLiteral("SELECT COUNT(*) FROM T"));
    CrashChildReady();
    while (!QFileInfo::exists(folder + QStringLiteral("/go")))
        QThread::msleep(5);
    for (int i = first; i < first + 40; ++i) {
        storage.StartTransaction();
        ExecSql(storage, QStringLiteral("INSERT INTO T (ID) VALUES (:ID)"), {TVariant(i)});
        storage.Commit();
        SqlColumn(storage, QStringLiteral("SELECT COUNT(*) FROM T"));
    }
    storage.Disconnect();
    CrashChildSays("done");
}

TEST(FirebirdEngine, TwoProcessesWritingOneFileThroughAnotherNameAndItsOwnKeepEveryRow)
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
    const struct {
        const char *Name;
        const char *Relative;
    } cases[] = {
        {"a link to the file", "other/vl.fdb"},
        {"a hard link in another folder", "other/hard.fdb"},
        {"\"..\" out of another folder", "other/sub/../../real/vl.fdb"},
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
        const QString paths[] = {db.File(), db.Path(c.Relative)};
        std::unique_ptr<TCrashChild> children[2];
        QFile::remove(db.Dir.filePath(QStringLiteral("go")));
        for (int i = 0; i < 2; ++i) {
            children[i] = std::make_unique<TCrashChild>(
                QStringLiteral("FirebirdEngineChild.DISABLED_InsertRowsThroughItsPath"), db.Dir.path());
            // Each engine set up as the program sets it up, in no lock folder of the test's.
            children[i]->SetVariable(QStringLiteral("VELMORA_TEST_ENGINE_DATABASE"), paths[i]);
            children[i]->SetVariable(QStringLiteral("FIREBIRD_LOCK"), QString());
            children[i]->SetVariable(QStringLiteral("VELMORA_TEST_DB_PATH"), paths[i]);
            children[i]->SetVariable(QStringLiteral("VELMORA_TEST_FIRST_ROW"), QString::number(1 + 1000 * i));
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
        // 40 rows of each process.
        TKernelTestStorage storage;
        storage.Connect(QString(), db.File(), QString(), QString());
        EXPECT_EQ(SqlColumn(storage, QStringLiteral("SELECT COUNT(*) FROM T")).value(0).AsInt64(), 80);
        storage.Disconnect();
    }
    // The user's lock folder, which they shared, is the user's alone.
    // In the cache of the account's home, where nobody else can make it first.
    const QString lock = QFile::decodeName(::getpwuid(::geteuid())->pw_dir) + QStringLiteral("/.cache/velmora/fblock");
    struct stat st{};
    ASSERT_EQ(::lstat(QFile::encodeName(lock).constData(), &st), 0) << lock.toStdString();
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 07777, mode_t(0700));
}

} // namespace
