#include "FirebirdTestDb.h"
#include "UKObjectAsIni.h"
#include "UKStorageConnect.h"

#include <QCoreApplication>
#include <QFile>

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
    const QString subfolder = QStringLiteral("connect-test-%1").arg(QCoreApplication::applicationPid());
    QDir programDir(QCoreApplication::applicationDirPath());
    ASSERT_TRUE(programDir.mkpath(subfolder));
    const QString iniPath =
        programDir.filePath(subfolder + QLatin1Char('/') + QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
                            + QStringLiteral(".ini"));
    {
        QFile f(iniPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[DB]\nDatabaseName=%1\n").arg(db.Path).toUtf8());
    }

    auto storage = std::make_shared<TKernelTestStorage>();
    ConnectStorage(*storage, subfolder);
    EXPECT_EQ(DatabaseFileOf(*storage), db.Path);
    storage.reset();
    QDir(programDir.filePath(subfolder)).removeRecursively();
}
