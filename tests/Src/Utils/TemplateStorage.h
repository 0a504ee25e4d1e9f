#pragma once
// A fresh copy of the template database that the build made, restored the way
// the first start restores it, behind the program's storage, which is the
// process-wide storage while the test runs.

#include "Schema/VlTemplateRestore.h"
#include "TestFirebirdEngine.h"
#include "UKStorage.h"
#include "UVLIBStorage.h"

#include "TestQueries.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class TTemplateStorageTest : public ::testing::Test
{
protected:
    // One restore per test program; every test works on its own copy.
    static QString RestoredTemplate()
    {
        static QTemporaryDir dir;
        static const QString error = [] {
            if (!dir.isValid())
                return QStringLiteral("no temporary folder");
            return RestoreTemplateDatabase(dir.filePath(QStringLiteral("vl.fdb")));
        }();
        return error.isEmpty() ? dir.filePath(QStringLiteral("vl.fdb")) : QString();
    }

    // The database every test copies; empty when it could not be made.
    virtual QString SourceDatabase() { return RestoredTemplate(); }

    void SetUp() override
    {
        const QString source = SourceDatabase();
        ASSERT_FALSE(source.isEmpty()) << "the source database could not be made";
        ASSERT_TRUE(Dir.isValid());
        Path = Dir.filePath(QStringLiteral("vl.fdb"));
        ASSERT_TRUE(QFile::copy(source, Path));
        QFile::setPermissions(Path, QFile::ReadOwner | QFile::WriteOwner);
        Storage = std::make_shared<TIBStorage>();
        Storage->Connect(QString(), Path, QString(), QString());
        SetDefaultStorage(Storage);
    }

    void TearDown() override
    {
        SetDefaultStorage(nullptr);
        Storage.reset();
    }

    void Exec(const QString &sql, const TVariantDynArray &params = {}) { ExecSql(*Storage, sql, params); }
    // The first column of every row.
    TVariantDynArray Column(const QString &sql, const TVariantDynArray &params = {})
    {
        return SqlColumn(*Storage, sql, params);
    }

    QTemporaryDir Dir;
    QString Path;
    std::shared_ptr<TIBStorage> Storage;
};
