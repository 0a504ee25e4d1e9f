/*
 * Checks against a real Firebird file how connection settings are turned into a database path.
 * Each test connects through the settings and then asks the open connection which file it has, so
 * a wrongly resolved path cannot pass unnoticed.
 */
#include "FirebirdTestDb.h"
#include "UKObjectAsIni.h"
#include "UKStorageConnect.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {
// The file the connection read comes from its one row.
QString DatabaseFileOf(IStorage &storage)
{
    IQueryPtr q = storage.CreateQuery(QStringLiteral("SELECT MON$DATABASE_NAME FROM MON$DATABASE"));
    q->Execute();
    EXPECT_TRUE(q->Next());
    return q->GetValue(0).AsString().trimmed();
}
} // namespace

TEST(StorageConnect, DbSectionResolvesARelativeNameAgainstTheIniFolder)
{
    TTestDatabase db;
    TApplicationIni ini;
    ini.SetFileName(db.Dir.filePath(QStringLiteral("Velmora.ini")));
    // The base for a relative name: test.fdb becomes the path beside Velmora.ini in the test's
    // folder.
    ini.DB->IniFileName = ini.FileName();
    ini.DB->DatabaseName = QStringLiteral("test.fdb");
    EXPECT_EQ(ini.DB->GetDatabasePath(), db.Path);

    auto storage = std::make_shared<TKernelTestStorage>();
    ini.DB->Connect(*storage);
    EXPECT_EQ(DatabaseFileOf(*storage), db.Path);
}

TEST(StorageConnect, ProgramIniUnderTheSubfolderBesideTheProgram)
{
    TTestDatabase db;
    // A program folder of the test's own: the build folder may not be writable.
    QTemporaryDir programDir;
    const QString programFile = programDir.filePath(QStringLiteral("Velmora"));
    const QString subfolder = QStringLiteral("conf");
    ASSERT_TRUE(QDir(programDir.path()).mkpath(subfolder));
    {
        // The end of the block closes the file before ConnectStorage reads it; the ini shares the
        // program file's name, Velmora, inside conf.
        QFile f(programDir.filePath(subfolder + QStringLiteral("/Velmora.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[DB]\nDatabaseName=%1\n").arg(db.Path).toUtf8());
    }

    auto storage = std::make_shared<TKernelTestStorage>();
    ConnectStorage(*storage, programFile, subfolder);
    EXPECT_EQ(DatabaseFileOf(*storage), db.Path);
}
