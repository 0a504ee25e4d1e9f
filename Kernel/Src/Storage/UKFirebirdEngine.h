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

// Sets FIREBIRD, FIREBIRD_LOCK and FIREBIRD_TMP (the engine's temporary files
// in the user's TMPDIR, else /tmp) for this process and the programs it starts,
// the lock folder being RequireUserLockFolder (UKUserLockFolder.h). Only the
// first call of either set-up takes effect: the engine reads both once. Raises
// EKernel when the engine folder cannot be prepared or the lock folder is not
// the user's own. Empty trace files that engines killed earlier left in the
// lock folder are removed.
void SetupFirebirdEngine();
// The same with a lock folder of the caller's (tests, benchmarks).
void SetupFirebirdEngineWithLocks(const QString &lockFolder);

// Raises EKernel naming the lock folder when the engine cannot keep its lock
// files there: its file system has no room for them, or the largest file the
// program may write (ulimit -f) is smaller than they are. The engine maps them
// into memory, and a mapped page that finds no room kills the process with
// SIGBUS.
void RequireRoomForEngineLocks();

// The folder FIREBIRD points at, empty before the set-up.
QString FirebirdEngineFolder();
QString FirebirdLockFolder();

// The client library's entry point, after the set-up.
Firebird::IMaster *FirebirdMaster();

// Stops the engine's threads; called once at the end of a program that used it.
void ShutdownFirebirdEngine();
