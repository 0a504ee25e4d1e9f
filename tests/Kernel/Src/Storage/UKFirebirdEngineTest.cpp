// One database file, one lock folder, whatever path names it: engines of two
// processes that open the file through a link and through its own name meet in
// one lock folder, so that each sees the other's pages and nothing is lost.
#include "CrashHarness.h"
#include "FirebirdTestDb.h"
#include "UKFirebirdEngine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

namespace {

// A database folder, a link to its file and a link to the folder itself.
class TLinkedDatabase
{
public:
    TLinkedDatabase()
    {
        EXPECT_TRUE(QDir().mkpath(Real()));
        EXPECT_TRUE(QDir().mkpath(Dir.filePath(QStringLiteral("other/sub"))));
        EXPECT_TRUE(QFile::link(File(), Dir.filePath(QStringLiteral("other/vl.fdb"))));
        EXPECT_TRUE(QFile::link(Real(), Dir.filePath(QStringLiteral("linked"))));
    }
    QString Real() const { return Dir.filePath(QStringLiteral("real")); }
    QString File() const { return Real() + QStringLiteral("/vl.fdb"); }
    QString Path(const char *relative) const { return Dir.filePath(QString::fromUtf8(relative)); }

    QTemporaryDir Dir;
};

TEST(FirebirdEngine, OneFileHasOneLockFolderWhateverPathNamesIt)
{
    TLinkedDatabase db;
    {
        QFile f(db.File());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString expected = db.Real() + QStringLiteral("/.fblock");
    const struct {
        const char *Path;
        const char *Relative;
    } cases[] = {
        {"the file's own name", "real/vl.fdb"},
        {"a link to the file in another folder", "other/vl.fdb"},
        {"a folder reached through a link", "linked/vl.fdb"},
        {"\"..\" out of another folder", "other/sub/../../real/vl.fdb"},
        {"a file not there yet in a linked folder", "linked/new.fdb"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Path);
        EXPECT_EQ(FirebirdLockFolderFor(db.Path(c.Relative)), expected);
    }
    // Another file's folder is another lock folder.
    EXPECT_EQ(FirebirdLockFolderFor(db.Path("other/else.fdb")), db.Path("other/.fblock"));
}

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

TEST(FirebirdEngine, TwoProcessesWritingOneFileThroughALinkAndItsNameKeepEveryRow)
{
    TLinkedDatabase db;
    {
        TTestDatabase seed;
        seed.Exec(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)"));
        seed.Storage->Disconnect();
        ASSERT_TRUE(QFile::copy(seed.Path, db.File()));
    }
    const QString paths[] = {db.File(), db.Path("other/vl.fdb")};
    std::unique_ptr<TCrashChild> children[2];
    for (int i = 0; i < 2; ++i) {
        children[i] = std::make_unique<TCrashChild>(QStringLiteral("FirebirdEngineChild.DISABLED_InsertRowsThroughItsPath"),
                                                    db.Dir.path());
        // Each engine set up as the program sets it up for the path it was given.
        children[i]->SetVariable(QStringLiteral("VELMORA_TEST_ENGINE_DATABASE"), paths[i]);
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
    QDir(FirebirdLockFolderFor(db.File())).removeRecursively();
    QDir(FirebirdLockFolderFor(paths[1])).removeRecursively();
}

} // namespace
