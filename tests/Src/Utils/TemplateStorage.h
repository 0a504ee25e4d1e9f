#pragma once
// A fresh copy of the template database that the build made, restored the way
// the first start restores it, behind the program's storage, which is the
// process-wide storage while the test runs.

#include "TestFirebirdEngine.h"
#include "UKNotificationCollector.h"
#include "UKStorage.h"
#include "UVLIBStorage.h"

#include "TestQueries.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// Copies a database the build made (read-only, forced writes off) to a
// writable file of the caller's. Empty on success, else what went wrong.
inline QString CopyBuiltDatabase(const QString &source, const QString &databasePath)
{
    if (!QFile::exists(source))
        return QStringLiteral("the build made no ") + source;
    if (!QFile::copy(source, databasePath))
        return QStringLiteral("cannot copy %1 to %2").arg(source, databasePath);
    QFile::setPermissions(databasePath, QFile::ReadOwner | QFile::WriteOwner);
    return {};
}

// The template as the first start restores it, into a new database file.
inline QString CopyTemplateDatabase(const QString &databasePath)
{
    return CopyBuiltDatabase(QStringLiteral(VELMORA_TEST_TEMPLATE_FDB), databasePath);
}

class TTemplateStorageTest : public ::testing::Test
{
protected:
    // Restored once by the build; never attached, only copied.
    static QString RestoredTemplate() { return QStringLiteral(VELMORA_TEST_TEMPLATE_FDB); }

    // The database every test copies; empty when it could not be made.
    virtual QString SourceDatabase() { return RestoredTemplate(); }

    void SetUp() override
    {
        const QString source = SourceDatabase();
        ASSERT_FALSE(source.isEmpty()) << "the source database could not be made";
        ASSERT_TRUE(Dir.isValid());
        Path = Dir.filePath(QStringLiteral("vl.fdb"));
        const QString error = CopyBuiltDatabase(source, Path);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        // Once any save notifier exists, every save of any storage is noted with the
        // process-wide collector, and only a storage with a notifier announces them:
        // saves of a test without one would reach the next test's subscribers.
        GetNotificationCollector().Clear();
        Storage = std::make_shared<TIBStorage>();
        ConnectStorage();
        SetDefaultStorage(Storage);
    }

    // The copy at Path through the embedded engine; a test over a server connects to its own.
    virtual void ConnectStorage() { Storage->Connect(QString(), Path, QString(), QString()); }

    void TearDown() override
    {
        SetDefaultStorage(nullptr);
        Storage.reset();
        GetNotificationCollector().Clear();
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
