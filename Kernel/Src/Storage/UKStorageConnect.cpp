#include "UKStorageConnect.h"
#include "UKObjectAsIni.h"

#include <QCoreApplication>

void ConnectStorage(IStorage &storage, const QString &subfolder)
{
    TApplicationIni ini(QCoreApplication::applicationFilePath(), subfolder);
    ini.Load();
    ini.DB->Connect(storage);
}
