#include "UKFirebirdEngine.h"
#include "UKDatabaseFaults.h"
#include "UKException.h"
#include "UKTranslate.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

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

bool Prepare(const QString &folder, const QString &sourceIntl)
{
    if (IsPrepared(folder))
        return true;
    if (sourceIntl.isEmpty() || !QDir().mkpath(folder + QStringLiteral("/intl")))
        return false;
    // Write through temporary names so that a concurrent start never sees half a file.
    auto put = [](const QString &target, const QByteArray &bytes) {
        const QString tmp = target + QStringLiteral(".tmp") + QString::number(QCoreApplication::applicationPid());
        QFile f(tmp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            return false;
        f.close();
        // rename(2) replaces atomically, also when another process raced us
        return std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData()) == 0;
    };
    for (const char *name : {"libfbintl.so", "fbintl.conf"}) {
        QFile src(sourceIntl + QLatin1Char('/') + QLatin1String(name)); // follows links: we copy contents
        if (!src.open(QIODevice::ReadOnly))
            return false;
        if (!put(folder + QStringLiteral("/intl/") + QLatin1String(name), src.readAll()))
            return false;
    }
    return put(folder + QStringLiteral("/firebird.conf"), ConfText) && IsPrepared(folder);
}

QString ProgramFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}
} // namespace

QString FirebirdUserLockFolder()
{
    const QString given = qEnvironmentVariable("FIREBIRD_LOCK");
    if (!given.isEmpty())
        return given;
    // Not TMPDIR nor XDG_RUNTIME_DIR: cron and a desktop session set them apart.
    return QStringLiteral("/tmp/velmora-fblock-%1").arg(::geteuid());
}

namespace {

// The user's own lock folder, made when missing. One that another user owns
// or may write to is refused: its owner could hold or spoil the lock tables
// of the household's database.
void RequireOwnLockFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return; // the engine names the folder it cannot make
    struct stat st{};
    if (::lstat(path.constData(), &st) != 0)
        return;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        RaiseKernelErrorFmt(KTr("Папка блокировок \"%s\" принадлежит другому пользователю или открыта для записи "
                                "другим. Программа не открывает базу данных с такой папкой блокировок."),
                            {folder});
}

// The lock table and the monitoring table take a megabyte each, filled as
// the engine goes.
constexpr quint64 EngineLockRoom = 2 * 1024 * 1024;

void Setup(const QString &lock, bool ownFolder)
{
    TEngineState &s = State();
    if (s.Done)
        return;
    const QString source = SourceIntlFolder();
    // Beside the programs when that folder is writable, else in the user's cache.
    QString folder = ProgramFolder() + QStringLiteral("/firebird");
    if (!Prepare(folder, source)) {
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                 + QStringLiteral("/velmora/firebird");
        if (!Prepare(folder, source))
            RaiseKernelError(QStringLiteral("Cannot prepare the Firebird engine folder %1 (intl/ taken from \"%2\")")
                                 .arg(folder, source));
    }
    if (ownFolder)
        RequireOwnLockFolder(lock);
    else
        QDir().mkpath(lock);
    qputenv("FIREBIRD", QFile::encodeName(folder));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
    s.EngineFolder = folder;
    s.LockFolder = lock;
    s.Done = true;
}

} // namespace

void SetupFirebirdEngine()
{
    if (State().Done)
        return;
    const bool given = !qEnvironmentVariable("FIREBIRD_LOCK").isEmpty();
    Setup(FirebirdUserLockFolder(), !given);
}

void SetupFirebirdEngineWithLocks(const QString &lockFolder)
{
    Setup(lockFolder, false);
}

void RequireRoomForEngineLocks()
{
    const QString folder = FirebirdLockFolder();
    // A folder not made (a full disk may refuse even that) is measured by the
    // one it would be in; one that cannot be looked at is for the engine to name.
    for (QString f = folder; !f.isEmpty();) {
        struct statvfs fs{};
        if (::statvfs(QFile::encodeName(f).constData(), &fs) == 0) {
            if (quint64(fs.f_bavail) * fs.f_frsize < EngineLockRoom)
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
