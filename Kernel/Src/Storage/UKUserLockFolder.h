#pragma once
// Where the programs of one user keep their locks: the single-instance guards,
// the engine's lock tables and the backup utility's locks of server folders.
// Decided here alone, so that the program, its guard, the backup utility and
// the gbak they start meet in one folder in every session of the user.

#include <QString>

#include <functional>

// FIREBIRD_LOCK when the environment sets it, as the engine's own tools take
// it. Else in the cache of the account's home as the user database gives it,
// not by HOME, TMPDIR nor XDG_* (a desktop session, ssh, su -, sudo and cron
// set them apart): <home>/.cache/velmora/fblock; for an account whose home is
// missing or cannot be written, /tmp/velmora-fblock-<uid>.
QString UserLockFolder();

// UserLockFolder, made when missing (the user's alone), as the real folder
// it is (links resolved), which the engine, gbak and the guards then keep to.
// Raises EKernel naming the folder and what to do when it cannot be made, or
// when it, or a folder on its way from the root down, as given and as the
// links on it lead, belongs to a user other than this one and root, or others
// may write there (a folder of root's that only lets everybody keep their own
// names, as /tmp, aside), or a link on the way is another user's: that user
// could rename it or point it elsewhere and let a later start use lock tables
// of its own. The user's own link to his own folder serves. The folders are
// made along the way as checked, following no link: another user's link or
// folder put on it after the check is refused by name, never made in.
QString RequireUserLockFolder();

// Called by RequireUserLockFolder between the check of the way and the making
// of its folders, the moment another user's name put on the way meets: tests
// put one there.
void SetUserLockFolderWayCheckedHook(std::function<void()> hook);

// RequireUserLockFolder, or empty where it raises.
QString PrivateUserLockFolder();
