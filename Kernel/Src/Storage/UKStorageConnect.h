#pragma once
// Connecting the process's storage with the [DB] section of the program's INI file.

#include <QString>

class IStorage;

// Locates and loads the INI file named after the program (under Subfolder when
// given) and connects the storage with its [DB] values.
void ConnectStorage(IStorage &storage, const QString &subfolder);
// The same for the program file ProgramFile instead of this process's.
void ConnectStorage(IStorage &storage, const QString &programFile, const QString &subfolder);
