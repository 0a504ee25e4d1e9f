#pragma once
// The embedded Firebird engine as the programs run it: our own firebird.conf
// (SuperClassic, so that the program, the backup utility and gbak can open
// one database together) with a copy of the engine's intl/ folder, and one
// lock folder per database folder. Everything here must happen before the
// first call into the client library.

#include <QString>

namespace Firebird {
class IMaster;
}

// Sets FIREBIRD and FIREBIRD_LOCK for this process and the programs it starts.
// The lock folder is LockFolder when given, else derived from the folder of
// DatabaseFile. Only the first call takes effect: the engine reads both once.
// Raises EKernel when the engine folder cannot be prepared.
void SetupFirebirdEngine(const QString &databaseFile, const QString &lockFolder = QString());

// The lock folder every process opening the database must share: beside the
// file that a link or ".." in DatabaseFile leads to.
QString FirebirdLockFolderFor(const QString &databaseFile);

// The folder FIREBIRD points at, empty before the set-up.
QString FirebirdEngineFolder();
QString FirebirdLockFolder();

// The client library's entry point, after the set-up.
Firebird::IMaster *FirebirdMaster();

// Stops the engine's threads; called once at the end of a program that used it.
void ShutdownFirebirdEngine();
