#pragma once
// A child whose flock(2) is kept as NFS and SMB keep it, through the plug-in
// tests/plugin/FlockOverBytes.cpp loaded before the system library, and the
// name of the file system that the messages about such a share give.

#include "CrashHarness.h"

#include <QProcess>

// The file system's type as util-linux tells it, empty when it cannot.
inline QString FileSystemTypeOf(const QString &path)
{
    QProcess findmnt;
    findmnt.start(QStringLiteral("findmnt"), {QStringLiteral("-n"), QStringLiteral("-o"), QStringLiteral("FSTYPE"),
                                              QStringLiteral("--target"), path});
    return findmnt.waitForFinished(30000) ? QString::fromUtf8(findmnt.readAllStandardOutput()).trimmed() : QString();
}

// Before the child starts.
inline void PreloadFlockOverBytes(TCrashChild &child)
{
    child.SetVariable(QStringLiteral("LD_PRELOAD"), QStringLiteral(VELMORA_TEST_FLOCK_OVER_BYTES));
    // The preloaded library comes before the sanitizer's runtime.
    child.SetVariable(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0:detect_leaks=0"));
}
