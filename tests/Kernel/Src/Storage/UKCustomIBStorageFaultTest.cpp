// The storage and the program's INI file when the permissions of the data are
// taken away: a clear message, nothing lost, and the same work succeeds once
// the permissions are back.

#include "CrashHarness.h"
#include "FilePermissionsApply.h"
#include "FirebirdTestDb.h"
#include "RaisedMessage.h"
#include "SmallDisk.h"
#include "UKObjectAsIni.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <tuple>

namespace {

// A file that cannot be opened gives an empty array, just as an empty file does, so the tests
// compare contents only after they have given the permissions back.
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
        // The tests read, damage or lock the file itself, so the connection that made the table
        // must not hold it any longer.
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
        // Root passes over permission bits, so a refusal can be expected only while this guard
        // reports them in force. The permissions are given back after its scope ends.
        const TFilePermissionsApply apply;
        ASSERT_TRUE(apply.Active());
        const QString message = RaisedMessage([&] { Db.Storage->Connect(QString(), Db.Path, QString(), QString()); });
        EXPECT_TRUE(message.contains(Db.Path)) << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String("Permission denied"))) << message.toStdString();
    }
    QFile::setPermissions(Db.Path, QFile::ReadOwner | QFile::WriteOwner);
    // Needs the read permission restored above, and comes before the next Connect because a
    // working connection may itself write to the file.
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
        // Both steps are in one lambda because the refusal may come at the connecting or at the
        // first write; either way its message is the one checked.
        const QString message = RaisedMessage([&] {
            Db.Storage->Connect(QString(), Db.Path, QString(), QString());
            Db.Exec(QStringLiteral("INSERT INTO T VALUES (2)"));
        });
        EXPECT_TRUE(message.contains(Db.Path)) << message.toStdString();
        // Connect may have gone through with only the INSERT refused, so the connection is ended
        // before the file is compared and opened again.
        Db.Storage->Disconnect();
    }
    QFile::setPermissions(Db.Path, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(Bytes(Db.Path), before);
    Db.Storage->Connect(QString(), Db.Path, QString(), QString());
    // One row shows that the refused INSERT left nothing behind. The same key 2 is then free: a
    // leftover row would make the next INSERT break the primary key.
    EXPECT_EQ(Rows(), 1);
    Db.Exec(QStringLiteral("INSERT INTO T VALUES (2)"));
    EXPECT_EQ(Rows(), 2);
}

TEST_F(StorageFaults, ADamagedDatabaseFileIsNamedAsDamaged)
{
    const QByteArray good = Bytes(Db.Path);
    // The first case replaces the whole content with 15 * 4096 = 61440 bytes of text. The second
    // replaces only the first 1024 bytes and keeps the rest of the good file at its old offsets,
    // so its length does not change.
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
        // Each case writes the whole file anew from memory, so the damage of one does not carry
        // over into the next.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.Bytes);
        // Closing flushes the buffered bytes; without it Connect could meet a file only partly
        // written.
        f.close();
        const QString message = RaisedMessage([&] { Db.Storage->Connect(QString(), Db.Path, QString(), QString()); });
        EXPECT_TRUE(message.startsWith(
            QStringLiteral("Файл базы данных \"%1\" поврежден или не является базой данных.\r\n").arg(Db.Path)))
            << message.toStdString();
    }
}

// Child: connects to the database the parent names, with its engine set up as
// the programs set it up (in the lock folder the parent gives it), and writes
// the message.
TEST(StorageFaultChild, DISABLED_ConnectAsTheProgramsDo)
{
    // The DISABLED_ prefix keeps an ordinary run from starting this test. When it is forced to run
    // without a parent, the folder is empty and it skips.
    const QString folder = CrashChildFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "started by StorageFaults only";
    CrashChildReady();
    // The storage lives inside the lambda, so a failure while it is made is caught as well, and it
    // is gone before the message is written.
    const QString message = RaisedMessage([] {
        TKernelTestStorage storage;
        storage.Connect(QString(), qEnvironmentVariable("VELMORA_TEST_DB_PATH"), QString(), QString());
    });
    QFile f(folder + QStringLiteral("/message.txt"));
    if (f.open(QIODevice::WriteOnly))
        f.write(message.toUtf8());
    // The file object is still open here and flushes its buffer only when it is destroyed. The
    // parent must therefore wait for the end of this process, not just for "done", before it reads
    // the message.
    CrashChildSays("done");
}

// What the engine says only in English ("I/O error during ...", "Can not access
// lock files directory") is said in Russian with the file or folder concerned;
// the engine's words stay after it. A lock folder on a full disk is named
// before the engine maps its lock files there and dies of SIGBUS.
TEST_F(StorageFaults, EachFaultOfALocalDatabaseIsToldInRussianWithItsPath)
{
    const QByteArray good = Bytes(Db.Path);
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/vl.fdb");
    const QString locked = root.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    // Room for the database and 4 MiB more; the case that needs a full disk uses up the rest with
    // Fill.
    TSmallDisk disk(qint64(good.size()) + 4 * 1024 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Why.toStdString();
    const QString onFullDisk = disk.FilePath(QStringLiteral("vl.fdb"));
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    // 300 letters and ".fdb" make a name of 304 bytes, over the 255 allowed for one name.
    const QString longName = folder + u'/' + QString(300, u'a') + QStringLiteral(".fdb");
    // Each folder name has 200 bytes and so is allowed, but 21 of them with their slashes take 21
    // * 201 = 4221 bytes, which alone is over the 4095 allowed for the whole path.
    const QString longPath = folder + QString(u'/' + QString(200, u'b')).repeated(21) + QStringLiteral("/vl.fdb");
    const auto tooLong = [](const QString &path) {
        return QStringLiteral("Путь к файлу базы данных \"%1\" длиннее, чем допускает система: имя папки или файла может "
                              "занимать до 255 байт, весь путь — до 4095 байт.")
            .arg(path);
    };
    // The cases run in this order on the same paths, and some start from what the one before left.
    // Make is a function so that it changes the disk only when its turn comes, not while the table
    // is built.
    const struct {
        const char *Fault;
        std::function<QString()> Make; // answers the path to connect to
        QString Expected;
        const char *EngineWords; // kept after the message
        QString LockFolder;      // of a process of its own; empty: this process's
    } cases[] = {
        {"an empty file", [&] { write(file, {}); return file; },
         QStringLiteral("Файл базы данных \"%1\" поврежден или не является базой данных.").arg(file), "I/O error", {}},
        {"a file cut short", [&] { write(file, good.left(1000)); return file; },
         QStringLiteral("Файл базы данных \"%1\" поврежден или не является базой данных.").arg(file), "", {}},
        {"a file deleted while the settings name it", [&] { QFile::remove(file); return file; },
         QStringLiteral("Файл базы данных \"%1\" не найден.").arg(file), "I/O error", {}},
        {"a folder named as the database", [&] { QFile::remove(file); QDir().mkpath(file); return file; },
         QStringLiteral("Вместо файла базы данных \"%1\" указана папка.").arg(file), "I/O error", {}},
        {"a folder that does not exist", [&] { return root.filePath(QStringLiteral("missing/vl.fdb")); },
         QStringLiteral("Папки \"%1\", в которой должен быть файл базы данных \"%2\", не существует.")
             .arg(root.filePath(QStringLiteral("missing")), root.filePath(QStringLiteral("missing/vl.fdb"))),
         "I/O error", {}},
        {"a file name longer than the system allows", [&] { return longName; }, tooLong(longName), "I/O error", {}},
        {"a path longer than the system allows", [&] { return longPath; }, tooLong(longPath), "I/O error", {}},
        {"a lock folder in a folder that cannot be written",
         [&] {
             // An earlier case left a folder under the database's own name, and a file cannot be
             // opened for writing there. The database written next is a good one, so the lock
             // folder is the only fault.
             QDir(folder).removeRecursively();
             QDir().mkpath(folder);
             write(file, good);
             // The immutable flag stops even root from creating anything in the folder, which
             // permission bits would not.
             EXPECT_EQ(QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), locked}), 0);
             return file;
         },
         QStringLiteral("Не удается создать папку блокировок \"%1/fblock\". Проверьте, что папка \"%1\" существует и "
                        "доступна вам для записи, или укажите другую папку блокировок в переменной окружения "
                        "FIREBIRD_LOCK, одну и ту же для программы, утилиты резервного копирования и заданий cron.")
             .arg(locked),
         "", locked + QStringLiteral("/fblock")},
        {"a lock folder on a full disk, with the database",
         [&] {
             // The database has to be written before the disk is filled; afterwards there is no
             // room for it, nor for the lock folder beside it.
             write(onFullDisk, good);
             EXPECT_TRUE(disk.Fill());
             return onFullDisk;
         },
         QStringLiteral("На диске, где находится папка \"%1/fblock\", не осталось свободного места.").arg(disk.Path()),
         "", disk.FilePath(QStringLiteral("fblock"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Fault);
        const QString path = c.Make();
        QString message;
        // The lock folder is given through the environment, which has to be set before the engine
        // starts, so these cases need a fresh process. If the engine dies there, it takes the
        // child with it and not this test run.
        if (!c.LockFolder.isEmpty()) {
            // Removes the message of the previous child. If the next one dies before writing its
            // own, Bytes gives an empty text and the comparison below fails instead of passing on
            // old words.
            QFile::remove(root.filePath(QStringLiteral("message.txt")));
            TCrashChild child(QStringLiteral("StorageFaultChild.DISABLED_ConnectAsTheProgramsDo"), root.path());
            child.SetVariable(QStringLiteral("VELMORA_TEST_ENGINE_DATABASE"), path);
            child.SetVariable(QStringLiteral("FIREBIRD_LOCK"), c.LockFolder);
            child.SetVariable(QStringLiteral("VELMORA_TEST_DB_PATH"), path);
            ASSERT_TRUE(child.Start()) << child.Output();
            EXPECT_TRUE(child.WaitFor("done", 120000)) << child.Output();
            // Besides showing that the child did not crash, this wait makes sure that message.txt
            // has been flushed before it is read.
            EXPECT_EQ(child.WaitForEnd(60000), 0) << child.Output();
            message = QString::fromUtf8(Bytes(root.filePath(QStringLiteral("message.txt"))));
        } else {
            message = RaisedMessage([&] { Db.Storage->Connect(QString(), path, QString(), QString()); });
        }
        // The expected text must be the whole message or end at a line break, so a message that
        // runs on in the same line is not accepted.
        EXPECT_TRUE(message == c.Expected || message.startsWith(c.Expected + QStringLiteral("\r\n")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QLatin1String(c.EngineWords))) << message.toStdString();
        // Checked after each case: Connect must not create the absent folder in an attempt to open
        // the path.
        EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("missing")))) << "no folder made for a name";
    }
    // An immutable folder cannot be deleted, so the flag has to go before the temporary folder is
    // cleaned up.
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), locked});
}

// Rows of four thousand characters into W until one cannot be written;
// answers the message and the number of that row (0: none failed). The engine
// grows its file ahead of need: a few rows fit before the disk tells.
std::pair<QString, int> WriteUntilItFails(TCustomIBStorage &storage)
{
    // Made outside RaisedMessage, so a failure here leaves the function as an exception and is not
    // taken for a failed row. The table must not exist yet, which is why each use starts from a
    // fresh copy of the database.
    ExecSql(storage, QStringLiteral("CREATE TABLE W (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(4000))"));
    const QString text(4000, QLatin1Char('w'));
    // The ids run from 1 without gaps, so a failure at row 7 means that 6 rows went in before it.
    // The upper bound ends the loop when no write fails.
    for (int id = 1; id <= 5000; ++id) {
        const QString message = RaisedMessage([&] {
            ExecSql(storage, QStringLiteral("INSERT INTO W (ID, S) VALUES (:ID, :S)"), {TVariant(id), TVariant(text)});
        });
        if (!message.isEmpty())
            return {message, id};
    }
    return {QString(), 0};
}

// Child: writes into the database the parent names under a file-size limit a
// few pages past its end, and tells the message and the rows.
TEST(StorageFaultChild, DISABLED_WriteUnderAFileSizeLimit)
{
    const QString folder = CrashChildFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "started by StorageFaults only";
    const QString path = qEnvironmentVariable("VELMORA_TEST_DB_PATH");
    TKernelTestStorage storage;
    storage.Connect(QString(), path, QString(), QString());
    // By default this signal ends the process when a write passes the limit. Once it is ignored,
    // the write fails with an error that the engine can report.
    std::signal(SIGXFSZ, SIG_IGN);
    // Measured after connecting, so that the 64 KiB (65536 bytes) of growth are counted from the
    // size the file has with the connection open.
    const rlim_t size = rlim_t(QFileInfo(path).size() + 64 * 1024);
    const rlimit limit{size, size};
    // The limit holds for the whole process and, with the hard limit lowered too, an ordinary
    // process cannot raise it again. That is why this is done in a child.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    CrashChildReady();
    const auto [message, failed] = WriteUntilItFails(storage);
    // UNION ALL keeps both counts even when they are equal. If the very first row failed, both
    // would be 0 and a plain UNION would merge them into one.
    const auto counts = SqlColumn(storage, QStringLiteral("SELECT COUNT(*) FROM W WHERE ID = :ID UNION ALL "
                                                          "SELECT COUNT(*) FROM W"), {TVariant(failed)});
    storage.Disconnect();
    // The message goes last because it has line breaks of its own; the three numbers before it
    // take one line each.
    QFile f(folder + QStringLiteral("/result.txt"));
    if (f.open(QIODevice::WriteOnly))
        f.write(QStringList{QString::number(failed), counts.value(0).AsString(), counts.value(1).AsString(), message}
                    .join(u'\n')
                    .toUtf8());
    CrashChildSays("done");
}

// A write that finds no room is told in Russian with the database file, the
// engine's words after it, from the system's error the engine reports (not
// from its English words); the row is not half-written, the earlier ones stay.
TEST_F(StorageFaults, AWriteThatFindsNoRoomIsToldInRussianWithTheFileAndLeavesNoRow)
{
    const QByteArray good = Bytes(Db.Path);
    // The defaults stand for "nothing learned": a Failed of 0 stops the checks below, and -1 is a
    // count that no query can give.
    struct TResult
    {
        QString Message;
        int Failed = 0;
        qint64 FailedRows = -1, Rows = -1;
    };
    TSmallDisk disk(qint64(good.size()) + 4 * 1024 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Why.toStdString();
    const QString onDisk = disk.FilePath(QStringLiteral("vl.fdb"));
    // An ordinary folder is enough here, because the limit belongs to the child process and not to
    // the disk.
    QTemporaryDir limited;
    const QString underLimit = limited.filePath(QStringLiteral("vl.fdb"));
    const struct {
        const char *Cause;
        QString File;
        std::function<TResult()> Write;
        QString Expected;
    } cases[] = {
        {"a full disk", onDisk,
         [&] {
             TResult r;
             TKernelTestStorage storage;
             storage.Connect(QString(), onDisk, QString(), QString());
             // Filled only once the connection is open, so that the lack of room is met by a write
             // and not by the connecting.
             EXPECT_TRUE(disk.Fill());
             // std::tie assigns the pair to members that already exist; a structured binding would
             // declare new variables.
             std::tie(r.Message, r.Failed) = WriteUntilItFails(storage);
             const auto counts = SqlColumn(storage, QStringLiteral("SELECT COUNT(*) FROM W WHERE ID = :ID UNION ALL "
                                                                   "SELECT COUNT(*) FROM W"), {TVariant(r.Failed)});
             r.FailedRows = counts.value(0).AsInt64();
             r.Rows = counts.value(1).AsInt64();
             storage.Disconnect();
             return r;
         },
         QStringLiteral("На диске, где находится файл базы данных \"%1\", не осталось свободного места.")},
        {"a file-size limit", underLimit,
         [&] {
             TResult r;
             TCrashChild child(QStringLiteral("StorageFaultChild.DISABLED_WriteUnderAFileSizeLimit"), limited.path());
             child.SetVariable(QStringLiteral("VELMORA_TEST_DB_PATH"), underLimit);
             EXPECT_TRUE(child.Start()) << child.Output();
             EXPECT_TRUE(child.WaitFor("done", 120000)) << child.Output();
             EXPECT_EQ(child.WaitForEnd(60000), 0) << child.Output();
             const QStringList said = QString::fromUtf8(Bytes(limited.filePath(QStringLiteral("result.txt")))).split(u'\n');
             // A missing or shortened result leaves the defaults in place, and the check of Failed
             // then reports it. For example, "7", "0", "6" and the message lines give Failed 7,
             // FailedRows 0 and Rows 6, with the remaining lines joined again into the message.
             if (said.size() >= 4) {
                 r.Failed = said.at(0).toInt();
                 r.FailedRows = said.at(1).toLongLong();
                 r.Rows = said.at(2).toLongLong();
                 r.Message = said.mid(3).join(u'\n');
             }
             return r;
         },
         QStringLiteral("Файл базы данных \"%1\" превысил наибольший размер файла, допустимый в системе.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Cause);
        {
            // The inner scope closes and flushes the copy before Write connects to it. Both causes
            // thus start from the same database, without the table W.
            QFile f(c.File);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(good);
        }
        const TResult r = c.Write();
        // Without a failed row there is no message to compare and no count to expect, so the case
        // ends here.
        ASSERT_GT(r.Failed, 0) << "every row was written";
        EXPECT_TRUE(r.Message.startsWith(c.Expected.arg(c.File))) << r.Message.toStdString();
        EXPECT_TRUE(r.Message.contains(QLatin1String("Error while trying to write to file"))) << r.Message.toStdString();
        EXPECT_EQ(r.FailedRows, 0);
        // The rows before the failed one must all be there: a failure at row 7 has to leave
        // exactly 6.
        EXPECT_EQ(r.Rows, r.Failed - 1);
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
    // Changes the value in memory only; the file still holds the first one, which makes a partial
    // or lost write visible in the comparison.
    ini.DB->SetAttrValue(QStringLiteral("DatabaseName"), QStringLiteral("other.fdb"));
    // Without the write permission on the folder, nothing in it can be created, renamed or
    // deleted. The INI file's own permissions stay as they were.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    {
        const TFilePermissionsApply apply;
        ASSERT_TRUE(apply.Active());
        const QString message = RaisedMessage([&] { ini.Save(); });
        EXPECT_TRUE(message.startsWith(QStringLiteral("Не удалось записать файл настроек \"%1\"").arg(file)))
            << message.toStdString();
    }
    // The write permission is needed for the second Save and also for the temporary folder to be
    // removed at the end.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(Bytes(file), before);
    // Saves the same object without setting the value again: the failed attempt must not have
    // dropped the change it held.
    ini.Save();
    // A new object has nothing of the old one in memory, so the value it shows must have come from
    // the file.
    TApplicationIni reread;
    reread.SetFileName(file);
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.DB->DatabaseName, QStringLiteral("other.fdb"));
}

} // namespace
