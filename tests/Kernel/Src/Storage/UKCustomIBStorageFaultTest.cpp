// The storage and the program's INI file when the permissions of the data are
// taken away: a clear message, nothing lost, and the same work succeeds once
// the permissions are back.

#include "FilePermissionsApply.h"
#include "FirebirdTestDb.h"
#include "RaisedMessage.h"
#include "UKObjectAsIni.h"

#include <QFile>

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
