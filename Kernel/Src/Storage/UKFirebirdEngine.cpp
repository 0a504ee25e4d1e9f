#include "UKFirebirdEngine.h"
#include "UKException.h"
#include "UKUtil.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>
#include <dlfcn.h>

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

QString FirebirdLockFolderFor(const QString &databaseFile)
{
    // Beside the file itself, not beside a link to it: engines that open one
    // file through two paths must meet in one lock folder, or each writes its
    // own pages over the other's.
    return QFileInfo(CanonicalFilePath(databaseFile)).absolutePath() + QStringLiteral("/.fblock");
}

void SetupFirebirdEngine(const QString &databaseFile, const QString &lockFolder)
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
    QString lock = lockFolder;
    if (lock.isEmpty() && !databaseFile.isEmpty()) {
        // Beside the database, in its folder only: a folder that is not there
        // is not made for a name in the settings (the engine then says so).
        lock = FirebirdLockFolderFor(databaseFile);
        QDir().mkdir(lock);
    } else {
        if (lock.isEmpty())
            lock = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/velmora/fblock");
        QDir().mkpath(lock);
    }
    qputenv("FIREBIRD", QFile::encodeName(folder));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
    s.EngineFolder = folder;
    s.LockFolder = lock;
    s.Done = true;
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
