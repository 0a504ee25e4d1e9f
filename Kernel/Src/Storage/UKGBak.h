#pragma once
// The one way both programs run Firebird's gbak: the main program restores
// its template on the first launch, the backup utility backs up and restores.

#include <QString>
#include <QStringList>

class TEngineFileLock;

// Where gbak is: a setting, by default the gbak found when the program was built.
QString GBakProgram();
void SetGBakProgram(const QString &path);

// The login gbak runs under: an empty user name is SYSDBA; with neither a user
// name nor a password, the storage's default administrator password.
struct TGBakLogin
{
    QString UserName;
    QString Password;
};
TGBakLogin GBakLogin(const QString &userName, const QString &password);

// Runs gbak with Arguments as they are and waits for it; answers its exit code
// (-1 when it crashed) and raises EKernel when it cannot start.
// - The engine is set up first, so that gbak, which inherits FIREBIRD and
//   FIREBIRD_LOCK, shares this program's firebird.conf and lock folder: two
//   lock folders on one database file let two engines write it uncoordinated.
//   For a local database (LocalDatabase; empty for one on a server) the lock
//   folder must have room for the engine's lock files (EKernel naming it), and
//   the caller holds the file's TEngineFileLock (FileLock) while gbak works on
//   a file that is there. gbak holds that lock with the caller: a caller killed
//   (a cron time limit, a logout) leaves no gbak attached without it.
// - Standard input is the null device: a truncated backup makes gbak ask for the
//   next volume, which must fail instead of waiting for ever.
// - The password goes only into gbak's environment (ISC_PASSWORD), never onto
//   its command line, which every user can read.
// - A UTF-8 locale, without which gbak fails on non-ASCII paths.
// - With Output, what gbak writes to its standard output and error goes there:
//   the prompt for a next volume (a cut backup) bypasses its log.
int RunGBakProcess(const QStringList &arguments, const QString &localDatabase, const QString &password,
                   QByteArray *output = nullptr, const TEngineFileLock *fileLock = nullptr);

// The message of a failed gbak run: its cause in the user's words with the file
// or the server it concerns, when the output (its log and console) or the
// system tells one (no space, a file too large, a folder that cannot be
// written, a cut backup, a database damaged, missing or out of reach, a server
// that refused), then CodeLine, then gbak's own last lines. Written is the file
// gbak writes, Read the one it reads; Code is its exit code, -1 when it
// crashed; Server and User name the server gbak worked through, if any.
QString GBakFailureMessage(const QString &codeLine, int code, const QString &output, const QString &written,
                           const QString &read, bool restoring, const QString &server = QString(),
                           const QString &user = QString());

// The folder part of a path on a server, with its separator ("/" or, for a
// server on Windows, "\\"); empty for an alias.
QString ServerFolderOf(const QString &databasePath);

// The server lacks the folder of a file it is to write there, or may not write in it.
QString ServerFolderClosedText(const QString &serverName, const QString &serverFile);

// The folder beside a local database in which a restore builds the new file,
// its owner's alone (0700): the engine makes every database it creates
// readable and writable by its group, whatever the umask, so the folder keeps
// everybody else out while gbak works and after a kill.
QString RestoreWorkFolder(const QString &databasePath);
// The file a restore of a local database builds before it replaces the database.
QString RestoreWorkFileName(const QString &databasePath);
// Removes what a killed restore of a local database left, as large as the
// database. The caller holds the database's single-instance guard, which every
// restore holds too: no restore is running.
void RemoveKilledRestoreLeftover(const QString &databasePath);
