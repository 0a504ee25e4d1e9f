#pragma once
// A small file system of the test's own (tmpfs), to see what a full disk does
// to the engine: mounting takes root, so a test without it is skipped with the
// reason. Unmounted (lazily, so that a file still open never keeps it) at the end.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/statvfs.h>

class TSmallDisk
{
public:
    explicit TSmallDisk(qint64 bytes)
    {
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
        if (!m_dir.isValid())
            Why = QStringLiteral("no temporary folder");
        else if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData()) != 0)
            Why = QStringLiteral("a tmpfs cannot be mounted here: ") + QString::fromLocal8Bit(std::strerror(errno));
        else
            m_mounted = true;
    }
    ~TSmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    TSmallDisk(const TSmallDisk &) = delete;
    TSmallDisk &operator=(const TSmallDisk &) = delete;

    bool Mounted() const { return m_mounted; }
    QString Path() const { return m_dir.path(); }
    QString FilePath(const QString &name) const { return m_dir.filePath(name); }

    // The bytes still free.
    qint64 Free() const
    {
        struct statvfs fs{};
        if (::statvfs(QFile::encodeName(m_dir.path()).constData(), &fs) != 0)
            return -1;
        return qint64(fs.f_bavail) * qint64(fs.f_frsize);
    }

    // Takes all the room but Left bytes with a file of its own.
    bool Fill(qint64 left = 0)
    {
        QFile filler(m_dir.filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        const QByteArray block(4096, 'f');
        for (qint64 free = Free(); free > left; free = Free()) {
            const qint64 size = std::min<qint64>(block.size(), free - left);
            if (filler.write(block.constData(), size) != size || !filler.flush())
                break;
        }
        return Free() <= left;
    }

    QString Why; // why it is not mounted

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};
