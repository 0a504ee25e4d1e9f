#include "UKFirebirdEngine.h"
#include "UKDatabaseFaults.h"
#include "UKException.h"
#include "UKTranslate.h"
#include "UKUserLockFolder.h"
#include "UKUtil.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {
const QByteArray ConfText = QByteArrayLiteral(
    "# The program's own engine configuration: several processes (the program,\n"
    "# the backup utility, gbak) open one database file together.\n"
    "ServerMode = SuperClassic\n"
    "# A server reached over the network gets neither the password nor the data\n"
    "# in the clear: it must encrypt the wire and take the Srp login.\n"
    "WireCrypt = Required\n"
    "AuthClient = Srp256, Srp\n");

struct TEngineState
{
    bool Done = false;
    QString EngineFolder;
    QString LockFolder;
};

TEngineState &State()
{
    static TEngineState s;
    return s;
}

// Debian keeps intl/ below the client library's folder.
QString SourceIntlFolder()
{
    QStringList candidates;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&Firebird::fb_get_master_interface), &info) && info.dli_fname) {
        const QString libDir = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalPath();
        candidates << libDir + QStringLiteral("/firebird/3.0/intl") << libDir + QStringLiteral("/../intl");
    }
    candidates << QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0/intl")
               << QStringLiteral("/usr/lib/aarch64-linux-gnu/firebird/3.0/intl")
               << QStringLiteral("/opt/firebird/intl");
    for (const QString &c : candidates)
        if (QFileInfo::exists(c + QStringLiteral("/libfbintl.so")))
            return QDir(c).canonicalPath();
    return {};
}

bool IsPrepared(const QString &folder)
{
    QFile conf(folder + QStringLiteral("/firebird.conf"));
    if (!conf.open(QIODevice::ReadOnly) || conf.readAll() != ConfText)
        return false;
    const QFileInfo intl(folder + QStringLiteral("/intl"));
    // a symlinked intl/ leaves the character sets unloaded
    return intl.isDir() && !intl.isSymLink() && QFileInfo::exists(folder + QStringLiteral("/intl/libfbintl.so"))
           && QFileInfo::exists(folder + QStringLiteral("/intl/fbintl.conf"));
}

// Empty when Folder is ready, else why not in the user's words. A file left
// half-written is removed: a full disk must not keep the next start's room.
QString Prepare(const QString &folder, const QString &sourceIntl)
{
    if (IsPrepared(folder))
        return {};
    if (sourceIntl.isEmpty())
        return Format(KTr("Не найдена папка intl ядра Firebird: установите пакет Firebird 3. Папка ядра \"%s\" "
                          "не подготовлена."),
                      {folder});
    auto failed = [&folder](int error) {
        if (error == ENOSPC || error == EDQUOT)
            return DiskFullText(folder);
        if (error == EFBIG)
            return Format(KTr("Не удается подготовить папку ядра базы данных \"%s\": файлы ядра больше "
                              "наибольшего размера файла, допустимого для программы (ulimit -f)."),
                          {folder});
        return Format(KTr("Не удается подготовить папку ядра базы данных \"%s\". Проверьте, что она доступна "
                          "вам для записи."),
                      {folder});
    };
    errno = 0;
    if (!QDir().mkpath(folder + QStringLiteral("/intl")))
        return failed(errno ? errno : EACCES);
    // Write through temporary names so that a concurrent start never sees half a file.
    auto put = [](const QString &target, const QByteArray &bytes) -> int {
        const QByteArray tmp = QFile::encodeName(target + QStringLiteral(".tmp")
                                                 + QString::number(QCoreApplication::applicationPid()));
        const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return errno;
        int error = 0;
        for (qsizetype done = 0; done < bytes.size() && !error;) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0)
                done += n;
            else if (n < 0 && errno != EINTR)
                error = errno;
        }
        if (::close(fd) != 0 && !error)
            error = errno;
        // rename(2) replaces atomically, also when another process raced us
        if (!error && std::rename(tmp.constData(), QFile::encodeName(target).constData()) != 0)
            error = errno;
        if (error)
            ::unlink(tmp.constData());
        return error;
    };
    for (const char *name : {"libfbintl.so", "fbintl.conf"}) {
        QFile src(sourceIntl + QLatin1Char('/') + QLatin1String(name)); // follows links: we copy contents
        if (!src.open(QIODevice::ReadOnly))
            return Format(KTr("Не удается прочитать файл \"%s\" ядра Firebird."), {src.fileName()});
        if (const int error = put(folder + QStringLiteral("/intl/") + QLatin1String(name), src.readAll()))
            return failed(error);
    }
    if (const int error = put(folder + QStringLiteral("/firebird.conf"), ConfText))
        return failed(error);
    return IsPrepared(folder) ? QString() : failed(EIO);
}

QString ProgramFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

// The lock table and the monitoring table take a megabyte each, filled as
// the engine goes.
constexpr quint64 EngineLockFileSize = 1024 * 1024;
constexpr quint64 EngineLockRoom = 2 * EngineLockFileSize;

// The configuration file of trace sessions that an engine makes when it is the
// first on its lock folder, named in the trace's shared memory, goes with the
// last engine; a killed one leaves it behind, and the next first engine makes
// another. With no engine on the folder (none holds the shared memory, which
// is also kept while these are removed) every empty one is stale. All under
// the engines' own gate of the folder (fb_init), taken as they take it: an
// engine that starts meanwhile waits for it, so it neither maps a trace table
// held here before it could size it (SIGBUS) nor makes its trace file between
// the look and the removal.
void RemoveStaleTraceFiles(const QString &lockFolder)
{
    QDir folder(lockFolder);
    const int gate = ::open(QFile::encodeName(folder.filePath(QStringLiteral("fb_init"))).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (gate < 0)
        return;
    while (::flock(gate, LOCK_EX) != 0)
        if (errno != EINTR) {
            ::close(gate);
            return;
        }
    std::vector<int> held;
    bool inUse = false;
    for (const QString &name : folder.entryList({QStringLiteral("fb*_trace")}, QDir::Files)) {
        const int fd = ::open(QFile::encodeName(folder.filePath(name)).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        held.push_back(fd);
        inUse = inUse || ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    }
    if (!inUse)
        for (const QFileInfo &file : folder.entryInfoList({QStringLiteral("fb_trace_??????")}, QDir::Files))
            if (file.size() == 0 && !file.isSymLink())
                QFile::remove(file.filePath());
    for (const int fd : held)
        ::close(fd);
    ::close(gate);
}

// Where the engine puts a sort that outgrows its memory: the user's own
// temporary folder, as other programs take it, not the engine's default /tmp.
// The configuration file may serve every user of the program's folder, so
// the folder goes in this process's environment, which gbak inherits.
QString UserTempFolder()
{
    const QString own = qEnvironmentVariable("TMPDIR");
    if (QDir::isAbsolutePath(own) && QFileInfo(own).isDir())
        return QDir::cleanPath(own);
    return QStringLiteral("/tmp");
}

void Setup(const QString &lock)
{
    TEngineState &s = State();
    if (s.Done)
        return;
    // A file-size limit (ulimit -f) below the database's size must fail the
    // write (EFBIG), which is told, not kill the process unseen; gbak and the
    // other programs started inherit it.
    std::signal(SIGXFSZ, SIG_IGN);
    const QString source = SourceIntlFolder();
    // Beside the programs when that folder is writable, else in the user's cache.
    QString folder = ProgramFolder() + QStringLiteral("/firebird");
    if (!Prepare(folder, source).isEmpty()) {
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                 + QStringLiteral("/velmora/firebird");
        const QString why = Prepare(folder, source);
        if (!why.isEmpty())
            RaiseKernelError(why);
    }
    if (!QFileInfo(lock).isDir() && ::mkdir(QFile::encodeName(lock).constData(), 0700) != 0)
        QDir().mkpath(lock);
    RemoveStaleTraceFiles(lock);
    qputenv("FIREBIRD", QFile::encodeName(folder));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
    qputenv("FIREBIRD_TMP", QFile::encodeName(UserTempFolder()));
    s.EngineFolder = folder;
    s.LockFolder = lock;
    s.Done = true;
}

} // namespace

void SetupFirebirdEngine()
{
    if (State().Done)
        return;
    Setup(RequireUserLockFolder());
}

void SetupFirebirdEngineWithLocks(const QString &lockFolder)
{
    Setup(lockFolder);
}

void RequireRoomForEngineLocks()
{
    const QString folder = FirebirdLockFolder();
    // Told in kilobytes, as bash's ulimit -f takes it.
    struct rlimit fileSize{};
    if (::getrlimit(RLIMIT_FSIZE, &fileSize) == 0 && fileSize.rlim_cur != RLIM_INFINITY
        && fileSize.rlim_cur < EngineLockFileSize)
        RaiseKernelErrorFmt(KTr("Наибольший размер файла, допустимый для программы (ulimit -f), — %d КБ, а ядру базы "
                                "данных нужны файлы блокировок по %d КБ в папке \"%s\". Увеличьте это ограничение "
                                "(например, ulimit -f unlimited) и запустите программу снова."),
                            {qint64(fileSize.rlim_cur / 1024), qint64(EngineLockFileSize / 1024), folder});
    // A folder not made (a full disk may refuse even that) is measured by the
    // one it would be in; one that cannot be looked at is for the engine to name.
    for (QString f = folder; !f.isEmpty();) {
        struct statvfs fs{};
        if (::statvfs(QFile::encodeName(f).constData(), &fs) == 0) {
            // A pseudo file system (/proc, /sys) has no blocks to fill: it is
            // no full disk, and what the engine meets there it names.
            if (fs.f_blocks > 0 && quint64(fs.f_bavail) * fs.f_frsize < EngineLockRoom)
                RaiseKernelError(DiskFullText(folder));
            return;
        }
        if (errno != ENOENT)
            return;
        const QString parent = QFileInfo(f).path();
        f = parent == f ? QString() : parent;
    }
}

QString FirebirdEngineFolder()
{
    return State().EngineFolder;
}

QString FirebirdLockFolder()
{
    return State().LockFolder;
}

Firebird::IMaster *FirebirdMaster()
{
    return Firebird::fb_get_master_interface();
}

void ShutdownFirebirdEngine()
{
    if (!State().Done)
        return;
    Firebird::IMaster *master = Firebird::fb_get_master_interface();
    Firebird::IProvider *prov = master->getDispatcher();
    Firebird::IStatus *status = master->getStatus();
    Firebird::CheckStatusWrapper st(status);
    prov->shutdown(&st, 0, fb_shutrsn_app_stopped);
    prov->release();
    status->dispose();
}
