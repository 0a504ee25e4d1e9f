#pragma once
// Embedded engines keep a database file whole only through one lock table:
// two engines whose lock folders differ (another FIREBIRD_LOCK, another
// version of the programs) would both write the file, each unaware of the
// other's pages. So every process of ours holds this lock on a local database
// file while its engine, or a gbak it runs, has the file attached: a lock on
// the file itself, which whatever name reaches it (a link, a hard link, a bind
// mount) and whatever environment or home a start has, every start meets.

#include <QString>

class TEngineFileLock
{
public:
    // Locks DatabaseFile for an engine with LockFolder. Raises EKernel naming
    // the file when an engine with another lock folder holds it, or when an
    // engine that holds no such lock has it attached (the previous version of
    // the programs, or the engine's own tools run by hand). A file that is not
    // there or cannot be written is not locked: the engine says what it finds.
    // Nor is one whose file system takes no locks, or keeps the engine's lock
    // on the file as a lock of all its bytes (NFS, SMB): Unguarded says so.
    TEngineFileLock(const QString &databaseFile, const QString &lockFolder);
    ~TEngineFileLock();
    TEngineFileLock(const TEngineFileLock &) = delete;
    TEngineFileLock &operator=(const TEngineFileLock &) = delete;

    bool IsHeld() const { return m_fd >= 0; }
    // The open file description that holds the lock: a child that keeps it
    // (gbak) holds the lock as long as it runs.
    int Descriptor() const { return m_fd; }

    // Why a file that is there could not be locked, naming its file system,
    // for the user (the standard error, a log); empty otherwise.
    const QString &Unguarded() const { return m_unguarded; }

private:
    int m_fd = -1;
    QString m_unguarded;
};

// How the file system of a database file keeps the engines' lock on the file (flock).
enum class TFlockKind
{
    Apart,     // apart from locks of bytes, as local file systems do
    OverBytes, // as a lock of all the file's bytes (NFS, SMB): it meets every lock of bytes
    NoLocks,   // no lock of bytes can be taken at all
};

// Told for the open database file by the locks themselves, before the caller holds any on it.
TFlockKind FlockKindOf(int fd, const QString &file);
// Where flock is kept over bytes: whether another open file description holds a lock on any
// of the file's bytes, as an engine that has the file attached does there.
bool BytesLockedElsewhere(int fd);
// Why the engines' lock on the open database file cannot be checked where its file system
// keeps it as Kind (OverBytes or NoLocks), naming the file system: the first sentence of a
// message for the user.
QString FlockUncheckedText(int fd, const QString &file, TFlockKind kind);
