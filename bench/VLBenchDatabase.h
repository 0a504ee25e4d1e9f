#pragma once
// What the benchmarks of the program's own units share: the process set up
// as the program's start-up sets it up (engine, upper-case mirrors, registry
// modules), and a fresh copy of the template database behind the program's
// storage, the process-wide storage of the run.

#include "BenchRunFolder.h"
#include "UKFirebirdEngine.h"
#include "UKRegistry.h"
#include "UKRegistryItemDM.h"
#include "UKRegistryUpperMirror.h"
#include "UKType.h"
#include "UVLIBStorage.h"
#include "VlTemplateRestore.h"

#include <QDir>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <cstdlib>

inline void SetUpBenchProcess()
{
    std::setlocale(LC_ALL, "");
    SetupFirebirdEngineWithLocks(BenchRunFolder());
    static const TRegistryUpperMirrorChangeHandlerPtr mirrors = TRegistryUpperMirrorChangeHandler::Install(GetRegistry());
    GetRegistryDataModules().CreateAll();
}

struct TVLBenchDatabase
{
    QTemporaryDir Dir;
    std::shared_ptr<TIBStorage> Storage;

    TVLBenchDatabase()
    {
        const QString path = Dir.filePath(QStringLiteral("vl.fdb"));
        const QString error = RestoreTemplateDatabase(path);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            std::abort();
        }
        Storage = std::make_shared<TIBStorage>();
        Storage->Connect(QString(), path, QString(), QString());
        SetDefaultStorage(Storage);
    }

    // A reference book item of class T with just a name.
    template <class T>
    TId NewNamed(const QString &name)
    {
        T o;
        o.SetAttrValue("Name", name);
        o.Save();
        return o.Id();
    }
};
