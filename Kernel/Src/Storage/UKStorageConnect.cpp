/*
 * Finds the INI file for a program, the running one unless another is given, loads it and passes
 * its database settings to the storage.
 */
#include "UKStorageConnect.h"
#include "UKObjectAsIni.h"

#include <QCoreApplication>

void ConnectStorage(IStorage &storage, const QString &subfolder)
{
    ConnectStorage(storage, QCoreApplication::applicationFilePath(), subfolder);
}

void ConnectStorage(IStorage &storage, const QString &programFile, const QString &subfolder)
{
    TApplicationIni ini;
    ini.SetFileName(TObjectAsIni::LocateIniFileFor(programFile, programFile, subfolder));
    ini.Load();
    ini.DB->Connect(storage);
}
