#include "UBkUtil.h"

#include "UBkSettings.h"
#include "UKAppUniqueInstance.h"
#include "UKCustomIBStorage.h"
#include "UKDatabaseFaults.h"
#include "UKEngineFileLock.h"
#include "UKException.h"
#include "UKFirebirdEngine.h"
#include "UKGBak.h"
#include "UKRunFolder.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUserLockFolder.h"
#include "UKUtil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ibase.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

void RaiseSystemError(int error)
{
    RaiseKernelError(QString::fromLocal8Bit(std::strerror(error)));
}

void RaiseFileError(int error, const QString &fileName)
{
    const QString folder = QFileInfo(fileName).absolutePath();
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        RaiseKernelErrorFmt(KTr("На диске, где находится папка \"%s\", не осталось свободного места."), {folder});
    case EFBIG:
        RaiseKernelErrorFmt(KTr("Файл \"%s\" превысил наибольший размер файла, допустимый в системе."), {fileName});
    case EACCES:
    case EPERM:
    case EROFS:
        RaiseKernelErrorFmt(KTr("В папку \"%s\" нельзя записывать."), {folder});
    default:
        RaiseKernelError(QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral(": \"") + fileName + u'"');
    }
}

namespace {

QString IniFileName()
{
    return BackupSettings().FileName();
}

bool SameFileName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString DatabaseInUseMessage()
{
    return KTr("База данных используется другой программой. Закройте ее и повторите восстановление.");
}

// A connection that only reads the monitoring tables.
class TMonitorStorage : public TCustomIBStorage
{
public:
    qint64 NewId(const QString &) override { throw ENotImplemented(); }
};

// Whether a program other than this one is attached to a server's database.
// SYSDBA sees every attachment; the engine's own (garbage collector, cache
// writer) are system ones. A database that cannot be opened is nobody's:
// restoring it is what the user wants.
bool HasOtherAttachments(const QString &serverName, const QString &databasePath, const TGBakLogin &login)
{
    auto storage = std::make_shared<TMonitorStorage>();
    try {
        storage->Connect(serverName, databasePath, login.UserName, login.Password);
    } catch (const Exception &) {
        return false;
    }
    IQueryPtr q = storage->CreateQuery(QStringLiteral(
        "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
        "AND COALESCE(MON$SYSTEM_FLAG, 0) = 0"));
    q->Execute();
    const bool others = q->Next() && q->GetValue(0).AsInt64() > 0;
    q.reset();
    storage->Disconnect();
    return others;
}

// Every engine that has a database open holds a lock on its file (shared
// when several processes may share it, else exclusive). Getting the lock alone
// proves that nobody uses the database without attaching to it, which would
// rewrite its header page; holding it keeps others out until the rename.
// Where the file system keeps that lock as a lock of all the file's bytes
// (NFS, SMB) it cannot be had through a descriptor that only reads, but an
// engine's lock shows over the bytes; where no lock can be had the check
// cannot be made: Unchecked says so.
class TDatabaseFileLock
{
public:
    explicit TDatabaseFileLock(const QString &databasePath)
        : m_fd(::open(QFile::encodeName(databasePath).constData(), O_RDONLY | O_CLOEXEC))
    {
        if (m_fd < 0)
            return;
        TFlockKind kind = FlockKindOf(m_fd, databasePath);
        if (kind == TFlockKind::Apart) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
                return;
            m_inUse = errno == EWOULDBLOCK;
            if (m_inUse)
                return;
            kind = TFlockKind::NoLocks;
        }
        m_inUse = kind == TFlockKind::OverBytes && BytesLockedElsewhere(m_fd);
        if (!m_inUse)
            m_unchecked = FlockUncheckedText(m_fd, databasePath, kind) + u' '
                          + KTr("Утилита не может убедиться, что базу данных не использует другая программа, и "
                                "восстанавливает ее без этой проверки. Закройте программу на всех компьютерах, где "
                                "открыта эта база данных, и не открывайте ее до конца восстановления: то, что другая "
                                "программа запишет в базу данных во время восстановления, будет потеряно.");
    }
    ~TDatabaseFileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TDatabaseFileLock(const TDatabaseFileLock &) = delete;
    TDatabaseFileLock &operator=(const TDatabaseFileLock &) = delete;

    bool InUse() const { return m_inUse; }
    // What could not be checked, for the user; empty when the check was made.
    const QString &Unchecked() const { return m_unchecked; }

private:
    int m_fd;
    bool m_inUse = false;
    QString m_unchecked;
};

// Hands what gbak has written of a file to the disk while gbak still writes,
// a little at a time, so that the flush that makes the file durable before its
// rename finds little left to do. Otherwise the kernel may keep the whole file
// in memory (for up to half a minute) and that flush writes all of it after
// gbak has finished, while the user waits. No file name: nothing.
class TEarlyWriteback
{
public:
    explicit TEarlyWriteback(const QString &fileName)
        : m_file(QFile::encodeName(fileName))
    {
        if (!m_file.isEmpty())
            m_thread = std::thread([this] { Run(); });
    }
    ~TEarlyWriteback()
    {
        if (!m_thread.joinable())
            return;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    TEarlyWriteback(const TEarlyWriteback &) = delete;
    TEarlyWriteback &operator=(const TEarlyWriteback &) = delete;

private:
    void Run()
    {
        int fd = -1; // gbak may not have made the file yet
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(200), [this] { return m_stop; })) {
            if (fd < 0)
                fd = ::open(m_file.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd >= 0)
                ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); // starts the writing, waits for none
        }
        if (fd >= 0)
            ::close(fd);
    }

    QByteArray m_file;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};

// Restores a local database into a new file in its folder and puts it in place
// with rename(2) only after gbak succeeded: a failing or killed restore leaves
// the old database as it was, byte for byte. The new file has one name per
// database, so what a killed restore left is found and removed by the next
// one; the caller's guard keeps two restores of one database apart.
void RestoreLocalDatabase(const QString &databasePath, const QString &fileName, const TIniDBSection &db)
{
    const QString folder = QFileInfo(databasePath).absolutePath();
    QDir().mkpath(folder);
    RemoveKilledRestoreLeftover(databasePath);
    const QString work = RestoreWorkFolder(databasePath);
    if (::mkdir(QFile::encodeName(work).constData(), 0700) != 0)
        RaiseFileError(errno, work);
    const QString temp = RestoreWorkFileName(databasePath);
    try {
        {
            const TEarlyWriteback writeback(temp);
            RunGBak(QString(), temp, fileName, db.UserName, db.Password, false);
        }
        // The long flush comes before the old file is locked.
        if (!SyncToDisk(temp, false))
            RaiseSystemError(errno);
        const TDatabaseFileLock lock(databasePath);
        if (lock.InUse())
            RaiseKernelError(DatabaseInUseMessage());
        if (!lock.Unchecked().isEmpty()) {
            AppendToBackupLog(lock.Unchecked());
            WriteToStandardError(lock.Unchecked());
        }
        // The owner's alone, as the database it replaces was; the owner keeps
        // what he denied himself.
        const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        QFile::setPermissions(temp, QFileInfo::exists(databasePath) ? QFile::permissions(databasePath) & owner : owner);
        ReplaceFileDurably(temp, databasePath);
    } catch (...) {
        RemoveKilledRestoreLeftover(databasePath);
        throw;
    }
    QDir().rmdir(work);
}

// Backups into one folder run one at a time: a run holds the folder's lock
// from choosing its file's name to the end of its thinning, so that no run
// writes, renames or thins beside another, and a second run is refused at
// once rather than corrupting the first one's file. Under the lock nothing
// named unfinished belongs to a running backup: it is what killed ones left.
//
// A server's folder is the server's: it is neither made nor changed here.
// When this computer reaches it (the server is this computer, or shares the
// folder) the folder itself is locked; otherwise a lock of this user's named
// after the server and the folder keeps this computer's backups apart.
class TBackupFolderLock
{
public:
    explicit TBackupFolderLock(const QString &folder)
    {
        const QString server = BackupSettings().DB->ServerName.trimmed();
        if (server.isEmpty())
            MakeBackupFolder(folder);
        const bool reachable = server.isEmpty() || BackupFolderInSight(folder);
        m_folderItself = reachable;
        if (reachable)
            m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
        else
            m_fd = ::open(QFile::encodeName(ServerFolderLockFile(server, folder)).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0)
            RaiseSystemError(errno);
        if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(m_fd);
            RaiseKernelErrorFmt(KTr("В папку \"%s\" уже выполняется резервное копирование другой программой. "
                                    "Повторите его, когда оно закончится."),
                                {folder});
        }
        if (reachable)
            RemoveUnfinishedFiles(folder);
    }
    ~TBackupFolderLock() { ::close(m_fd); }
    TBackupFolderLock(const TBackupFolderLock &) = delete;
    TBackupFolderLock &operator=(const TBackupFolderLock &) = delete;

    // A note from a run that held the lock to the next one: what it may leave
    // behind if it is killed. Kept in the file of a lock of this user's; a
    // folder locked itself keeps none.
    QByteArray Note() const
    {
        QByteArray note;
        if (m_folderItself)
            return note;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::pread(m_fd, buffer, sizeof buffer, off_t(note.size()));
            if (n <= 0)
                return note;
            note.append(buffer, n);
        }
    }
    // Answers whether the note was written; one that was not costs no more
    // than what a kill leaves. A note cut by a kill still holds its earlier
    // lines whole, or parts of them after the new ones.
    bool SetNote(const QByteArray &note)
    {
        if (m_folderItself)
            return false;
        return ::pwrite(m_fd, note.constData(), size_t(note.size()), 0) == note.size()
               && ::ftruncate(m_fd, off_t(note.size())) == 0;
    }

private:
    static QString ServerFolderLockFile(const QString &server, const QString &folder)
    {
        // Every session of the user meets there.
        QString runtime = PrivateUserLockFolder();
        if (runtime.isEmpty())
            runtime = QDir::tempPath();
        const QByteArray name = QCryptographicHash::hash((server + u':' + folder).toUtf8(), QCryptographicHash::Sha256).toHex();
        return runtime + QStringLiteral("/velmora-backup-") + QString::fromLatin1(name.left(32)) + QStringLiteral(".lock");
    }

    static void RemoveUnfinishedFiles(const QString &folder)
    {
        const QStringList names = QDir(folder).entryList({u'*' + UnfinishedSuffix()}, QDir::Files | QDir::Hidden);
        for (const QString &name : names)
            QFile::remove(folder + u'/' + name);
    }

    int m_fd = -1;
    bool m_folderItself = false;
};

// A file of one's own for gbak to write into: a name already taken is an error, never shared.
void CreateWorkFileExclusively(const QString &fileName)
{
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        RaiseFileError(errno, fileName);
    ::close(fd);
}

} // namespace

QString BackupLogFile()
{
    QString name = QFileInfo(BackupProgramFile()).fileName();
    if (name.isEmpty())
        name = QStringLiteral("Backup");
    if (const int dot = name.lastIndexOf(u'.'); dot > 0)
        name.truncate(dot);
    return ExpandRelativePath(name + QStringLiteral(".log"), IniFileName());
}

void AppendToBackupLog(const QString &text)
{
    try {
        // One write of the whole line, appended: the lines of runs that end
        // at one moment never mix.
        const QString name = BackupLogFile();
        QDir().mkpath(QFileInfo(name).absolutePath());
        QFile log(name);
        if (log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text | QIODevice::Unbuffered))
            log.write((FormatDateTime(u"yyyy-mm-dd hh:nn:ss ", Now()) + QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")) + u'\n').toUtf8());
    } catch (const Exception &) {
        // No settings, no log: the caller reports the error otherwise too.
    }
}

QString UnfinishedSuffix()
{
    return QStringLiteral(".unfinished");
}

namespace {

enum class TGBakJob { Backup, Restore, Create };

// gbak run through a service manager answers 0 also when the server's gbak
// gave up half-way (a truncated backup restores the rows it holds and stops):
// there the verbose log tells, by its errors and by the closing step a whole
// restore always reaches.
bool LogTellsOfFailure(const QString &log)
{
    return log.contains(QLatin1String("gbak: ERROR"), Qt::CaseInsensitive)
        || log.contains(QLatin1String("Exiting before completion"), Qt::CaseInsensitive);
}

bool LogTellsOfWholeRestore(const QString &log)
{
    return log.contains(QLatin1String("finishing, closing, and going home"), Qt::CaseInsensitive);
}

void RunGBakJob(const QString &serverName, const QString &databaseName, const QString &backupFile,
                const QString &userName, const QString &password, TGBakJob job)
{
    const TGBakLogin login = GBakLogin(userName, password);
    const QString server = serverName.trimmed();
    const QString database = server.isEmpty() ? ExpandRelativePath(databaseName, IniFileName()) : databaseName;

    QStringList args;
    if (job == TGBakJob::Backup)
        args << QStringLiteral("-t");
    else
        args << QStringLiteral("-c");
    if (job == TGBakJob::Restore)
        args << QStringLiteral("-rep");
    args << QStringLiteral("-user") << login.UserName;
    // gbak refuses a log that exists: a local run's log is a file in a folder
    // of this run's own, which no other run of the utility can have made
    // meanwhile. A server has no such file: it would open the path itself,
    // under its own account and on its own computer, and refuse the run.
    TRunFolder logFolder;
    QString log;
    if (server.isEmpty() && logFolder.IsValid()) {
        log = logFolder.FilePath(QStringLiteral("gbak.log"));
        args << QStringLiteral("-y") << log;
    }
    // The server's own gbak does the work: the paths are the server's. Its
    // verbose log, which comes back over the service connection onto gbak's
    // output, is what shows whether it got to the end.
    if (!server.isEmpty())
        args << QStringLiteral("-v") << QStringLiteral("-se") << server + QStringLiteral(":service_mgr");
    if (job == TGBakJob::Backup)
        args << database << backupFile;
    else
        args << backupFile << database;

    int code = 0;
    QByteArray console;
    // Told as itself, not as gbak failing to start.
    std::unique_ptr<TEngineFileLock> engineLock;
    if (server.isEmpty()) {
        RequireRoomForEngineLocks();
        engineLock = std::make_unique<TEngineFileLock>(database, FirebirdLockFolder());
        if (!engineLock->Unguarded().isEmpty()) {
            AppendToBackupLog(engineLock->Unguarded());
            WriteToStandardError(engineLock->Unguarded());
        }
    }
    try {
        code = RunGBakProcess(args, server.isEmpty() ? database : QString(), login.Password, &console, engineLock.get());
    } catch (const Exception &e) {
        RaiseKernelErrorFmt(KTr("Не удалось запустить GBak (%s)"), {e.Message()});
    }
    QString output = QString::fromUtf8(console);
    if (!log.isEmpty()) {
        QFile f(log);
        if (f.open(QIODevice::ReadOnly))
            output = QString::fromUtf8(f.readAll()) + output;
    }
    const bool unfinished = !server.isEmpty() && job != TGBakJob::Backup && !LogTellsOfWholeRestore(output);
    if (code == 0 && !LogTellsOfFailure(output) && !unfinished)
        return;
    const bool restoring = job != TGBakJob::Backup;
    RaiseKernelError(GBakFailureMessage(code != 0 ? Format(KTr("GBak вернул код ошибки %d"), {code})
                                                  : KTr("GBak прервал восстановление, не закончив его"),
                                        code, output,
                                        restoring ? database : backupFile, restoring ? backupFile : database,
                                        restoring, server, login.UserName));
}

// Removes a database from the server; one that cannot be attached is not there.
void DropServerDatabase(const QString &serverName, const QString &databasePath, const TGBakLogin &login)
{
    auto storage = std::make_shared<TMonitorStorage>();
    try {
        storage->Connect(serverName, databasePath, login.UserName, login.Password);
    } catch (const Exception &) {
        return;
    }
    storage->DropDatabase();
}

void DropServerDatabaseQuietly(const QString &serverName, const QString &databasePath, const TGBakLogin &login)
{
    try {
        DropServerDatabase(serverName, databasePath, login);
    } catch (...) {
    }
}

// A new database name beside a server's database, for a restore that proves a backup.
QString ServerTempDatabase(const QString &databasePath, const QString &prefix)
{
    return ServerFolderOf(databasePath) + prefix + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".tmp");
}

// The server cannot rename its files for us: the backup is first restored
// under a new name beside the database, which proves it whole, and only then
// over the database itself. A bad backup leaves the database as it was.
void RestoreServerDatabase(const QString &server, const QString &fileName, const TIniDBSection &db)
{
    const TGBakLogin login = GBakLogin(db.UserName, db.Password);
    if (HasOtherAttachments(server, db.DatabaseName, login))
        RaiseKernelError(DatabaseInUseMessage());
    const QString temp = ServerTempDatabase(db.DatabaseName, QStringLiteral("restore_"));
    try {
        RunGBakJob(server, temp, fileName, db.UserName, db.Password, TGBakJob::Create);
    } catch (...) {
        DropServerDatabaseQuietly(server, temp, login);
        throw;
    }
    // The replacing restore can fail half-way and leave no database at all:
    // the proven copy then stays, and the user is told where it is.
    try {
        RunGBakJob(server, db.DatabaseName, fileName, db.UserName, db.Password, TGBakJob::Restore);
    } catch (const Exception &e) {
        RaiseKernelErrorFmt(KTr("%s\r\nВосстановленная копия базы данных сохранена на сервере: %s"),
                            {e.Message(), temp});
    }
    DropServerDatabase(server, temp, login);
}

// A server's backup is proven whole by the server itself: its file need not be
// reachable from this computer.
void VerifyServerBackup(const QString &server, const QString &fileName, const TIniDBSection &db)
{
    const QString temp = ServerTempDatabase(db.DatabaseName, QStringLiteral("verify_"));
    try {
        RunGBakJob(server, temp, fileName, db.UserName, db.Password, TGBakJob::Create);
    } catch (...) {
        DropServerDatabaseQuietly(server, temp, GBakLogin(db.UserName, db.Password));
        throw;
    }
    DropServerDatabase(server, temp, GBakLogin(db.UserName, db.Password));
}

} // namespace

void RunGBak(const QString &serverName, const QString &databaseName, const QString &backupFile,
             const QString &userName, const QString &password, bool isBackup)
{
    RunGBakJob(serverName, databaseName, backupFile, userName, password,
               isBackup ? TGBakJob::Backup : TGBakJob::Restore);
}

namespace {

// Base itself, then Base with "_1", "_2", ... before its ".fbk".
QString NumberedBackupName(const QString &base, int number)
{
    if (number == 0)
        return base;
    return base.left(base.size() - 4) + u'_' + QString::number(number) + QStringLiteral(".fbk");
}

// How many names a backup of one minute may try: far more than a household's
// computers make in a minute, so that running out tells of a folder whose
// names something else took.
constexpr int BackupNamesPerMinute = 100;

// The first of Base and its numbered names that Take gets: it answers true
// once it has the name, false when somebody else has it, and raises on any
// other failure.
QString TakeFirstFreeName(const QString &base, const std::function<bool(const QString &)> &take)
{
    for (int number = 0; number < BackupNamesPerMinute; ++number) {
        const QString name = NumberedBackupName(base, number);
        if (take(name))
            return name;
    }
    RaiseKernelErrorFmt(KTr("В папке \"%s\" нет свободного имени для резервной копии: имена от \"%s\" до \"%s\" уже "
                            "заняты. Удалите из папки лишние файлы или повторите резервное копирование через минуту."),
                        {QFileInfo(base).path(), QFileInfo(base).fileName(),
                         QFileInfo(NumberedBackupName(base, BackupNamesPerMinute - 1)).fileName()});
}

// Gives the finished file the name unless a file has it already (false), in
// one step: a kill leaves the finished file under its own name or under the
// backup's, never an empty file under the backup's. A file system that cannot
// rename so gets a second name, then loses the first (the unfinished one, which
// the next backup removes); one without second names (a FUSE share) gets the
// name made empty and exclusively first, then the file over it, where a kill in
// between leaves an empty file (which the window does not offer).
bool MoveUnderFreeName(const QString &finished, const QString &name)
{
    const QByteArray from = QFile::encodeName(finished);
    const QByteArray to = QFile::encodeName(name);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        if (::link(from.constData(), to.constData()) == 0) {
            ::unlink(from.constData());
            return true;
        }
        error = errno;
    }
    if (error == EPERM || error == ENOSYS || error == EOPNOTSUPP) {
        const int fd = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            if (::rename(from.constData(), to.constData()) == 0)
                return true;
            error = errno;
            ::unlink(to.constData());
        } else {
            error = errno;
        }
    }
    if (error == EEXIST)
        return false;
    RaiseFileError(error, name);
}

// Puts a finished backup in place under the first free numbered name of Base,
// durably, never in place of another backup, this computer's or one the server
// writes for another computer.
QString PlaceUnderFreeName(const QString &finished, const QString &base)
{
    if (!SyncToDisk(finished))
        RaiseFileError(errno, finished);
    const QString name = TakeFirstFreeName(base, [&](const QString &candidate) { return MoveUnderFreeName(finished, candidate); });
    SyncToDisk(QFileInfo(name).absolutePath(), true);
    return name;
}

// The moment the server made the database: what no other creation of a
// database under that name wrote.
QString CreationStamp(TCustomIBStorage &storage)
{
    IQueryPtr q = storage.CreateQuery(QStringLiteral("SELECT CAST(MON$CREATION_DATE AS VARCHAR(32)) FROM MON$DATABASE"));
    q->Execute();
    return q->Next() ? q->GetValue(0).AsString() : QString();
}

// Whether the login may back the database up: gbak does it for the
// database's owner and SYSDBA alone. Unknown counts as may.
bool MayBackUp(const QString &server, const QString &database, const TGBakLogin &login)
{
    try {
        auto storage = std::make_shared<TMonitorStorage>();
        storage->Connect(server, database, login.UserName, login.Password);
        IQueryPtr q = storage->CreateQuery(QStringLiteral(
            "SELECT COUNT(*) FROM MON$DATABASE WHERE CURRENT_USER IN ('SYSDBA', TRIM(MON$OWNER))"));
        q->Execute();
        const bool may = q->Next() && q->GetValue(0).AsInt64() > 0;
        q.reset();
        storage->Disconnect();
        return may;
    } catch (const Exception &) {
        return true;
    }
}

// Why the server did not create a backup's name, in the user's words when
// known, the engine's words after them. A login without the right to create
// is also told when it may not back the database up at all.
QString ServerClaimFailureMessage(const EFirebirdError &e, const QString &server, const QString &name,
                                  const QString &database, const TGBakLogin &login)
{
    QString cause;
    if (e.HasCode(isc_no_priv) && !MayBackUp(server, database, login))
        cause = NoRightsText(login.UserName, server, KTr("читать"),
                             KTr("резервную копию делает и восстанавливает только ее владелец или SYSDBA"), false)
                + u' '
                + KTr("Кроме того, резервная копия в папку, которую этот компьютер не видит, получает свободное имя "
                      "через сервер, и для этого у пользователя должно быть право CREATE DATABASE.");
    else if (e.HasCode(isc_no_priv))
        cause = Format(KTr("%s не разрешено создавать файлы на сервере (нет права CREATE DATABASE), а резервная копия "
                           "в папку, которую этот компьютер не видит, получает свободное имя через сервер. Дайте этому "
                           "пользователю право CREATE DATABASE или укажите в настройках соединения (UserName и "
                           "Password в Velmora.ini) пользователя, у которого оно есть."),
                       {LoginText(login.UserName, server)});
    else if (e.HasCode(isc_io_error))
        cause = ServerFolderClosedText(server, name);
    return cause.isEmpty() ? e.Message() : cause + QStringLiteral("\r\n") + e.Message();
}

// A name taken on the server for a backup, and the moment of the empty
// database that took it.
struct TServerClaim
{
    QString Name;
    QString Stamp;
};

// A claim as the lock's note keeps it for the next run: one line each.
QByteArray ClaimNote(const TServerClaim &claim)
{
    return (claim.Stamp + u'\t' + claim.Name + u'\n').toUtf8();
}

QList<TServerClaim> ClaimsInNote(const QByteArray &note)
{
    QList<TServerClaim> claims;
    for (const QByteArray &line : note.split('\n')) {
        // A line a kill cut holds no tab, or a stamp no database has.
        const int tab = line.indexOf('\t');
        if (tab > 0)
            claims.append({QString::fromUtf8(line.mid(tab + 1)), QString::fromUtf8(line.left(tab))});
    }
    return claims;
}

// Takes the first free numbered name of Base in a server's folder that this
// computer does not see: the server creates each name as a new, empty
// database, which it refuses where a file is already there (another
// computer's backup, or one being made) or while another computer holds the
// empty database it took the name with, and gbak then writes over it. The
// server tells a name taken only in words, so a refusal is told apart from a
// folder it cannot write by a name nobody has: created, that proves the folder.
TServerClaim ClaimFreeServerName(const QString &server, const QString &base, const QString &database,
                                 const TGBakLogin &login)
{
    const auto create = [&](const QString &name) {
        auto storage = std::make_shared<TMonitorStorage>();
        storage->ConnectCreating(server, name, login.UserName, login.Password);
        return storage;
    };
    QString stamp;
    const QString name = TakeFirstFreeName(base, [&](const QString &candidate) {
        std::shared_ptr<TMonitorStorage> storage;
        try {
            storage = create(candidate);
        } catch (const EFirebirdError &e) {
            if (e.HasCode(isc_obj_in_use))
                return false;
            if (e.HasCode(isc_io_error)) {
                try {
                    create(ServerTempDatabase(candidate, QStringLiteral("backup_")))->DropDatabase();
                    return false;
                } catch (const Exception &) {
                }
            }
            RaiseKernelError(ServerClaimFailureMessage(e, server, candidate, database, login));
        }
        stamp = CreationStamp(*storage);
        storage->Disconnect();
        return true;
    });
    return {name, stamp};
}

// Gives back the names that earlier runs claimed and left as the empty
// databases they claimed them with (a run killed before gbak wrote over its
// name). Only such a database goes: a backup written since cannot be attached,
// and a name claimed again since has another moment.
void GiveBackClaims(const QString &server, const QList<TServerClaim> &claims, const TGBakLogin &login)
{
    for (const TServerClaim &claim : claims) {
        try {
            auto storage = std::make_shared<TMonitorStorage>();
            storage->Connect(server, claim.Name, login.UserName, login.Password);
            if (CreationStamp(*storage) == claim.Stamp)
                storage->DropDatabase();
            else
                storage->Disconnect();
        } catch (const Exception &) {
        }
    }
}

// The backup itself, into Base, or into the first free numbered name of Base
// when FreeName is set; answers the file made. The caller holds the folder's Lock.
QString BackupLockedDatabase(TBackupFolderLock &lock, const QString &base, bool freeName)
{
    const TIniDBSection &db = *BackupSettings().DB;
    const QString server = db.ServerName.trimmed();
    const bool local = server.isEmpty();
    // gbak writes under a name of its own: a backup killed half-way must not
    // look like one that can be restored. A server's folder out of this
    // computer's reach cannot be renamed in: there gbak writes the name itself.
    const bool reachable = local || BackupFolderInSight(QFileInfo(base).absolutePath());
    const QString unfinished = base + UnfinishedSuffix();
    QString fileName = base;
    const TGBakLogin login = GBakLogin(db.UserName, db.Password);
    std::optional<TServerClaim> claim;
    try {
        try {
            if (!reachable && freeName) {
                // A name claimed is noted for the next run until gbak has
                // written over it: a run killed before leaves it to be given
                // back. Noted before the names of killed runs go, so that a
                // kill meanwhile leaves those to the next run too.
                const QByteArray left = lock.Note();
                claim = ClaimFreeServerName(server, base, db.DatabaseName, login);
                fileName = claim->Name;
                lock.SetNote(ClaimNote(*claim) + left);
                GiveBackClaims(server, ClaimsInNote(left), login);
                lock.SetNote(ClaimNote(*claim));
            }
            const QString written = reachable ? unfinished : fileName;
            // A server writes its own file, under its own account.
            if (local)
                CreateWorkFileExclusively(written);
            {
                const TEarlyWriteback writeback(local ? written : QString());
                RunGBak(db.ServerName, db.DatabaseName, written, db.UserName, db.Password, true);
            }
            if (claim)
                lock.SetNote({});
            if (local && !QFile::setPermissions(written, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
                RaiseFileError(errno, written);
            if (reachable && freeName)
                fileName = PlaceUnderFreeName(unfinished, base);
            else if (reachable)
                ReplaceFileDurably(unfinished, fileName);
        } catch (...) {
            // What gbak left is no backup; a name claimed on the server is
            // given back while it is still the empty database that took it.
            if (reachable)
                QFile::remove(unfinished);
            else if (claim)
                GiveBackClaims(server, {*claim}, login);
            throw;
        }
    } catch (const Exception &e) {
        RaiseKernelErrorFmt(KTr("Ошибка при резервном копировании базы данных:\r\n%s"), {e.Message()});
    }
    if (!BackupSettings().Backup->Verify)
        return fileName;
    try {
        if (!local) {
            VerifyServerBackup(server, fileName, db);
            return fileName;
        }
        const QString temp = fileName + QStringLiteral(".verifying") + UnfinishedSuffix();
        try {
            RunGBak(QString(), temp, fileName, db.UserName, db.Password, false);
        } catch (...) {
            QFile::remove(temp);
            throw;
        }
        QFile::remove(temp);
    } catch (const Exception &e) {
        RaiseKernelErrorFmt(KTr("Ошибка при проверке резервной копии:\r\n%s"), {e.Message()});
    }
    return fileName;
}

// The lock, with a refusal told as the backup's failure.
std::unique_ptr<TBackupFolderLock> LockBackupFolder(const QString &folder)
{
    try {
        return std::make_unique<TBackupFolderLock>(folder);
    } catch (const Exception &e) {
        RaiseKernelErrorFmt(KTr("Ошибка при резервном копировании базы данных:\r\n%s"), {e.Message()});
    }
}

} // namespace

void BackupDatabaseToFile(const QString &fileName)
{
    const auto lock = LockBackupFolder(QFileInfo(fileName).absolutePath());
    BackupLockedDatabase(*lock, fileName, false);
}

QString MakeBackup(bool thin)
{
    const auto lock = LockBackupFolder(BackupFolder());
    const QString name = BackupLockedDatabase(*lock, BackupFolder() + u'/' + BackupFileName(Now()), true);
    if (thin)
        ThinOutBackups(name);
    LimitBackupFolderSize(name);
    return name;
}

void RestoreDatabase(const QString &fileName)
{
    try {
        const TIniDBSection &db = *BackupSettings().DB;
        const QString server = db.ServerName.trimmed();
        // The program holds this guard while it runs; holding it here keeps it
        // from starting until the new database is in place.
        const IAppUniqueInstancePtr guard = CreateDatabaseInstanceGuard(db.ServerName, db.GetDatabasePath());
        if (guard->IsAlreadyRunning())
            RaiseKernelError(DatabaseInUseMessage());
        if (server.isEmpty()) {
            // The file itself is replaced, not a link to it.
            RestoreLocalDatabase(db.LocalDatabaseFile(), fileName, db);
        } else {
            RestoreServerDatabase(server, fileName, db);
        }
    } catch (...) {
        RaiseKernelErrorFmt(KTr("Ошибка при восстановлении базы данных:\r\n%s"), {GetExceptionMessage()});
    }
}

void ThinOutBackups(const QString &newFile)
{
    const TIniBackupSection &settings = *BackupSettings().Backup;
    const TBackupPeriodicity periodicity = settings.Periodicity;
    if (periodicity == TBackupPeriodicity::bpEachExit
        || (periodicity == TBackupPeriodicity::bpCustom && settings.Interval <= 0))
        return;
    TDateTime newDate;
    if (!TryGetBackupFileDate(newFile, newDate))
        return;
    const TDateTime customStart = DateOf(newDate) - double(settings.Interval);
    QList<std::pair<QString, TDateTime>> candidates;
    bool haveEarliest = false;
    TDateTime earliest;
    for (const QString &file : ListBackupFiles()) {
        TDateTime d;
        if (!TryGetBackupFileDate(file, d) || d > newDate || SameFileName(file, newFile))
            continue;
        bool remove = false;
        switch (periodicity) {
        case TBackupPeriodicity::bpDaily: remove = DateOf(d) == DateOf(newDate); break;
        case TBackupPeriodicity::bpWeekly: remove = StartOfTheWeek(d) == StartOfTheWeek(newDate); break;
        case TBackupPeriodicity::bpMonthly: remove = StartOfTheMonth(d) == StartOfTheMonth(newDate); break;
        case TBackupPeriodicity::bpCustom:
            if (d >= customStart) {
                candidates.append({file, d});
                if (!haveEarliest || d < earliest)
                    earliest = d;
                haveEarliest = true;
            }
            break;
        case TBackupPeriodicity::bpEachExit: break;
        }
        if (remove)
            QFile::remove(file);
    }
    // Within the interval only its oldest backup stays beside the new one.
    for (const auto &[file, d] : std::as_const(candidates))
        if (d != earliest)
            QFile::remove(file);
}

void LimitBackupFolderSize(const QString &newFile)
{
    const qint32 maxSize = BackupSettings().Backup->MaxFolderSize;
    if (maxSize <= 0)
        return;
    QStringList files = ListBackupFiles();
    std::sort(files.begin(), files.end(),
              [](const QString &a, const QString &b) { return CompareBackupFileNames(a, b) < 0; });
    const QList<qint64> sizes = GetFileSizes(files);
    qint64 sum = 0;
    for (qint64 s : sizes)
        sum += s;
    const qint64 limit = qint64(maxSize) * 1048576;
    for (int i = 0; i < files.size() && sum > limit; ++i) {
        if (sizes[i] == 0 || SameFileName(files[i], newFile))
            continue;
        if (std::remove(QFile::encodeName(files[i]).constData()) != 0)
            RaiseSystemError(errno);
        sum -= sizes[i];
    }
}

void MakeBackupFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        RaiseKernelErrorFmt(KTr("Не удается создать папку \"%s\"."), {folder});
    // A server's folder is the server's, written under its own account. What
    // the owner denied himself (a folder made read-only) stays denied.
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (BackupSettings().DB->ServerName.trimmed().isEmpty())
        QFile::setPermissions(folder, QFile::permissions(folder) & owner);
}

bool BackupFolderInSight(const QString &folder)
{
    // As this process acts: its effective user and capabilities.
    return ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), R_OK | W_OK | X_OK, AT_EACCESS) == 0
           && QFileInfo(folder).isDir();
}

QString BackupFolder()
{
    return QDir::cleanPath(ExpandRelativePath(BackupSettings().Backup->Folder, IniFileName()));
}

QStringList ListBackupFiles()
{
    const QString folder = BackupFolder();
    QStringList files;
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.fbk")},
                                                     QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString &name : names)
        files << folder + u'/' + name;
    return files;
}

namespace {
// A backup's name before its number, and the number (0 for none).
std::pair<QString, qint64> BackupNameKey(const QString &file)
{
    const QString name = QFileInfo(file).completeBaseName();
    static const QRegularExpression numbered(QStringLiteral("^(.{16})_(\\d{1,9})$"));
    TDateTime date;
    if (TryGetBackupFileDate(file, date))
        if (const QRegularExpressionMatch m = numbered.match(name); m.hasMatch())
            return {m.captured(1), m.captured(2).toLongLong()};
    return {name, 0};
}
} // namespace

int CompareBackupFileNames(const QString &a, const QString &b)
{
    const auto [stemA, numberA] = BackupNameKey(a);
    const auto [stemB, numberB] = BackupNameKey(b);
    if (const int c = stemA.compare(stemB, Qt::CaseInsensitive))
        return c;
    if (numberA != numberB)
        return numberA < numberB ? -1 : 1;
    return a.compare(b, Qt::CaseInsensitive);
}

bool IsSurelyNoBackup(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(20);
    if (head.isEmpty())
        return f.atEnd();
    // A database begins with its header page: its type 1, the page size at 16
    // and the Firebird version of its structure (flag 0x8000) at 18.
    if (head.size() < 20 || head[0] != 1)
        return false;
    const auto word = [&](int at) { return quint16(quint8(head[at]) | quint8(head[at + 1]) << 8); };
    const quint16 pageSize = word(16);
    return (word(18) & 0x8000) != 0 && pageSize >= 1024 && pageSize <= 32768 && (pageSize & (pageSize - 1)) == 0;
}

QList<qint64> GetFileSizes(const QStringList &files)
{
    QList<qint64> sizes;
    sizes.reserve(files.size());
    for (const QString &file : files) {
        QFile f(file);
        sizes << (f.open(QIODevice::ReadOnly) ? f.size() : 0);
    }
    return sizes;
}

QString BackupFileName(TDateTime dateTime)
{
    return FormatDateTime(u"yyyy-mm-dd hh_nn", dateTime) + QStringLiteral(".fbk");
}

bool TryGetBackupFileDate(const QString &fileName, TDateTime &dateTime)
{
    const QString name = QFileInfo(fileName).completeBaseName();
    if (name.size() < 16)
        return false;
    int parts[5];
    const int starts[5] = {0, 5, 8, 11, 14};
    const int lengths[5] = {4, 2, 2, 2, 2};
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        parts[i] = name.mid(starts[i], lengths[i]).toInt(&ok);
        if (!ok)
            return false;
    }
    TDateTime date;
    if (!TryEncodeDate(parts[0], parts[1], parts[2], date) || parts[3] < 0 || parts[3] > 23 || parts[4] < 0
        || parts[4] > 59)
        return false;
    dateTime = date + EncodeTime(parts[3], parts[4], 0, 0).Value;
    return true;
}
