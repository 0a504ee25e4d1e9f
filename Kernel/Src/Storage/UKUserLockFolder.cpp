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
#include <functional>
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

std::function<void()> &WayCheckedHook()
{
    static std::function<void()> hook;
    return hook;
}

// What making the folders of a way met.
struct TMade
{
    int Error = 0; // the error of a folder that could not be made
    // A name on the way that the check did not see: another user's folder or
    // link (or a link of the user's own, after which the way is to be checked again).
    QString Changed;
    bool ChangedIsLink = false;
    bool ChangedIsOthers = false;
    bool Private = false; // the last folder is the user's own, closed to others
};

// Makes the folders of the real way Folder, from the root down, each the
// user's alone, along descriptors that follow no link: a name put on the way
// after it was checked (another user's link or folder, in a folder where he
// may add names, as /tmp) is met, never followed or made in.
TMade MakeFolders(const QString &folder)
{
    TMade made;
    int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        made.Error = errno;
        return made;
    }
    QString path;
    for (const QString &name : QDir::cleanPath(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        struct stat holder{};
        if (::fstat(fd, &holder) != 0) {
            made.Error = errno;
            break;
        }
        if (IsOthersFolder(holder)) {
            made.Changed = path.isEmpty() ? QStringLiteral("/") : path;
            made.ChangedIsOthers = true;
            break;
        }
        path += QLatin1Char('/') + name;
        const QByteArray encoded = QFile::encodeName(name);
        const auto openNext = [&] {
            return ::openat(fd, encoded.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        };
        int next = openNext();
        if (next < 0 && errno == ENOENT) {
            if (::mkdirat(fd, encoded.constData(), 0700) != 0 && errno != EEXIST) {
                made.Error = errno;
                break;
            }
            next = openNext();
        }
        if (next < 0) {
            made.Error = errno;
            struct stat st{};
            if (::fstatat(fd, encoded.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
                made.Changed = path;
                made.ChangedIsLink = true;
                made.ChangedIsOthers = st.st_uid != 0 && st.st_uid != ::geteuid();
            }
            break;
        }
        ::close(fd);
        fd = next;
    }
    struct stat st{};
    made.Private = made.Error == 0 && made.Changed.isEmpty() && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)
                   && st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    ::close(fd);
    return made;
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
    for (int checks = 1;; ++checks) {
        // Nothing is made inside a folder that another user could change.
        TWay way = FollowWay(folder);
        TMade made;
        if (way.Others.isEmpty()) {
            if (const std::function<void()> &hook = WayCheckedHook())
                hook();
            made = MakeFolders(way.Real);
            if (made.ChangedIsOthers) {
                way.Others = made.Changed;
                way.OthersIsLink = made.ChangedIsLink;
            } else if (!made.Changed.isEmpty() && checks < 3) {
                // Another way now, through a link of the user's own put there meanwhile.
                continue;
            }
        }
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
        if (made.Error == ENOSPC || made.Error == EDQUOT)
            RaiseKernelError(DiskFullText(folder));
        if (made.Error != 0)
            RaiseKernelErrorFmt(KTr("Не удается создать папку блокировок \"%s\". Проверьте, что папка \"%s\" "
                                    "существует и доступна вам для записи, или %s."),
                                {folder, QFileInfo(folder).path(), AdviceText()});
        if (!made.Private)
            RaiseKernelErrorFmt(KTr("Папка блокировок \"%s\" принадлежит другому пользователю или открыта для записи "
                                    "другим. Программа не открывает базу данных с такой папкой блокировок. Удалите её "
                                    "(если она чужая, то с правами администратора) или %s."),
                                {folder, AdviceText()});
        // The folder checked, not the way to it: whatever becomes of a link on
        // the way, the engine, gbak and the guards keep to this folder.
        return way.Real;
    }
}

void SetUserLockFolderWayCheckedHook(std::function<void()> hook)
{
    WayCheckedHook() = std::move(hook);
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
