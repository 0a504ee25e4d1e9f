// Backups and restores meeting a full disk, a cut backup file or a cut INI
// file: each ends with its message, the database and the older backups stay
// as they were, no unfinished file is left, and once the cause is gone the
// same work succeeds.

#include "UBkUtil.h"

#include "BackupTestFolder.h"
#include "CrashHarness.h"
#include "FlockOverBytes.h"
#include "RaisedMessage.h"

#include <QDir>
#include <QProcess>

#include <functional>
#include <fcntl.h>
#include <unistd.h>

namespace {

class UBkUtilFaultTest : public TBackupTestFolder
{
protected:
    // gbak on a disk that holds no more than about 256 KB per file: writes
    // past that fail as on a full disk.
    QString GBakOnAFullDisk() const
    {
        const QString script = Path(QStringLiteral("gbak-full-disk.sh"));
        WriteText(QStringLiteral("gbak-full-disk.sh"),
                  "#!/bin/sh\nulimit -f 512\ntrap '' XFSZ\nexec '" + GBakProgram().toUtf8() + "' \"$@\"\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return script;
    }

    // The household's program at work on the database while the backup runs:
    // gbak shares its engine's lock files, which the file-size limit would
    // otherwise keep it from making.
    std::shared_ptr<TKernelTestStorage> ProgramAtWork() const
    {
        auto storage = std::make_shared<TKernelTestStorage>();
        storage->Connect(QString(), DatabasePath(), QString(), QString());
        return storage;
    }

    // The first half of a good backup, as a copy cut short leaves it.
    QString CutInHalf(const QString &backup) const
    {
        QByteArray half = Bytes(backup);
        half.truncate(half.size() / 2);
        WriteText(QStringLiteral("Backups/cut.fbk"), half);
        return BackupDir() + QStringLiteral("/cut.fbk");
    }
};

// The backup on a full disk as a child with a terminal runs it (the program
// started from a terminal window): its message goes to "message.txt".
TEST(BackupFaultChild, DISABLED_BackupOnAFullDisk)
{
    const QString folder = CrashChildFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "started by UBkUtilFaultTest only";
    LoadBackupSettings(folder + QStringLiteral("/Backup"), {});
    SetGBakProgram(folder + QStringLiteral("/gbak-full-disk.sh"));
    // The household's program at work on the database (see ProgramAtWork).
    TKernelTestStorage program;
    program.Connect(QString(), folder + QStringLiteral("/vl.fdb"), QString(), QString());
    CrashChildReady();
    const QString message = RaisedMessage([] { MakeBackup(true); });
    program.Disconnect();
    QFile f(folder + QStringLiteral("/message.txt"));
    if (f.open(QIODevice::WriteOnly))
        f.write(message.toUtf8());
    CrashChildSays("done");
}

TEST_F(UBkUtilFaultTest, ABackupOnAFullDiskLeavesNoFileAndKeepsTheOlderOnes)
{
    Load([](TBackupIni &ini) { ini.Backup->SetAttrValue(QStringLiteral("Periodicity"), int(TBackupPeriodicity::bpDaily)); });
    const QString older = MakeBackup(false);
    const QByteArray olderBytes = Bytes(older);
    const QString realGBak = GBakProgram();

    SetGBakProgram(GBakOnAFullDisk());
    auto program = ProgramAtWork();
    const QString message = RaisedMessage([] { MakeBackup(true); });
    program->Disconnect();
    // gbak asks for the next volume where the file cannot grow: that is the full disk.
    EXPECT_TRUE(message.startsWith(QStringLiteral("Ошибка при резервном копировании базы данных:\r\nНа диске, где находится "
                                                  "папка \"%1\", не осталось свободного места.\r\n")
                                       .arg(BackupDir())))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("GBak вернул код ошибки "))) << message.toStdString();
    EXPECT_EQ(FilesIn(BackupDir()), QStringList{QFileInfo(older).fileName()});
    EXPECT_EQ(Bytes(older), olderBytes);

    SetGBakProgram(realGBak);
    const QString made = MakeBackup(false);
    EXPECT_TRUE(QFileInfo::exists(made));
    EXPECT_EQ(Unfinished(BackupDir()), QStringList());
}

TEST_F(UBkUtilFaultTest, ABackupOnAFullDiskFromATerminalSaysSoAndNeverWaitsForAnAnswer)
{
    GBakOnAFullDisk();
    TCrashChild child(QStringLiteral("BackupFaultChild.DISABLED_BackupOnAFullDisk"), Path(QString()));
    ASSERT_TRUE(child.GiveTerminal());
    ASSERT_TRUE(child.Start()) << child.Output();
    // gbak would ask on the terminal for the next volume and wait for ever.
    EXPECT_TRUE(child.WaitFor("done", 180000)) << child.Output();
    EXPECT_EQ(child.WaitForEnd(60000), 0) << child.Output();
    const QString message = QString::fromUtf8(Bytes(Path(QStringLiteral("message.txt"))));
    EXPECT_TRUE(message.startsWith(QStringLiteral("Ошибка при резервном копировании базы данных:\r\nНа диске, где находится "
                                                  "папка \"%1\", не осталось свободного места.\r\n")
                                       .arg(BackupDir())))
        << message.toStdString();
    EXPECT_EQ(FilesIn(BackupDir()), QStringList());
}

TEST_F(UBkUtilFaultTest, ARestoreThatCannotFinishLeavesTheDatabaseByteForByteAndTheNextOneWorks)
{
    Load();
    const QString good = MakeBackup(false);
    const QString cut = CutInHalf(good);
    const QString realGBak = GBakProgram();
    const QString fullDisk = GBakOnAFullDisk();
    const struct {
        const char *Cause;
        QString GBak;
        QString File;
    } cases[] = {
        {"full disk", fullDisk, good},
        {"backup cut in half", realGBak, cut},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Cause);
        SetGBakProgram(c.GBak);
        const QByteArray before = Bytes(DatabasePath());
        const QString message = RaisedMessage([&] { RestoreDatabase(c.File); });
        EXPECT_TRUE(message.startsWith(QStringLiteral("Ошибка при восстановлении базы данных:\r\n"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("GBak вернул код ошибки "))) << message.toStdString();
        EXPECT_EQ(Bytes(DatabasePath()), before);
        EXPECT_EQ(Unfinished(Path(QString())), QStringList());
    }
    SetGBakProgram(realGBak);
    RestoreDatabase(good);
    EXPECT_EQ(RowCount(DatabasePath()), 20000);
}

// A restore from the backup named in "restore-from.txt": its message (empty
// when it succeeded) goes to "message.txt".
TEST(BackupFaultChild, DISABLED_RestoreOnce)
{
    const QString folder = CrashChildFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "started by UBkUtilFaultTest only";
    LoadBackupSettings(folder + QStringLiteral("/Backup"), {});
    QFile from(folder + QStringLiteral("/restore-from.txt"));
    ASSERT_TRUE(from.open(QIODevice::ReadOnly));
    const QString backup = QString::fromUtf8(from.readAll());
    CrashChildReady();
    const QString message = RaisedMessage([&] { RestoreDatabase(backup); });
    QFile f(folder + QStringLiteral("/message.txt"));
    if (f.open(QIODevice::WriteOnly))
        f.write(message.toUtf8());
    CrashChildSays("done");
}

// NFS and SMB keep flock as a lock of all the file's bytes, and an exclusive
// one needs a descriptor that writes (NFS answers EBADF through one that only
// reads). There the restore's check, which only reads the database, told
// every share as in use. An engine's lock on the database, shown over its
// bytes, still keeps the restore out; with none the restore goes ahead and
// says in the log and on standard error what it could not check.
TEST_F(UBkUtilFaultTest, WhereAFlockLocksAllTheFilesBytesARestoreIsRefusedOnlyWhileTheDatabaseIsLocked)
{
    const QString type = FileSystemTypeOf(Path(QString()));
    if (type.isEmpty())
        GTEST_SKIP() << "findmnt names the file system";
    Load();
    WriteText(QStringLiteral("restore-from.txt"), MakeBackup(false).toUtf8());
    {
        auto program = std::make_shared<TKernelTestStorage>();
        program->Connect(QString(), DatabasePath(), QString(), QString());
        ExecSql(*program, QStringLiteral("DELETE FROM T WHERE ID > 100"));
        program->Disconnect();
    }
    const auto restoreInChild = [&] {
        QFile::remove(Path(QStringLiteral("message.txt")));
        TCrashChild child(QStringLiteral("BackupFaultChild.DISABLED_RestoreOnce"), Path(QString()));
        PreloadFlockOverBytes(child);
        EXPECT_TRUE(child.Start()) << child.Output();
        EXPECT_TRUE(child.WaitFor("done", 180000)) << child.Output();
        EXPECT_EQ(child.WaitForEnd(60000), 0) << child.Output();
        return std::make_pair(QString::fromUtf8(Bytes(Path(QStringLiteral("message.txt")))),
                              QString::fromStdString(child.Output()));
    };

    {
        // An engine's shared lock on the file, as NFS keeps it: a lock on all its bytes.
        const int engine = ::open(QFile::encodeName(DatabasePath()).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(engine, 0);
        struct flock lock{};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        ASSERT_EQ(::fcntl(engine, F_OFD_SETLK, &lock), 0);
        const QString message = restoreInChild().first;
        ::close(engine);
        EXPECT_EQ(message, QStringLiteral("Ошибка при восстановлении базы данных:\r\nБаза данных используется другой "
                                          "программой. Закройте ее и повторите восстановление."));
        EXPECT_EQ(RowCount(DatabasePath()), 100);
    }

    const auto [message, said] = restoreInChild();
    EXPECT_EQ(message, QString());
    EXPECT_EQ(RowCount(DatabasePath()), 20000);
    const QString unchecked =
        QStringLiteral("База данных \"%1\" находится в файловой системе %2, где блокировка файла ядром базы данных "
                       "совпадает с блокировками его байтов (так ее ведут NFS и SMB). Утилита не может убедиться, что "
                       "базу данных не использует другая программа, и восстанавливает ее без этой проверки.")
            .arg(DatabasePath(), type);
    EXPECT_TRUE(said.contains(unchecked)) << said.toStdString();
    EXPECT_TRUE(QString::fromUtf8(Bytes(BackupLogFile())).contains(unchecked)) << BackupLogFile().toStdString();
    EXPECT_EQ(Unfinished(Path(QString())), QStringList());
}

// Root writes into any folder whatever its mode, but not into an immutable one.
void SetFolderWritable(const QString &folder, bool writable)
{
    if (::geteuid() == 0)
        ASSERT_EQ(QProcess::execute(QStringLiteral("chattr"), {writable ? QStringLiteral("-i") : QStringLiteral("+i"), folder}), 0);
    else
        ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | (writable ? QFile::WriteOwner : QFile::Permissions())));
}

TEST_F(UBkUtilFaultTest, EachFaultIsToldInWordsWithItsPath)
{
    Load();
    const QString good = MakeBackup(false);
    const QString cut = CutInHalf(good);
    const QByteArray database = Bytes(DatabasePath());
    const QString backupHead = QStringLiteral("Ошибка при резервном копировании базы данных:\r\n");
    const QString restoreHead = QStringLiteral("Ошибка при восстановлении базы данных:\r\n");
    const struct {
        const char *Fault;
        std::function<void()> Make;
        std::function<void()> Work;
        QString Expected;
        const char *GBakLine; // one of gbak's own last lines, kept in the message
        std::function<void()> Undo;
    } cases[] = {
        {"a backup folder that cannot be written",
         [&] { SetFolderWritable(BackupDir(), false); },
         [] { MakeBackup(false); },
         backupHead + QStringLiteral("В папку \"%1\" нельзя записывать.").arg(BackupDir()),
         "",
         [&] { SetFolderWritable(BackupDir(), true); }},
        {"a cut backup",
         [] {},
         [&] { RestoreDatabase(cut); },
         restoreHead + QStringLiteral("Файл \"%1\" не является полной резервной копией.\r\nGBak вернул код ошибки 1\r\n").arg(cut),
         "ERROR: Backup incomplete",
         [] {}},
        {"a damaged database",
         [&] {
             QByteArray junk = database;
             for (qsizetype i = 0; i < junk.size(); i += 7)
                 junk[i] = char(i * 31);
             WriteText(QStringLiteral("vl.fdb"), junk);
         },
         [] { MakeBackup(false); },
         backupHead + QStringLiteral("Файл базы данных \"%1\" поврежден или не является базой данных.\r\nGBak вернул код ошибки 1\r\n")
                          .arg(DatabasePath()),
         "gbak:Exiting before completion due to errors",
         [&] { WriteText(QStringLiteral("vl.fdb"), database); }},
        {"an empty database file",
         [&] { WriteText(QStringLiteral("vl.fdb"), {}); },
         [] { MakeBackup(false); },
         backupHead + QStringLiteral("Файл базы данных \"%1\" поврежден или не является базой данных.\r\nGBak вернул код ошибки 1\r\n")
                          .arg(DatabasePath()),
         "I/O error",
         [&] { WriteText(QStringLiteral("vl.fdb"), database); }},
        {"a database file deleted while the settings name it",
         [&] { QFile::remove(DatabasePath()); },
         [] { MakeBackup(false); },
         backupHead + QStringLiteral("Файл базы данных \"%1\" не найден.\r\nGBak вернул код ошибки 1\r\n").arg(DatabasePath()),
         "I/O error",
         [&] { WriteText(QStringLiteral("vl.fdb"), database); }},
        {"a folder named as the database",
         [&] {
             QFile::remove(DatabasePath());
             QDir().mkpath(DatabasePath());
         },
         [] { MakeBackup(false); },
         backupHead + QStringLiteral("Вместо файла базы данных \"%1\" указана папка.\r\nGBak вернул код ошибки 1\r\n").arg(DatabasePath()),
         "I/O error",
         [&] {
             QDir().rmdir(DatabasePath());
             WriteText(QStringLiteral("vl.fdb"), database);
         }},
        {"a database in a folder that does not exist",
         [this] { Load([](TBackupIni &ini) { ini.DB->SetAttrValue(QStringLiteral("DatabaseName"), QStringLiteral("missing/vl.fdb")); }); },
         [] { MakeBackup(false); },
         backupHead + QStringLiteral("Папки \"%1\", в которой должен быть файл базы данных \"%1/vl.fdb\", не существует.\r\n"
                                     "GBak вернул код ошибки 1\r\n").arg(Path(QStringLiteral("missing"))),
         "I/O error",
         [this] { Load([](TBackupIni &) {}); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Fault);
        c.Make();
        const QString message = RaisedMessage(c.Work);
        c.Undo();
        EXPECT_TRUE(message.startsWith(c.Expected)) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.GBakLine))) << message.toStdString();
        EXPECT_EQ(Unfinished(BackupDir()), QStringList());
    }
    EXPECT_EQ(Bytes(DatabasePath()), database);
    EXPECT_TRUE(QFileInfo::exists(MakeBackup(false)));
}

TEST_F(UBkUtilFaultTest, AnIniCutInTheMiddleOfALineLoadsWhatItHoldsAndABackupFromItFailsClearly)
{
    WriteMainIni(QString(), [](TBackupIni &ini) {
        ini.Backup->SetAttrValue(QStringLiteral("Periodicity"), int(TBackupPeriodicity::bpDaily));
        ini.Backup->SetAttrValue(QStringLiteral("MaxFolderSize"), 100);
    });
    const QByteArray whole = Bytes(Path(QStringLiteral("Velmora.ini")));
    // Cut at every byte: loading never fails, and keeps every line before the cut.
    for (int size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        WriteText(QStringLiteral("Velmora.ini"), whole.left(size));
        FreeBackupSettings();
        EXPECT_EQ(RaisedMessage([this] { LoadBackupSettings(ProgramFile(), {}); }), QString());
    }

    // The database's name cut short: a backup names what it could not find and makes nothing.
    const qsizetype cutAt = whole.indexOf("vl.fdb") + 4;
    ASSERT_GT(cutAt, 4);
    WriteText(QStringLiteral("Velmora.ini"), whole.left(cutAt));
    FreeBackupSettings();
    LoadBackupSettings(ProgramFile(), {});
    const QString message = RaisedMessage([] { MakeBackup(true); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Ошибка при резервном копировании базы данных:\r\n"))) << message.toStdString();
    EXPECT_TRUE(message.contains(Path(QStringLiteral("vl.f")))) << message.toStdString();
    EXPECT_EQ(FilesIn(BackupDir()), QStringList());

    WriteText(QStringLiteral("Velmora.ini"), whole);
    FreeBackupSettings();
    LoadBackupSettings(ProgramFile(), {});
    EXPECT_TRUE(QFileInfo::exists(MakeBackup(true)));
}

} // namespace
