#pragma once
// The backup engine: dated backup files of the main program's database made
// with gbak, optionally proved restorable, thinned out by the chosen
// periodicity within a folder size limit; and the restore. Everything works on
// the settings loaded by the start-up (BackupSettings); relative paths are
// relative to the main INI file's folder.

#include "UKSysTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

// Runs gbak once: a backup from the database into BackupFile, or a restore
// from BackupFile into the database ("-c -rep"). A server database goes
// through the server's service manager, so that paths are the server's.
// Raises EKernel on failure, with gbak's log when there is one.
void RunGBak(const QString &serverName, const QString &databaseName, const QString &backupFile,
             const QString &userName, const QString &password, bool isBackup);

// Backs the database up into FileName, then proves the file restorable when
// Verify is set. A file whose backup failed is removed; one that fails the
// proof stays. While gbak works the file and the proof's database carry the
// unfinished suffix; a later backup into the folder removes such leftovers.
void BackupDatabaseToFile(const QString &fileName);
// Makes a backup under a new dated name, thins the older ones when Thin is
// set, keeps the folder within its size limit; answers the new file's name.
QString MakeBackup(bool thin);
// Rebuilds the database from a backup file. A local database is restored into
// a new file beside it that replaces it only once gbak succeeded; a server
// database is restored over only once a restore of the file under a new name
// on the server succeeded (that copy is dropped again). Refused while another
// program uses the database.
void RestoreDatabase(const QString &fileName);

// The utility's log beside the main INI file, named after the utility
// (Backup.log): a dated line for each unattended run, gbak's errors included.
// Runs only ever add to it, whether or not they hold a backup folder's lock;
// gbak itself writes into a file of its run's own.
QString BackupLogFile();
// Adds a dated line to the log; nothing when the settings are not loaded or
// the log cannot be written.
void AppendToBackupLog(const QString &text);

// Ends the names of files that a backup or a restore has not finished yet.
QString UnfinishedSuffix();

// Raises EKernel with the system's text for an errno value.
[[noreturn]] void RaiseSystemError(int error);
// Raises EKernel saying in the user's words why FileName could not be written
// (no room, too large, a folder that cannot be written), with the path.
[[noreturn]] void RaiseFileError(int error, const QString &fileName);

// The clean-up rules; NewFile is never deleted by them.
void ThinOutBackups(const QString &newFile);
void LimitBackupFolderSize(const QString &newFile);

// Creates the backup folder when it is missing. Backups hold the household's
// data: with a local database the folder is its owner's alone (0700), and so
// are the backups in it (0600), whatever the umask.
void MakeBackupFolder(const QString &folder);
// The backup folder, absolute.
QString BackupFolder();
// Whether this computer sees a folder as its own: it can list it and write in
// it. A server's backup folder is mostly not: the server writes it under its
// own account, elsewhere or closed to the household's accounts.
bool BackupFolderInSight(const QString &folder);
// Full names of the "*.fbk" files of the backup folder, in the folder's order.
QStringList ListBackupFiles();
// Backup files in the order they were made: by the minute their names give,
// then by their number ("_2" before "_10"); other names by their text.
int CompareBackupFileNames(const QString &a, const QString &b);
// Whether a file under a backup's name is surely none: empty, or a database
// (the empty one a server made to hold a name for a backup that never came).
// A file that cannot be read is not judged.
bool IsSurelyNoBackup(const QString &file);
// Sizes in bytes; 0 for a file that cannot be opened.
QList<qint64> GetFileSizes(const QStringList &files);
// "yyyy-mm-dd hh_nn.fbk"
QString BackupFileName(TDateTime dateTime);
// The date and time a backup file's name stands for.
bool TryGetBackupFileDate(const QString &fileName, TDateTime &dateTime);
