// The backup engine on a database kept by a Firebird server: backups and
// restores go through the server's service manager, and a restore is refused
// while another computer is attached. The server is a child of this test
// process on 127.0.0.1.
#include "UBkUtil.h"

#include "BackupTestFolder.h"
#include "RaisedMessage.h"
#include "TestFirebirdServer.h"

#include <QDir>
#include <QUuid>

namespace {

class UBkUtilServerTest : public TBackupTestFolder
{
protected:
    static void SetUpTestSuite()
    {
        TBackupTestFolder::SetUpTestSuite();
        s_server = std::make_unique<TTestFirebirdServer>();
        s_error = s_server->Start();
        if (!s_error.isEmpty())
            return;
        // The seed goes to the server the way a household moves its file there: as a backup.
        const QString seed = s_seed->filePath(QStringLiteral("seed.fdb"));
        if (RunGBakProcess({QStringLiteral("-b"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), seed, SeedBackup()},
                           seed, QString())
            != 0)
            s_error = QStringLiteral("the seed database was not backed up");
    }
    static void TearDownTestSuite()
    {
        s_server.reset();
        TBackupTestFolder::TearDownTestSuite();
    }
    static QString SeedBackup() { return s_seed->filePath(QStringLiteral("seed.fbk")); }

    void SetUp() override
    {
        ASSERT_TRUE(s_error.isEmpty()) << qPrintable(s_error);
        TBackupTestFolder::SetUp();
        const QString error = s_server->RestoreDatabase(
            SeedBackup(), QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".fdb"), m_serverDb);
        ASSERT_TRUE(error.isEmpty()) << qPrintable(error);
        LoadForServer();
    }

    // The settings of a household whose database is on the server.
    void LoadForServer(bool verify = false)
    {
        Load([&](TBackupIni &ini) {
            ini.DB->SetAttrValue(QStringLiteral("ServerName"), s_server->ServerName());
            ini.DB->SetAttrValue(QStringLiteral("DatabaseName"), m_serverDb);
            ini.DB->SetAttrValue(QStringLiteral("UserName"), TTestFirebirdServer::User());
            ini.DB->SetAttrValue(QStringLiteral("Password"), s_server->Password());
            ini.Backup->SetAttrValue(QStringLiteral("Verify"), verify);
        });
    }

    // Another computer of the household, attached over TCP.
    std::shared_ptr<TKernelTestStorage> Client() const
    {
        auto storage = std::make_shared<TKernelTestStorage>();
        storage->Connect(s_server->ServerName(), m_serverDb, TTestFirebirdServer::User(), s_server->Password());
        return storage;
    }
    qint64 ServerRowCount() const
    {
        auto c = Client();
        const qint64 n = SqlColumn(*c, QStringLiteral("SELECT COUNT(*) FROM T")).value(0).AsInt64();
        c->Disconnect();
        return n;
    }

    QString m_serverDb;
    static inline std::unique_ptr<TTestFirebirdServer> s_server;
    static inline QString s_error;
};

TEST_F(UBkUtilServerTest, VerifiedBackupAndRestoreGoThroughTheServer)
{
    LoadForServer(true);
    const QStringList before = FilesIn(s_server->DatabaseFolder());
    const QString file = MakeBackup(true);
    EXPECT_EQ(FilesIn(BackupDir()), QStringList{QFileInfo(file).fileName()});
    // The server restored the backup to prove it, and dropped that copy.
    EXPECT_EQ(FilesIn(s_server->DatabaseFolder()), before);

    {
        auto c = Client();
        ExecSql(*c, QStringLiteral("DELETE FROM T WHERE ID > 100"));
        c->Disconnect();
    }
    ASSERT_EQ(ServerRowCount(), 100);
    const QStringList serverFiles = FilesIn(s_server->DatabaseFolder());
    RestoreDatabase(file);
    EXPECT_EQ(ServerRowCount(), 20000);
    // The copy that proved the backup whole is gone from the server,
    EXPECT_EQ(FilesIn(s_server->DatabaseFolder()), serverFiles);
    // and nothing of the restore stayed on this side.
    EXPECT_EQ(FilesIn(Path(QString()), QStringLiteral("*.tmp")), QStringList());
}

TEST_F(UBkUtilServerTest, RestoreIsRefusedWhileAnotherComputerIsAttached)
{
    const QString file = MakeBackup(false);
    auto other = Client();
    ExecSql(*other, QStringLiteral("DELETE FROM T WHERE ID > 100"));
    EXPECT_EQ(RaisedMessage([&] { RestoreDatabase(file); }),
              QStringLiteral("Ошибка при восстановлении базы данных:\r\nБаза данных используется другой программой. "
                             "Закройте ее и повторите восстановление."));
    // The other computer goes on with its data.
    EXPECT_EQ(SqlColumn(*other, QStringLiteral("SELECT COUNT(*) FROM T")).value(0).AsInt64(), 100);
    other->Disconnect();
    // Once it is gone the restore goes ahead.
    RestoreDatabase(file);
    EXPECT_EQ(ServerRowCount(), 20000);
}

TEST_F(UBkUtilServerTest, ABadBackupLeavesTheServerDatabaseWhole)
{
    const QString file = MakeBackup(false);
    {
        QFile f(file);
        ASSERT_TRUE(f.resize(f.size() / 2));
    }
    const QStringList before = FilesIn(s_server->DatabaseFolder());
    const QString message = RaisedMessage([&] { RestoreDatabase(file); });
    // The server's gbak answers 0 here: its log shows the restore stopped half-way.
    EXPECT_TRUE(message.startsWith(QStringLiteral("Ошибка при восстановлении базы данных:\r\nGBak ")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("records restored"))) << message.toStdString(); // gbak's own log
    EXPECT_EQ(ServerRowCount(), 20000);
    // No restored copy stayed on the server.
    EXPECT_EQ(FilesIn(s_server->DatabaseFolder()), before);
}

TEST_F(UBkUtilServerTest, AFailedReplacementKeepsTheProvenCopyAndSaysWhere)
{
    const QString file = MakeBackup(false);
    // A name the server cannot restore over: the backup is proven, the replacement fails.
    m_serverDb = QDir(s_server->DatabaseFolder()).filePath(QStringLiteral("blocked.fdb"));
    ASSERT_TRUE(QDir().mkpath(m_serverDb));
    LoadForServer();
    const QString message = RaisedMessage([&] { RestoreDatabase(file); });
    const QStringList copies = FilesIn(s_server->DatabaseFolder(), QStringLiteral("restore_*.tmp"));
    ASSERT_EQ(copies.size(), 1) << message.toStdString();
    const QString copy = QDir(s_server->DatabaseFolder()).filePath(copies[0]);
    EXPECT_TRUE(message.startsWith(QStringLiteral("Ошибка при восстановлении базы данных:\r\nGBak "))) << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral("\r\nВосстановленная копия базы данных сохранена на сервере: ") + copy))
        << message.toStdString();
    // The kept copy is the whole household.
    m_serverDb = copy;
    EXPECT_EQ(ServerRowCount(), 20000);
}

} // namespace
