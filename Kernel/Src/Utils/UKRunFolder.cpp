#include "UKRunFolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char *const HoldName = ".held";

int OpenHold(const QString &folder, int flags)
{
    return ::open(QFile::encodeName(folder + u'/' + QLatin1String(HoldName)).constData(),
                  flags | O_CLOEXEC | O_NOFOLLOW, 0600);
}
} // namespace

TRunFolder::TRunFolder()
{
    if (!m_dir.isValid())
        return;
    m_holdFd = OpenHold(m_dir.path(), O_RDWR | O_CREAT | O_EXCL);
    if (m_holdFd >= 0 && ::flock(m_holdFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_holdFd);
        m_holdFd = -1;
    }
}

TRunFolder::~TRunFolder()
{
    // Removed while still held, so that no sweeping run takes it in between.
    m_dir.remove();
    if (m_holdFd >= 0)
        ::close(m_holdFd);
}

void RemoveStaleRunFolders()
{
    // QTemporaryDir's default name: the program's name and six characters.
    const QString prefix = QCoreApplication::applicationName() + u'-';
    const QDir temp(QDir::tempPath());
    const QStringList names = temp.entryList({prefix + QStringLiteral("??????")}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A minute's grace: a run holds its folder a moment after making it.
    const QDateTime minuteAgo = now.addSecs(-60), dayAgo = now.addDays(-1);
    for (const QString &name : names) {
        const QString folder = temp.filePath(name);
        struct stat st{};
        if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
            || QDateTime::fromSecsSinceEpoch(st.st_mtime, Qt::UTC) > minuteAgo)
            continue;
        const int fd = OpenHold(folder, O_RDONLY);
        if (fd < 0) {
            if (errno == ENOENT && QDateTime::fromSecsSinceEpoch(st.st_mtime, Qt::UTC) < dayAgo)
                QDir(folder).removeRecursively();
            continue;
        }
        // Held by nobody: its run is gone. Removed under the lock, so that a
        // run sweeping at the same time finds it held.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            QDir(folder).removeRecursively();
        ::close(fd);
    }
}
