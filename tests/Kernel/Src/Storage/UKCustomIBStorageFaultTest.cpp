// The storage and the program's INI file when the permissions of the data are
// taken away: a clear message, nothing lost, and the same work succeeds once
// the permissions are back.

#include "CrashHarness.h"
#include "FilePermissionsApply.h"
#include "FirebirdTestDb.h"
#include "RaisedMessage.h"
#include "UKObjectAsIni.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

namespace {

QByteArray Bytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class StorageFaults : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Db.Exec(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY)"));
        Db.Exec(QStringLiteral("INSERT INTO T VALUES (1)"));
        Db.Storage->Disconnect();
    }

    qint64 Rows()
    {
        return SqlColumn(*Db.Storage, QStringLiteral("SELECT COUNT(*) FROM T")).value(0).AsInt64();
    }

    TTestDatabase Db;
};

TEST_F(StorageFaults, ADatabaseFileWithoutPermissionsIsNamedInTheMessageAndOpensOnceThemBack)
{
    const QByteArray before = Bytes(Db.Path);
    QFile::setPermissions(Db.Path, {});
    {
        const TFilePermissionsApply apply;
        ASSERT_TRUE(apply.Active());
        const QString message = RaisedMessage([&] { Db.Storage->Connect(QString(), Db.Path, QString(), QString()); });
        EXPECT_TRUE(message.contains(Db.Path)) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String("Permission denied"))) << message.toStdString();
    }
    QFile::setPermissions(Db.Path, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(Bytes(Db.Path), before);
    Db.Storage->Connect(QString(), Db.Path, QString(), QString());
    EXPECT_EQ(Rows(), 1);
}

TEST_F(StorageFaults, AReadOnlyDatabaseFileIsRefusedWithItsNameAndTakesWritesOnceWritable)
{
    const QByteArray before = Bytes(Db.Path);
    QFile::setPermissions(Db.Path, QFile::ReadOwner);
    {
        const TFilePermissionsApply apply;
        ASSERT_TRUE(apply.Active());
        const QString message = RaisedMessage([&] {
            Db.Storage->Connect(QString(), Db.Path, QString(), QString());
            Db.Exec(QStringLiteral("INSERT INTO T VALUES (2)"));
        });
        EXPECT_TRUE(message.contains(Db.Path)) << message.toStdString();
        Db.Storage->Disconnect();
    }
    QFile::setPermissions(Db.Path, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(Bytes(Db.Path), before);
    Db.Storage->Connect(QString(), Db.Path, QString(), QString());
    EXPECT_EQ(Rows(), 1);
    Db.Exec(QStringLiteral("INSERT INTO T VALUES (2)"));
    EXPECT_EQ(Rows(), 2);
}

TEST_F(StorageFaults, ADamagedDatabaseFileIsNamedAsDamaged)
{
    const QByteArray good = Bytes(Db.Path);
    const struct {
        const char *Damage;
        QByteArray Bytes;
    } cases[] = {
        {"text instead of a database", QByteArray("not a database\n").repeated(4096)},
        {"the header page overwritten", QByteArray(1024, '\x5a') + good.mid(1024)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Damage);
        QFile f(Db.Path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.Bytes);
        f.close();
        const QString message = RaisedMessage([&] { Db.Storage->Connect(QString(), Db.Path, QString(), QString()); });
        EXPECT_TRUE(message.startsWith(
            QStringLiteral("Файл базы данных \"%1\" поврежден или не является базой данных.\r\n").arg(Db.Path)))
            << message.toStdString();
    }
}

// Child: connects to the database the parent names, with its engine's lock
// folder beside the database as the programs keep it, and writes the message.
TEST(StorageFaultChild, DISABLED_ConnectWithTheLockFolderBesideTheDatabase)
{
    const QString folder = CrashChildFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "started by StorageFaults only";
    CrashChildReady();
    const QString message = RaisedMessage([] {
        TKernelTestStorage storage;
        storage.Connect(QString(), qEnvironmentVariable("VELMORA_TEST_DB_PATH"), QString(), QString());
    });
    QFile f(folder + QStringLiteral("/message.txt"));
    if (f.open(QIODevice::WriteOnly))
        f.write(message.toUtf8());
    CrashChildSays("done");
}

// What the engine says only in English ("I/O error during ...", "Can not access
// lock files directory") is said in Russian with the file or folder concerned;
// the engine's words stay after it.
TEST_F(StorageFaults, EachFaultOfALocalDatabaseIsToldInRussianWithItsPath)
{
    const QByteArray good = Bytes(Db.Path);
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/vl.fdb");
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    const struct {
        const char *Fault;
        std::function<QString()> Make; // answers the path to connect to
        QString Expected;
        const char *EngineWords; // kept after the message
        bool LockFolderBeside;       // in a process whose engine keeps its locks beside the database
    } cases[] = {
        {"an empty file", [&] { write(file, {}); return file; },
         QStringLiteral("Файл базы данных \"%1\" поврежден или не является базой данных.").arg(file), "I/O error", false},
        {"a file cut short", [&] { write(file, good.left(1000)); return file; },
         QStringLiteral("Файл базы данных \"%1\" поврежден или не является базой данных.").arg(file), "", false},
        {"a file deleted while the settings name it", [&] { QFile::remove(file); return file; },
         QStringLiteral("Файл базы данных \"%1\" не найден.").arg(file), "I/O error", false},
        {"a folder named as the database", [&] { QFile::remove(file); QDir().mkpath(file); return file; },
         QStringLiteral("Вместо файла базы данных \"%1\" указана папка.").arg(file), "I/O error", false},
        {"a folder that does not exist", [&] { return root.filePath(QStringLiteral("missing/vl.fdb")); },
         QStringLiteral("Папки \"%1\", в которой должен быть файл базы данных \"%2\", не существует.")
             .arg(root.filePath(QStringLiteral("missing")), root.filePath(QStringLiteral("missing/vl.fdb"))),
         "I/O error", false},
        {"a folder that does not exist, locks beside", [&] { return root.filePath(QStringLiteral("missing/vl.fdb")); },
         QStringLiteral("Папки \"%1\", в которой должен быть файл базы данных \"%2\", не существует.")
             .arg(root.filePath(QStringLiteral("missing")), root.filePath(QStringLiteral("missing/vl.fdb"))),
         "lock files directory", true},
        {"a data folder that cannot be written, locks beside",
         [&] {
             QDir(folder).removeRecursively();
             QDir().mkpath(folder);
             write(file, good);
             EXPECT_EQ(QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}), 0);
             return file;
         },
         QStringLiteral("Не удается открыть файл базы данных \"%1\": не удается создать или открыть папку блокировок "
                        "\"%2/.fblock\". Возможно, папка \"%2\" доступна только для чтения.")
             .arg(file, folder),
         "lock files directory", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Fault);
        const QString path = c.Make();
        QString message;
        if (c.LockFolderBeside) {
            TCrashChild child(QStringLiteral("StorageFaultChild.DISABLED_ConnectWithTheLockFolderBesideTheDatabase"),
                              root.path());
            child.SetVariable(QStringLiteral("VELMORA_TEST_ENGINE_DATABASE"), path);
            child.SetVariable(QStringLiteral("VELMORA_TEST_DB_PATH"), path);
            ASSERT_TRUE(child.Start()) << child.Output();
            EXPECT_TRUE(child.WaitFor("done", 120000)) << child.Output();
            EXPECT_EQ(child.WaitForEnd(60000), 0) << child.Output();
            message = QString::fromUtf8(Bytes(root.filePath(QStringLiteral("message.txt"))));
        } else {
            message = RaisedMessage([&] { Db.Storage->Connect(QString(), path, QString(), QString()); });
        }
        EXPECT_TRUE(message.startsWith(c.Expected + QStringLiteral("\r\n"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(c.EngineWords))) << message.toStdString();
        EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("missing")))) << "no folder made for a name";
    }
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), folder});
}

TEST(IniFaults, AReadOnlyDataFolderKeepsTheIniAsItWasWithAClearMessage)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Velmora.ini"));
    TApplicationIni ini;
    ini.SetFileName(file);
    ini.DB->SetAttrValue(QStringLiteral("DatabaseName"), QStringLiteral("vl.fdb"));
    ini.Save();
    const QByteArray before = Bytes(file);
    ini.DB->SetAttrValue(QStringLiteral("DatabaseName"), QStringLiteral("other.fdb"));
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    {
        const TFilePermissionsApply apply;
        ASSERT_TRUE(apply.Active());
        const QString message = RaisedMessage([&] { ini.Save(); });
        EXPECT_TRUE(message.startsWith(QStringLiteral("Не удалось записать файл настроек \"%1\"").arg(file)))
            << message.toStdString();
    }
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(Bytes(file), before);
    ini.Save();
    TApplicationIni reread;
    reread.SetFileName(file);
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.DB->DatabaseName, QStringLiteral("other.fdb"));
}

} // namespace
