#pragma once
// A local database holds the household's books: the programs use it only when
// it is their user's own file and nobody else may read or write it.

#include <QString>

// Passes when DatabaseFile is not there (yet) or is this user's file that no
// one else may read or write; such a file that others may read or write is
// made the owner's alone (0600) first. Raises EKernel naming the file and what
// is wrong for a file of another user, and for one that cannot be made private.
void RequirePrivateDatabaseFile(const QString &databaseFile);
