#pragma once
// The resident memory of this process (Linux /proc) and its heap in use, for
// benchmarks that report them.

#include <QFile>
#include <QList>
#include <utility>

#include "HeapInUse.h"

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

// Resident memory of this process now, in MB, by kind: mapped files (the code
// of the program and of the libraries it links, shared with every process that
// maps them) and the process's own (heap, the engine's buffers, stacks).
struct TBenchResidentMb
{
    double Files = 0, Own = 0;
};
inline TBenchResidentMb BenchResidentMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    TBenchResidentMb mb;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QList<QByteArray> w = line.simplified().split(' ');
            if (w.size() >= 2 && w[0] == "RssFile:")
                mb.Files = w[1].toDouble() / 1024;
            else if (w.size() >= 2 && w[0] == "RssAnon:")
                mb.Own = w[1].toDouble() / 1024;
        }
    return mb;
}
