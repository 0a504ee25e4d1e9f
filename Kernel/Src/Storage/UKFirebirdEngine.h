#pragma once
// The embedded Firebird engine as the programs run it: our own firebird.conf
// (SuperClassic, so that the program, the backup utility and gbak can open
// one database together) with a copy of the engine's intl/ folder, and one
// lock folder per user. Everything here must happen before the first call
// into the client library.

#include <QString>

namespace Firebird {
class IMaster;
}

// Sets FIREBIRD and FIREBIRD_LOCK for this process and the programs it starts,
// the lock folder being FirebirdUserLockFolder. Only the first call of either
// set-up takes effect: the engine reads both once. Raises EKernel when the
// engine folder cannot be prepared or the lock folder is not the user's own.
void SetupFirebirdEngine();
// The same with a lock folder of the caller's (tests, benchmarks).
void SetupFirebirdEngineWithLocks(const QString &lockFolder);

// The lock folder that every process opening a database must share: the
// engine keys its lock files there on the file's device and inode, so that
// every name of one file (a link, a hard link in another folder, "..") meets
// in them. FIREBIRD_LOCK when the environment sets it, as the engine's own
// tools take it; else one folder in the cache of the account's home, whatever
// the environment, so that the program, a backup started by cron and gbak agree.
QString FirebirdUserLockFolder();

// FirebirdUserLockFolder, made when missing, when it is the user's and nobody
// else may write in it; else empty. Other per-user locks of the programs live
// there too, so that every session of the user meets them.
QString PrivateUserLockFolder();

// Raises EKernel naming the lock folder when its file system has no room for
// the engine's lock files: the engine maps them into memory, and a mapped
// page that finds no room on the disk kills the process with SIGBUS.
void RequireRoomForEngineLocks();

// The folder FIREBIRD points at, empty before the set-up.
QString FirebirdEngineFolder();
QString FirebirdLockFolder();

// The client library's entry point, after the set-up.
Firebird::IMaster *FirebirdMaster();

// Stops the engine's threads; called once at the end of a program that used it.
void ShutdownFirebirdEngine();
