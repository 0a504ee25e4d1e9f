#pragma once
// The resident memory of this process (Linux /proc), for benchmarks that report it.

#include <QFile>
#include <QList>
#include <utility>

// Peak resident memory of this process so far, and now, in MB.
inline std::pair<double, double> BenchProcessMemoryMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    double peak = 0, now = 0;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QList<QByteArray> w = line.simplified().split(' ');
            if (w.size() >= 2 && w[0] == "VmHWM:")
                peak = w[1].toDouble() / 1024;
            else if (w.size() >= 2 && w[0] == "VmRSS:")
                now = w[1].toDouble() / 1024;
        }
    return {peak, now};
}
