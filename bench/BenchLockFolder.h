#pragma once
// The engine's lock folder of a benchmark run: a folder of the run's own in the
// temporary folder, so that a run never meets the engine of another, and
// removed when the process ends, so that it leaves nothing behind.

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace bench_lock_folder {
inline std::optional<QTemporaryDir> &Folder()
{
    static std::optional<QTemporaryDir> folder;
    return folder;
}
} // namespace bench_lock_folder

inline QString BenchLockFolder()
{
    std::optional<QTemporaryDir> &folder = bench_lock_folder::Folder();
    if (!folder)
        folder.emplace(QDir::tempPath() + QStringLiteral("/velmora-bench-fblock-XXXXXX"));
    return folder->path();
}

// Removes the folder now: for a process that ends without its exit handlers
// (a forked child's _exit), after the engine has been shut down.
inline void RemoveBenchLockFolder()
{
    bench_lock_folder::Folder().reset();
}
