#pragma once
// A real embedded database in a temporary folder for storage tests.

#include "FirebirdForcedWrites.h"
#include "TestFirebirdEngine.h"
#include "UKCustomIBStorage.h"

#include "TestQueries.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>


// The kernel knows no id generator; the program's storage brings one.
class TKernelTestStorage : public TCustomIBStorage
{
public:
    qint64 NewId(const QString &) override { throw ENotImplemented(); }
};

template <class TStorage = TKernelTestStorage>
class TTestDatabaseOf
{
public:
    TTestDatabaseOf()
    {
        Path = Dir.filePath(QStringLiteral("test.fdb"));
        QFile::copy(EmptyDatabase(), Path);
        QFile::setPermissions(Path, QFile::ReadOwner | QFile::WriteOwner);
        Storage = std::make_shared<TStorage>();
        Storage->Connect(QString(), Path, QString(), QString());
    }
    ~TTestDatabaseOf() { Storage.reset(); }

    void Exec(const QString &sql, const TVariantDynArray &params = {}) { ExecSql(*Storage, sql, params); }
    // The first column of every row.
    TVariantDynArray Column(const QString &sql, const TVariantDynArray &params = {})
    {
        return SqlColumn(*Storage, sql, params);
    }

    QTemporaryDir Dir;
    QString Path;
    std::shared_ptr<TStorage> Storage;

private:
    // Created once per process and copied: creating one takes seconds.
    static QString EmptyDatabase()
    {
        static QTemporaryDir dir;
        static const QString path = [] {
            const QString p = dir.filePath(QStringLiteral("empty.fdb"));
            TCustomIBStorage::CreateDatabase(p);
            SetForcedWrites(p, false);
            return p;
        }();
        return path;
    }
};
using TTestDatabase = TTestDatabaseOf<>;
