#include "UKEngineFileLock.h"

#include "UKException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Locks on bytes past any end a database file reaches, which nobody reads or
// writes: the engine's own lock on the file (flock) is another kind and never
// meets them. One byte is the gate through which every start checks and takes
// its lock, one at a time; each lock folder has a byte of its own after it.
constexpr off_t GateByte = off_t(1) << 62;
// Never locked: a start asks whether a lock over it is held, to tell how
// the file system keeps flock.
constexpr off_t KindByte = GateByte - 1;
constexpr off_t FirstFolderByte = GateByte + 1;
constexpr off_t FolderBytes = off_t(1) << 40;

// Two names of one folder are one lock table: the byte is the folder's identity.
off_t FolderByte(const QString &lockFolder)
{
    struct stat st{};
    QByteArray key;
    if (::stat(QFile::encodeName(lockFolder).constData(), &st) == 0)
        key = QByteArray::number(quint64(st.st_dev)) + ' ' + QByteArray::number(quint64(st.st_ino));
    else
        key = QFile::encodeName(QFileInfo(lockFolder).absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256);
    return FirstFolderByte + off_t(qFromLittleEndian<quint64>(hash.constData()) % quint64(FolderBytes));
}

// Locks of open file descriptions, not of processes: closing another
// descriptor of the file (the engine's) keeps them.
bool SetLock(int fd, short type, off_t start, off_t length, bool wait)
{
    struct flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    while (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) != 0)
        if (errno != EINTR)
            return false;
    return true;
}

// Whether another open file description, of any process, holds a lock on the bytes.
bool HeldElsewhere(int fd, off_t start, off_t length)
{
    if (length <= 0)
        return false;
    struct flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// Whether this process has the file open in another descriptor than Own:
// its engine keeps a file it attached, and may keep it a moment after.
bool OpenHere(const struct stat &file, int own)
{
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString &name : fds) {
        bool number = false;
        const int fd = name.toInt(&number);
        struct stat st{};
        if (number && fd != own && ::fstat(fd, &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino)
            return true;
    }
    return false;
}

// The type of the file system that keeps the file, as the system names it
// (nfs4, cifs); empty when it cannot be told.
QString FileSystemType(const struct stat &st)
{
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (!mounts.open(QIODevice::ReadOnly))
        return {};
    // "id parent major:minor root point options [optional...] - type source super-options"
    const QByteArray device = QByteArray::number(major(st.st_dev)) + ':' + QByteArray::number(minor(st.st_dev));
    for (const QByteArray &line : mounts.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() > 2 && fields[2] == device && dash > 0 && dash + 1 < fields.size())
            return QString::fromUtf8(fields[dash + 1]);
    }
    return {};
}

// Why a file that is there is not locked, in the user's words.
QString UnguardedText(int fd, const QString &file, TFlockKind kind)
{
    return FlockUncheckedText(fd, file, kind) + u' '
           + KTr("Программа не может проверить, не открыта ли база данных ядром с другой папкой блокировок, и "
                 "открывает ее без этой проверки. Запускайте программу, утилиту резервного копирования и задания cron "
                 "с одной и той же переменной окружения FIREBIRD_LOCK (или везде без нее) и не запускайте средства "
                 "Firebird вручную, пока база данных открыта: два ядра с разными блокировками повредили бы ее.");
}

// Whether an engine has the file attached: each holds a lock (flock) on it.
// Tried only by a start that finds no other start of ours on the file, whose
// engine could be attaching at that moment: the test blocks an attachment.
// Another test's lock lasts a moment; an engine's stays.
bool EngineAttached(const QString &file, const struct stat &st, int own)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (attempt > 0)
            QThread::msleep(20);
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        // A lock refused for another reason than a holder tells nothing.
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
        ::close(fd);
        if (free || OpenHere(st, own))
            return false;
    }
    return true;
}

} // namespace

// Told by the locks themselves, before this start holds any: where a flock
// is a lock of all the bytes, an engine's, or this start's own shared one
// held a moment (which stops no engine of ours attaching), shows as a lock of
// the whole file over a byte that nobody locks; elsewhere nothing can be seen
// there. An exclusive flock held elsewhere is waited out a little: for good,
// it is an engine the start refuses.
TFlockKind FlockKindOf(int fd, const QString &file)
{
    const auto wholeFileLockSeen = [fd](bool &seen) {
        struct flock lock{};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = KindByte;
        lock.l_len = 1;
        if (::fcntl(fd, F_OFD_GETLK, &lock) != 0)
            return false;
        seen = lock.l_type != F_UNLCK && lock.l_start == 0 && lock.l_len == 0;
        return true;
    };
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (attempt > 0)
            QThread::msleep(2);
        bool seen = false;
        if (!wholeFileLockSeen(seen))
            return TFlockKind::NoLocks;
        if (seen)
            return TFlockKind::OverBytes;
        const int probe = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        if (probe < 0)
            return TFlockKind::Apart;
        const bool shared = ::flock(probe, LOCK_SH | LOCK_NB) == 0;
        const bool held = !shared && errno == EWOULDBLOCK;
        if (shared)
            wholeFileLockSeen(seen);
        ::close(probe);
        if (!held)
            return seen ? TFlockKind::OverBytes : TFlockKind::Apart;
    }
    return TFlockKind::Apart;
}

bool BytesLockedElsewhere(int fd)
{
    struct flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

QString FlockUncheckedText(int fd, const QString &file, TFlockKind kind)
{
    struct stat st{};
    QString type = ::fstat(fd, &st) == 0 ? FileSystemType(st) : QString();
    type = type.isEmpty() ? KTr("файловой системе") : Format(KTr("файловой системе %s"), {type});
    const QString why = kind == TFlockKind::OverBytes
        ? KTr("где блокировка файла ядром базы данных совпадает с блокировками его байтов (так ее ведут NFS и SMB)")
        : KTr("где нельзя заблокировать файл");
    return Format(KTr("База данных \"%s\" находится в %s, %s."), {file, type, why});
}

TEngineFileLock::TEngineFileLock(const QString &databaseFile, const QString &lockFolder)
{
    const int fd = ::open(QFile::encodeName(databaseFile).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st{};
    const off_t mine = FolderByte(lockFolder);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    // Where the engine's lock on the file meets the locks here, they would
    // refuse every start, or hold one back until the engine lets go.
    const TFlockKind kind = FlockKindOf(fd, databaseFile);
    if (kind != TFlockKind::Apart || !SetLock(fd, F_WRLCK, GateByte, 1, true)) {
        m_unguarded = UnguardedText(fd, databaseFile, kind == TFlockKind::OverBytes ? kind : TFlockKind::NoLocks);
        ::close(fd);
        return;
    }
    SetLock(fd, F_RDLCK, mine, 1, false);
    const bool otherFolder = HeldElsewhere(fd, FirstFolderByte, mine - FirstFolderByte)
                             || HeldElsewhere(fd, mine + 1, FirstFolderByte + FolderBytes - mine - 1);
    const bool unknownEngine = !otherFolder && !HeldElsewhere(fd, mine, 1) && EngineAttached(databaseFile, st, fd);
    SetLock(fd, F_UNLCK, GateByte, 1, false);
    if (otherFolder) {
        ::close(fd);
        RaiseKernelErrorFmt(KTr("База данных \"%s\" уже открыта другой программой, ядро которой ведет блокировки в "
                                "другой папке (у нее другая переменная окружения FIREBIRD_LOCK; папка блокировок этой "
                                "программы — \"%s\"). Два ядра с разными папками блокировок повредили бы базу данных, "
                                "поэтому программа ее не открывает. Закройте ту программу или запустите эту с той же "
                                "переменной FIREBIRD_LOCK."),
                            {databaseFile, lockFolder});
    }
    if (unknownEngine) {
        ::close(fd);
        RaiseKernelErrorFmt(KTr("База данных \"%s\" уже открыта другой программой, которая ведет блокировки ядра не "
                                "так, как эта: предыдущей версией программы или утилиты резервного копирования либо "
                                "средством Firebird, запущенным вручную. Два ядра с разными блокировками повредили бы "
                                "базу данных, поэтому программа ее не открывает. Закройте ту программу и запустите "
                                "эту снова."),
                            {databaseFile});
    }
    m_fd = fd;
}

TEngineFileLock::~TEngineFileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
