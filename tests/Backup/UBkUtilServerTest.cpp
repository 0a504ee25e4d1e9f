// The backup engine on a database kept by a Firebird server: backups, their
// proof and restores go through the server's service manager, and a restore is
// refused while another computer is attached. The server is a child of this
// test process on 127.0.0.1 that runs as a system account of its own: it
// reaches its own folders, never this side's (the test's folder, the
// utility's temporary ones).
#include "UBkUtil.h"

#include "BackupTestFolder.h"
#include "CrashHarness.h"
#include "RaisedMessage.h"
#include "FilePermissionsApply.h"
#include "TestFirebirdServer.h"
#include "UBkMain.h"
#include "UKSysUtils.h"
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Another computer of the household, where the server's backup folder is not
// there: its own mount namespace hides the folder, and its own lock and
// runtime folders (VELMORA_TEST_FBLOCK, XDG_RUNTIME_DIR) give it locks of its
// own, which its later runs share. Once let go it makes
// VELMORA_BACKUPS backups, through the gbak VELMORA_GBAK names when it is set,
// and writes into its journal (VELMORA_JOURNAL) each file it made, or the
// message it was refused with.
TEST(BackupServerChild, DISABLED_BackUpWithoutSeeingTheFolder)
{
    const QString folder = CrashChildFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "started by UBkUtilServerTest only";
    LoadBackupSettings(folder + QStringLiteral("/Backup"), {});
    if (!qEnvironmentVariableIsEmpty("VELMORA_GBAK"))
        SetGBakProgram(qEnvironmentVariable("VELMORA_GBAK"));
    const QByteArray parent = QFile::encodeName(QFileInfo(BackupFolder()).absolutePath());
    ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << std::strerror(errno);
    ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
    ASSERT_EQ(::mount("tmpfs", parent.constData(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
    ASSERT_FALSE(QFileInfo::exists(BackupFolder()));
    CrashChildReady();
    CrashChildWaitsForRelease();
    const QString journal = qEnvironmentVariable("VELMORA_JOURNAL");
    for (int i = 0; i < qEnvironmentVariableIntValue("VELMORA_BACKUPS"); ++i) {
        QString made;
        const QString message = RaisedMessage([&] { made = MakeBackup(false); });
        AppendJournal(journal, message.isEmpty() ? QStringLiteral("made ") + made
                                                 : QStringLiteral("failed ") + QString(message).replace(u'\r', u' ').replace(u'\n', u' '));
    }
}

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
        // The server's backup folder: a folder of the server's account, which this
        // side (root) reaches too, as on the computer that runs the server.
        m_backups = s_server->NewServerFolder(QUuid::createUuid().toString(QUuid::WithoutBraces));
        ASSERT_FALSE(m_backups.isEmpty());
        LoadForServer();
    }

    // The settings of a household whose database is on the server.
    void LoadForServer(bool verify = false, const std::function<void(TBackupIni &)> &more = {})
    {
        Load([&](TBackupIni &ini) {
            ini.DB->SetAttrValue(QStringLiteral("ServerName"), s_server->ServerName());
            ini.DB->SetAttrValue(QStringLiteral("DatabaseName"), m_serverDb);
            ini.DB->SetAttrValue(QStringLiteral("UserName"), TTestFirebirdServer::User());
            ini.DB->SetAttrValue(QStringLiteral("Password"), s_server->Password());
            ini.Backup->SetAttrValue(QStringLiteral("Folder"), m_backups);
            ini.Backup->SetAttrValue(QStringLiteral("Verify"), verify);
            if (more)
                more(ini);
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

    // Another computer (BackupServerChild above) that makes Count backups once
    // let go, through GBak when one is given, telling them in Journal; started
    // and waiting. Started again, it is a later run of the same computer.
    struct TOtherComputer
    {
        QTemporaryDir Runtime;
        QString Journal;
        std::unique_ptr<TCrashChild> Child;
    };
    void StartOtherComputer(TOtherComputer &computer, int count, const QString &gbak = QString()) const
    {
        ASSERT_TRUE(computer.Runtime.isValid());
        computer.Journal = computer.Runtime.filePath(QStringLiteral("journal"));
        computer.Child = std::make_unique<TCrashChild>(QStringLiteral("BackupServerChild.DISABLED_BackUpWithoutSeeingTheFolder"),
                                                       Path(QString()));
        computer.Child->SetVariable(QStringLiteral("XDG_RUNTIME_DIR"), computer.Runtime.path());
        computer.Child->SetVariable(QStringLiteral("VELMORA_TEST_FBLOCK"), computer.Runtime.filePath(QStringLiteral("fblock")));
        computer.Child->SetVariable(QStringLiteral("VELMORA_JOURNAL"), computer.Journal);
        computer.Child->SetVariable(QStringLiteral("VELMORA_BACKUPS"), QString::number(count));
        computer.Child->SetVariable(QStringLiteral("VELMORA_GBAK"), gbak);
        ASSERT_TRUE(computer.Child->Start()) << computer.Child->Output();
    }
    // The files the computer made, once it ended; every refusal is a backup's.
    static QStringList MadeBy(TOtherComputer &computer)
    {
        QStringList made;
        EXPECT_EQ(computer.Child->WaitForEnd(600000), 0) << computer.Child->Output();
        for (const QString &line : ReadJournal(computer.Journal)) {
            if (line.startsWith(QStringLiteral("made ")))
                made << line.mid(5);
            else
                EXPECT_TRUE(line.startsWith(QStringLiteral("failed Ошибка при резервном копировании базы данных:")))
                    << line.toStdString();
        }
        return made;
    }

    QString m_serverDb;
    QString m_backups;
    static inline std::unique_ptr<TTestFirebirdServer> s_server;
    static inline QString s_error;
};

TEST_F(UBkUtilServerTest, VerifiedBackupAndRestoreGoThroughTheServer)
{
    LoadForServer(true);
    const QStringList before = FilesIn(s_server->DatabaseFolder());
    const QString file = MakeBackup(true);
    EXPECT_EQ(FilesIn(m_backups), QStringList{QFileInfo(file).fileName()});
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

// The backup folder of a server database is the server's: one this computer
// cannot reach is written by the server all the same, and one the server lacks
// is named as the server's.
TEST_F(UBkUtilServerTest, TheBackupFolderIsTheServersAndItsLackIsToldAsTheServers)
{
    // The server's own folder, out of a user's reach on this side.
    const QString serverOnly = m_backups;
    // One this side sees but may not open, as an account outside the
    // household's group does on the server's computer.
    QTemporaryDir open(QStringLiteral("/tmp/velmora-backups-XXXXXX"));
    ASSERT_TRUE(QFile::setPermissions(open.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                       | QFile::ReadOther | QFile::ExeOther));
    const QString closed = open.filePath(QStringLiteral("Backups"));
    const passwd *account = ::getpwnam(TTestFirebirdServer::Account().toLocal8Bit().constData());
    ASSERT_NE(account, nullptr);
    ASSERT_TRUE(QDir().mkpath(closed));
    ASSERT_EQ(::chown(QFile::encodeName(closed).constData(), account->pw_uid, account->pw_gid), 0);
    ASSERT_TRUE(QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString missing = Path(QStringLiteral("nowhere/Backups"));
    for (const QString &folder : {serverOnly, closed, missing}) {
        SCOPED_TRACE(folder.toStdString());
        LoadForServer(false, [&](TBackupIni &ini) { ini.Backup->SetAttrValue(QStringLiteral("Folder"), folder); });
        QString message;
        {
            const TFilePermissionsApply asAUser;
            ASSERT_TRUE(asAUser.Active());
            ASSERT_FALSE(BackupFolderInSight(folder)) << "reachable from here";
            message = RaisedMessage([] { MakeBackup(true); });
        }
        if (folder != missing) {
            EXPECT_EQ(message, QString());
            const QStringList made = FilesIn(folder, QStringLiteral("*.fbk"));
            ASSERT_EQ(made.size(), 1);
            EXPECT_EQ(RestoredRows(folder + u'/' + made.first()), 20000);
        } else {
            EXPECT_TRUE(message.startsWith(
                QStringLiteral("Ошибка при резервном копировании базы данных:\r\nНа сервере баз данных \"%1\" нет папки "
                               "\"%2\" или в нее нельзя записывать.\r\n")
                    .arg(s_server->ServerName(), missing)))
                << message.toStdString();
            EXPECT_FALSE(QFileInfo::exists(missing)) << "nothing made on this side";
        }
    }
}

// A server that refuses the backup is named with why, in the user's words,
// and its password never appears.
TEST_F(UBkUtilServerTest, AServerThatRefusesTheBackupIsNamedWithWhy)
{
    using TWireCrypt = TTestFirebirdServer::TWireCrypt;
    TTestFirebirdServer legacy;
    legacy.SetOffered(TWireCrypt::Enabled, false);
    ASSERT_EQ(legacy.Start(), QString());
    TTestFirebirdServer clear;
    clear.SetOffered(TWireCrypt::Disabled, false);
    ASSERT_EQ(clear.Start(), QString());
    const QString head = QStringLiteral("Ошибка при резервном копировании базы данных:\r\n");
    const struct {
        const char *Name;
        QString Server;
        QString Password;
        QString Expected;
    } cases[] = {
        {"a wrong password", s_server->ServerName(), QStringLiteral("not-") + s_server->Password(),
         QStringLiteral("Сервер баз данных \"%1\" не принял имя пользователя \"SYSDBA\" или пароль.").arg(s_server->ServerName())},
        {"a server with the legacy login only", legacy.ServerName(), legacy.Password(),
         QStringLiteral("Сервер баз данных \"%1\" отклонил вход.").arg(legacy.ServerName())},
        {"a server that talks in the clear", clear.ServerName(), clear.Password(),
         QStringLiteral("Сервер баз данных \"%1\" не поддерживает шифрование соединения").arg(clear.ServerName())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        LoadForServer(false, [&](TBackupIni &ini) {
            ini.DB->SetAttrValue(QStringLiteral("ServerName"), c.Server);
            ini.DB->SetAttrValue(QStringLiteral("Password"), c.Password);
        });
        const QString message = RaisedMessage([] { MakeBackup(true); });
        EXPECT_TRUE(message.startsWith(head + c.Expected)) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("\r\nGBak вернул код ошибки "))) << message.toStdString();
        EXPECT_FALSE(message.contains(c.Password)) << message.toStdString();
    }
    EXPECT_EQ(FilesIn(m_backups, QStringLiteral("*.fbk")), QStringList());
}

} // namespace

// A computer where the server's backup folder is not there takes the first
// name free on the server: another computer's backup of the same minute stays
// as it was, and each backup of its own gets a file of its own.
TEST_F(UBkUtilServerTest, BackupsOfOneMinuteFromAComputerThatCannotSeeTheFolderGetAFileEach)
{
    AwayFromMinuteEnd(30);
    const QString base = m_backups + u'/' + BackupFileName(Now());
    ASSERT_TRUE(QFile::copy(SeedBackup(), base)) << "another computer's backup of this minute";
    const passwd *account = ::getpwnam(TTestFirebirdServer::Account().toLocal8Bit().constData());
    ASSERT_NE(account, nullptr);
    ASSERT_EQ(::chown(QFile::encodeName(base).constData(), account->pw_uid, account->pw_gid), 0) << "the server made it";
    TOtherComputer computer;
    ASSERT_NO_FATAL_FAILURE(StartOtherComputer(computer, 2));
    computer.Child->Release();
    const QStringList made = MadeBy(computer);
    EXPECT_EQ(made, QStringList({base.chopped(4) + QStringLiteral("_1.fbk"), base.chopped(4) + QStringLiteral("_2.fbk")}));
    EXPECT_EQ(Bytes(base), Bytes(SeedBackup()));
    EXPECT_EQ(FilesIn(m_backups).size(), 3);
    for (const QString &file : made)
        EXPECT_EQ(RestoredRows(file), 20000) << file.toStdString();
}

// Two such computers back up at the same moment: each gets a whole file of
// its own. The one that claims second meets the first one's name while the
// server still holds the empty database that claimed it, and takes the next.
TEST_F(UBkUtilServerTest, TwoComputersBackingUpAtOnceGetAFileEach)
{
    AwayFromMinuteEnd(30);
    TOtherComputer computers[2];
    for (TOtherComputer &c : computers)
        ASSERT_NO_FATAL_FAILURE(StartOtherComputer(c, 1));
    for (TOtherComputer &c : computers)
        c.Child->Release();
    QStringList made;
    for (TOtherComputer &c : computers) {
        EXPECT_EQ(c.Child->WaitForEnd(600000), 0) << c.Child->Output();
        const QStringList journal = ReadJournal(c.Journal);
        ASSERT_EQ(journal.size(), 1);
        ASSERT_TRUE(journal.first().startsWith(QStringLiteral("made "))) << journal.first().toStdString();
        made << journal.first().mid(5);
    }
    EXPECT_NE(made[0], made[1]) << "two runs told of one file";
    EXPECT_EQ(FilesIn(m_backups).size(), 2);
    for (const QString &file : std::as_const(made))
        EXPECT_EQ(RestoredRows(file), 20000) << file.toStdString();
}

// A computer's backup killed after the server took its name for it, before
// gbak wrote the backup there (a cron time limit, a logout), leaves an empty
// database under a backup's name: the window on the server computer does not
// offer it, and the computer's next backup gives the name back.
TEST_F(UBkUtilServerTest, ANameClaimedByAKilledBackupIsNeverOfferedAndTheNextBackupGivesItBack)
{
    AwayFromMinuteEnd(30);
    // gbak held at its start, as a large backup takes minutes.
    WriteText(QStringLiteral("gbak-held.sh"),
              "#!/bin/sh\n"
              "here=$(dirname \"$0\")\n"
              "touch \"$here/gbak.started\"\n"
              "while :; do sleep 1; done\n");
    QFile::setPermissions(Path(QStringLiteral("gbak-held.sh")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TOtherComputer computer;
    ASSERT_NO_FATAL_FAILURE(StartOtherComputer(computer, 1, Path(QStringLiteral("gbak-held.sh"))));
    computer.Child->Release();
    ASSERT_TRUE(computer.Child->WaitUntil([&] { return QFileInfo::exists(Path(QStringLiteral("gbak.started"))); }, 120000))
        << computer.Child->Output();
    ASSERT_TRUE(computer.Child->KillAfter(1));
    const QStringList left = FilesIn(m_backups);
    ASSERT_EQ(left.size(), 1) << "the name claimed";
    EXPECT_TRUE(IsSurelyNoBackup(m_backups + u'/' + left.first())) << "an empty database";

    {
        // The window on the server computer, which sees the folder.
        TfrmMain window;
        window.show();
        WindowTest::PumpEvents();
        EXPECT_EQ(window.BackupFiles()->LoadedCount(), 0);
        EXPECT_FALSE(WindowTest::RequireWidget<QAbstractButton>(&window, QStringLiteral("btnRestore"))->isEnabled());
    }

    ASSERT_NO_FATAL_FAILURE(StartOtherComputer(computer, 1));
    computer.Child->Release();
    const QStringList made = MadeBy(computer);
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(FilesIn(m_backups), QStringList{QFileInfo(made.first()).fileName()});
    EXPECT_EQ(RestoredRows(made.first()), 20000);
}

// The names a computer that does not see the folder tries are bounded: where
// every name of the minute is taken by something, it says so.
TEST_F(UBkUtilServerTest, AComputerThatCannotSeeTheFolderTriesAHundredNamesAndSaysWhenAllAreTaken)
{
    AwayFromMinuteEnd(30);
    const QString base = m_backups + u'/' + BackupFileName(Now());
    QStringList taken{QFileInfo(base).fileName()};
    for (int n = 1; n < 100; ++n)
        taken << QFileInfo(base).completeBaseName() + QStringLiteral("_%1.fbk").arg(n);
    for (const QString &name : std::as_const(taken)) {
        QFile f(m_backups + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QString message;
    {
        const TFilePermissionsApply asAUser;
        ASSERT_TRUE(asAUser.Active());
        message = RaisedMessage([] { MakeBackup(false); });
    }
    EXPECT_EQ(message, QStringLiteral("Ошибка при резервном копировании базы данных:\r\nВ папке \"%1\" нет свободного имени "
                                      "для резервной копии: имена от \"%2\" до \"%3\" уже заняты. Удалите из папки лишние "
                                      "файлы или повторите резервное копирование через минуту.")
                           .arg(m_backups, taken.first(), taken.last()));
    QStringList sorted = taken;
    sorted.sort();
    EXPECT_EQ(FilesIn(m_backups), sorted);
}

// A login that is neither the database's owner nor SYSDBA is named, with the
// login to put into Velmora.ini, as the program names it; nothing is left in
// the folder.
TEST_F(UBkUtilServerTest, ALoginWithoutRightsIsToldByName)
{
    const QString user = QStringLiteral("Anna_Kuznetsova");
    const QString password = QStringLiteral("Pw-for-anna-1984");
    ASSERT_EQ(s_server->AddUser(m_serverDb, user, password), QString());
    // A database's owner who may not create databases on the server.
    const QString owner = QStringLiteral("Boris_Vinogradov");
    const QString ownerPassword = QStringLiteral("Pw-for-boris-1979");
    ASSERT_EQ(s_server->AddUser(m_serverDb, owner, ownerPassword), QString());
    ASSERT_EQ(s_server->SetCreateDatabaseRight(owner, true), QString());
    const QString owned = s_server->DatabaseFolder() + QStringLiteral("/boris.fdb");
    {
        TKernelTestStorage storage;
        storage.ConnectCreating(s_server->ServerName(), owned, owner, ownerPassword);
        storage.Disconnect();
    }
    ASSERT_EQ(s_server->SetCreateDatabaseRight(owner, false), QString());
    const auto who = [&](const QString &login) {
        return QStringLiteral("Ошибка при резервном копировании базы данных:\r\nПользователю \"%1\" сервера баз данных "
                              "\"%2\" не разрешено ")
            .arg(login, s_server->ServerName());
    };
    const QString mayNotRead = QStringLiteral(
        "читать эту базу данных (резервную копию делает и восстанавливает только ее владелец или SYSDBA). Укажите в "
        "настройках соединения (UserName и Password в Velmora.ini) пользователя, которому принадлежит база данных.");
    const QString mayNotCreate = QStringLiteral(
        "создавать файлы на сервере (нет права CREATE DATABASE), а резервная копия в папку, которую этот компьютер не "
        "видит, получает свободное имя через сервер. Дайте этому пользователю право CREATE DATABASE или укажите в "
        "настройках соединения (UserName и Password в Velmora.ini) пользователя, у которого оно есть.\r\n");
    const struct {
        const char *Name;
        QString User, Password, Database;
        bool InSight;
        QString Expected;
    } cases[] = {
        {"a computer that sees the folder", user, password, m_serverDb, true,
         who(user) + mayNotRead + QStringLiteral("\r\nGBak вернул код ошибки ")},
        // Neither may it back up, nor has it the right the name needs: both are told.
        {"a computer that does not", user, password, m_serverDb, false,
         who(user) + mayNotRead
             + QStringLiteral(" Кроме того, резервная копия в папку, которую этот компьютер не видит, получает свободное "
                              "имя через сервер, и для этого у пользователя должно быть право CREATE DATABASE.\r\n")},
        {"the owner, on a computer that does not", owner, ownerPassword, owned, false, who(owner) + mayNotCreate},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        LoadForServer(false, [&](TBackupIni &ini) {
            ini.DB->SetAttrValue(QStringLiteral("DatabaseName"), c.Database);
            ini.DB->SetAttrValue(QStringLiteral("UserName"), c.User);
            ini.DB->SetAttrValue(QStringLiteral("Password"), c.Password);
        });
        QString message;
        if (c.InSight) {
            message = RaisedMessage([] { MakeBackup(false); });
        } else {
            const TFilePermissionsApply asAUser;
            ASSERT_TRUE(asAUser.Active());
            message = RaisedMessage([] { MakeBackup(false); });
        }
        EXPECT_TRUE(message.startsWith(c.Expected)) << message.toStdString();
        EXPECT_FALSE(message.contains(c.Password)) << message.toStdString();
        EXPECT_EQ(FilesIn(m_backups), QStringList());
    }
}
