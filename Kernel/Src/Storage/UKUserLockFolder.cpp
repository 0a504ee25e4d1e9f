#include "UKUserLockFolder.h"

#include "UKDatabaseFaults.h"
#include "UKException.h"
#include "UKTranslate.h"
#include "UKUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The home of the account this process runs as, HOME only when the system knows none.
QString AccountHomeFolder()
{
    const QString home = UserDatabaseHomeFolder(::geteuid());
    return QDir::cleanPath(home.startsWith(QLatin1Char('/')) ? home : QDir::homePath());
}

// One name per account, which every session of it finds whatever its home.
QString AccountSharedLockFolder()
{
    return QStringLiteral("/tmp/velmora-fblock-%1").arg(::geteuid());
}

bool StatOf(const QString &path, struct stat &st)
{
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

// A folder another user could change under us: owned by a user other than
// this one and root, or writable by others, unless root's and sticky (others
// may add names there, never rename or remove ours).
bool IsOthersFolder(const struct stat &st)
{
    if (st.st_uid != 0 && st.st_uid != ::geteuid())
        return true;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0)
        return false;
    return st.st_uid != 0 || (st.st_mode & S_ISVTX) == 0;
}

// The way the system follows to Folder, name by name, links and ".." as it
// takes them: the first name on it that another user could change (a folder
// holding a name on the way, or a link of his: he could point it elsewhere
// between this check and the engine's use), and the real folder it leads to,
// the names not there yet after the deepest one that is.
struct TWay
{
    QString Real;
    QString Others;
    bool OthersIsLink = false;
};

TWay FollowWay(const QString &folder)
{
    TWay way;
    QStringList names = QDir::cleanPath(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString real = QStringLiteral("/");
    const auto join = [](const QString &path, const QString &name) {
        return (path == QLatin1String("/") ? QString() : path) + QLatin1Char('/') + name;
    };
    for (int links = 0; !names.isEmpty();) {
        const QString name = names.takeFirst();
        if (name == QLatin1String("."))
            continue;
        if (name == QLatin1String("..")) {
            real = QFileInfo(real).path();
            continue;
        }
        struct stat holder{};
        if (way.Others.isEmpty() && (::lstat(QFile::encodeName(real).constData(), &holder) != 0 || IsOthersFolder(holder)))
            way.Others = real;
        const QString path = join(real, name);
        struct stat st{};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
            real = path;
            for (const QString &rest : std::as_const(names))
                real = join(real, rest);
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            real = path;
            continue;
        }
        if (way.Others.isEmpty() && st.st_uid != 0 && st.st_uid != ::geteuid()) {
            way.Others = path;
            way.OthersIsLink = true;
        }
        char target[PATH_MAX];
        const ssize_t size = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
        // A loop of links, or one too long to follow, leads nowhere that can be made.
        if (size <= 0 || size_t(size) >= sizeof target || ++links > 40) {
            real = path;
            break;
        }
        if (target[0] == '/')
            real = QStringLiteral("/");
        names = QFile::decodeName(QByteArray(target, size)).split(QLatin1Char('/'), Qt::SkipEmptyParts) + names;
    }
    way.Real = real;
    return way;
}

// The lock folder itself: a folder, not a link, of this user's, that nobody else may write to.
bool IsOwnPrivateFolder(const QString &folder)
{
    struct stat st{};
    return ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode)
           && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The deepest of Folder and the folders above it that is there.
QString DeepestPresent(const QString &folder)
{
    QString path = QDir::cleanPath(folder);
    struct stat st{};
    while (!StatOf(path, st) && path != QLatin1String("/"))
        path = QFileInfo(path).path();
    return path;
}

// Whether the account's home keeps its lock folder: it does unless the home
// is missing, or it or the folders made in it are this user's (or root's)
// and cannot be written. A lock folder, or a folder on its way, that another
// user could change counts as kept: it is then refused by name, never passed
// over for a place where a start of another session would not look.
bool HomeKeeps(const QString &home, const QString &folder)
{
    const QString present = DeepestPresent(folder);
    if (present != home && !present.startsWith(home + QLatin1Char('/')))
        return false;
    struct stat st{};
    if (!StatOf(present, st) || !S_ISDIR(st.st_mode))
        return true;
    const TWay way = FollowWay(folder);
    if (!way.Others.isEmpty() || (present == QDir::cleanPath(folder) && !IsOwnPrivateFolder(way.Real)))
        return true;
    return ::faccessat(AT_FDCWD, QFile::encodeName(present).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Makes the folders from the deepest one there down to Folder, each the
// user's alone; answers 0 or the error of the one that could not be made.
int MakeFolders(const QString &folder)
{
    const QString present = DeepestPresent(folder);
    const QStringList names = QDir::cleanPath(folder).mid(present.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path = present == QLatin1String("/") ? QString() : present;
    for (const QString &name : names) {
        path += QLatin1Char('/') + name;
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
            return errno;
    }
    return 0;
}

QString AdviceText()
{
    return KTr("укажите другую папку блокировок в переменной окружения FIREBIRD_LOCK, одну и ту же для программы, "
               "утилиты резервного копирования и заданий cron");
}

} // namespace

QString UserLockFolder()
{
    const QString given = qEnvironmentVariable("FIREBIRD_LOCK");
    if (!given.isEmpty())
        return QDir::cleanPath(QFileInfo(given).absoluteFilePath());
    const QString home = AccountHomeFolder();
    const QString inHome = home + QStringLiteral("/.cache/velmora/fblock");
    return HomeKeeps(home, inHome) ? inHome : AccountSharedLockFolder();
}

QString RequireUserLockFolder()
{
    const QString folder = UserLockFolder();
    const bool given = !qEnvironmentVariable("FIREBIRD_LOCK").isEmpty();
    // Nothing is made inside a folder that another user could change.
    const TWay way = FollowWay(folder);
    if (way.OthersIsLink)
        RaiseKernelErrorFmt(KTr("Ссылка \"%s\" на пути к папке блокировок \"%s\" принадлежит другому пользователю: "
                                "он может направить ее на другую папку. Программа не открывает базу данных с такой "
                                "папкой блокировок. Удалите эту ссылку (если она чужая, то с правами администратора) "
                                "или %s."),
                            {way.Others, folder, AdviceText()});
    if (!way.Others.isEmpty())
        RaiseKernelErrorFmt(KTr("Папка \"%s\" на пути к папке блокировок \"%s\" принадлежит другому пользователю или "
                                "открыта для записи другим: он может подменить папку блокировок. Программа не "
                                "открывает базу данных с такой папкой блокировок. Закройте эту папку от других "
                                "(если она чужая, то с правами администратора) или %s."),
                            {way.Others, folder, AdviceText()});
    if (const int error = MakeFolders(way.Real)) {
        if (given)
            return folder;
        if (error == ENOSPC || error == EDQUOT)
            RaiseKernelError(DiskFullText(folder));
        RaiseKernelErrorFmt(KTr("Не удается создать папку блокировок \"%s\". Проверьте, что папка \"%s\" "
                                "существует и доступна вам для записи, или %s."),
                            {folder, QFileInfo(folder).path(), AdviceText()});
    }
    if (!IsOwnPrivateFolder(way.Real))
        RaiseKernelErrorFmt(KTr("Папка блокировок \"%s\" принадлежит другому пользователю или открыта для записи "
                                "другим. Программа не открывает базу данных с такой папкой блокировок. Удалите её "
                                "(если она чужая, то с правами администратора) или %s."),
                            {folder, AdviceText()});
    // The folder checked, not the way to it: whatever becomes of a link on
    // the way, the engine, gbak and the guards keep to this folder.
    return way.Real;
}

QString PrivateUserLockFolder()
{
    try {
        const QString folder = RequireUserLockFolder();
        return IsOwnPrivateFolder(folder) ? folder : QString();
    } catch (const Exception &) {
        return {};
    }
}
