#pragma once
// A test or benchmark run's own home, so that it never reads or changes the
// household, settings or caches of whoever runs it. The program finds the home
// by HOME, the folders under it by the XDG variables (a desktop session sets
// them to the real ones) and, where HOME is missing, by the user database;
// the run's home answers all three, and the programs it starts inherit it.

#include <QString>

// Makes Home (made when missing) this process's home and the home of every
// program it starts: HOME names it, the XDG folders follow HOME, and the user
// database's entry of this account answers it as its home. Where no session's
// runtime folder is set (XDG_RUNTIME_DIR), a private one in Home stands for it.
void MoveIntoOwnHome(const QString &home);

// A test program started by another (a crash child) keeps the environment its
// parent gave it and the run's home as its account's home; false when this
// process is the run's first.
bool KeepInheritedOwnHome();

// The run's home, empty before either of the above.
QString OwnHome();
