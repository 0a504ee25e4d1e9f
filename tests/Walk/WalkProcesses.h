#pragma once
// The processes a walk leaves behind it: the program starts the backup utility
// detached, so the walk is not their parent and follows them by their ids.

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <csignal>
#include <sys/types.h>

namespace Walk {

// The fields of /proc/<pid>/stat after the command's closing parenthesis.
inline QList<QByteArray> ProcessStat(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    return close < 0 ? QList<QByteArray>() : line.mid(close + 2).split(' ');
}

// Running: there and not a zombie left for its parent.
inline bool ProcessRunning(qint64 pid)
{
    const QList<QByteArray> fields = ProcessStat(pid);
    return !fields.isEmpty() && fields[0] != "Z" && fields[0] != "X";
}

inline QByteArray ProcessCommandLine(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll().replace('\0', ' ') : QByteArray();
}

// Kills the process and every process below it (gbak under the utility).
inline void KillProcessTree(qint64 pid)
{
    QList<qint64> tree{pid};
    for (int i = 0; i < tree.size(); ++i)
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            bool number = false;
            const qint64 child = entry.toLongLong(&number);
            const QList<QByteArray> fields = number ? ProcessStat(child) : QList<QByteArray>();
            if (fields.size() > 1 && fields[1].toLongLong() == tree[i] && !tree.contains(child))
                tree << child;
        }
    for (qint64 p : tree)
        ::kill(pid_t(p), SIGKILL);
}

} // namespace Walk
