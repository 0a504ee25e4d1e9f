#pragma once
// Why a database could not be opened, in the user's words with the file, the
// folder or the server concerned. The storage tells the faults by the
// engine's status codes, a gbak run by the engine's words in its output; both
// say them alike, and keep the engine's own last lines after them.

#include <QString>

#include <initializer_list>

enum class TDatabaseFault {
    None,
    Damaged,      // not a database, or cut short
    NotOpened,    // the file could not be opened: the file system tells why
    LockFolder,   // the engine's lock folder cannot be made or used
    LoginRefused, // the server does not know the user name or the password
    LoginFailed,  // the server refused the login itself (it offers no Srp)
    WireCrypt,    // the server would talk in the clear
    Unreachable,  // no server answers there
};

// Whether the engine's or gbak's words hold any of the phrases (any case).
bool EngineWordsSayAny(const QString &engineText, std::initializer_list<const char *> phrases);

// The fault the engine's words (as gbak prints them) tell; None when none known.
TDatabaseFault DatabaseFaultInWords(const QString &engineText);

// A database file that is no database or is cut short: what a backup and a
// start say of it alike.
QString DamagedDatabaseText(const QString &databaseFile);

// A local database's fault, with the file and what its folder shows now: a
// path too long to look up, the folder missing, a folder in the file's place,
// the file missing. Empty for the faults of servers and for None.
QString LocalDatabaseFaultText(TDatabaseFault fault, const QString &databaseFile);

// A server's fault with its name (and, for a refused login, the user's). Empty
// for the faults of local files and for None.
QString ServerFaultText(TDatabaseFault fault, const QString &serverName, const QString &userName);

// "Пользователю" and the login's name, with the server's for a login of one.
QString LoginText(const QString &userName, const QString &serverName);

// A login that may not work with the database as it was asked to, named (with
// the server, for a database on one), with what it may not do ("читать"), why,
// and which login to put into Velmora.ini. Grantable: rights given to that
// login on the database would do as well as its owner's login.
QString NoRightsText(const QString &userName, const QString &serverName, const QString &action, const QString &why,
                     bool grantable);

// No room left on the disk that holds Folder.
QString DiskFullText(const QString &folder);

// A database file that the engine could not write for want of room: the
// disk's full, or the file reached the largest size the system allows it.
// Empty for any other system error (an errno).
QString DatabaseFileFullText(int osError, const QString &databaseFile);
