#pragma once
// A storage without a database for tests of rendering and of the storage
// base: tables are described in code and every database step is recorded.

#include "UKStorageBase.h"
#include "UKStorageException.h"
#include "UKStorageUtil.h"

#include <QHash>
#include <QStringList>
#include <functional>

class TRecordingStorage : public TStorageBase
{
public:
    ~TRecordingStorage() override { DisconnectBeforeDestruction(); }

    // Columns: "Name" or "Name>RefTable" for a foreign key.
    void AddTable(const QString &table, const QStringList &columns)
    {
        TFieldInfoArray fields;
        for (const QString &c : columns) {
            TFieldInfo f;
            const int p = int(c.indexOf(QLatin1Char('>')));
            f.Name = p < 0 ? c : c.left(p);
            f.ReferenceTable = p < 0 ? QString() : c.mid(p + 1);
            fields << f;
        }
        m_tables.insert(table.toUpper(), fields);
    }

    QStringList Log;            // database steps in order
    QStringList Queries;        // texts given to CreateQuery
    int MetaDataReads = 0;
    std::function<void()> CommitFault; // runs inside DoCommit

    using TStorageBase::CreateQuery;
    IQueryPtr CreateQuery(const QString &sql) override
    {
        Queries << sql;
        return CreateEmptyIdQuery();
    }
    QString FormatDate(TDateTime) override { return {}; }
    QString GetSQLTypeName(TAttrType, int) override { return {}; }
    qint64 NewId(const QString &) override { return 0; }

protected:
    IMetaDataPtr CreateMetaData(const QString &table) override
    {
        ++MetaDataReads;
        auto it = m_tables.constFind(table.toUpper());
        if (it == m_tables.constEnd())
            throw ERepositoryNotFound(table);
        return std::make_shared<TBasicMetaData>(it.value());
    }
    void DoStartTransaction() override { Log << QStringLiteral("start"); }
    void DoCommit() override
    {
        if (CommitFault)
            CommitFault();
        Log << QStringLiteral("commit");
    }
    void DoRollback() override { Log << QStringLiteral("rollback"); }
    void DoConnect(const QString &s, const QString &d, const QString &u, const QString &p) override
    {
        Log << QStringLiteral("connect %1|%2|%3|%4").arg(s, d, u, p);
    }
    void DoDisconnect() override { Log << QStringLiteral("disconnect"); }

private:
    QHash<QString, TFieldInfoArray> m_tables;
};
