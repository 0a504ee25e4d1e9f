#pragma once
// A query wrapper that logs the text of each statement it executes, and a
// storage whose queries log, for tests that count what code sends to the database.

#include "UKFetchOnDemand.h"
#include "UKStorage.h"

#include <QStringList>

// A query that logs its text each time it is executed.
class TLoggedQuery : public IQuery, public IFetchOnDemand
{
public:
    TLoggedQuery(IQueryPtr inner, QString sql, QStringList *log)
        : m_inner(std::move(inner))
        , m_sql(std::move(sql))
        , m_log(log)
    {
    }
    TVariant GetValueByName(const QString &name) override { return m_inner->GetValueByName(name); }
    TVariant GetValue(int index) override { return m_inner->GetValue(index); }
    qint64 GetId() override { return m_inner->GetId(); }
    IMetaDataPtr GetMetaData() override { return m_inner->GetMetaData(); }
    IStoragePtr GetStorage() override { return m_inner->GetStorage(); }
    bool Next() override { return m_inner->Next(); }
    void Execute() override
    {
        *m_log << m_sql;
        m_inner->Execute();
    }
    void SetParamValueByName(const QString &name, const TVariant &value) override
    {
        m_inner->SetParamValueByName(name, value);
    }
    TVariant GetParamValueByName(const QString &name) override { return m_inner->GetParamValueByName(name); }
    void SetParamValue(int index, const TVariant &value) override { m_inner->SetParamValue(index, value); }
    TVariant GetParamValue(int index) override { return m_inner->GetParamValue(index); }
    int GetParamCount() override { return m_inner->GetParamCount(); }
    IReadDBObjectPtr GetCurrentRow() override { return m_inner->GetCurrentRow(); }
    int FindParam(const QString &name) override { return m_inner->FindParam(name); }
    qint64 RowsAffected() override { return m_inner->RowsAffected(); }
    void SetFetchOnDemand(bool value) override
    {
        if (auto *inner = dynamic_cast<IFetchOnDemand *>(m_inner.get()))
            inner->SetFetchOnDemand(value);
    }

private:
    IQueryPtr m_inner;
    QString m_sql;
    QStringList *m_log;
};

// The storage S whose every query logs its text into Statements.
template <class S>
class TStatementLoggingStorage : public S
{
public:
    QStringList Statements;
    using S::CreateQuery;
    IQueryPtr CreateQuery(const QString &sql) override
    {
        return std::make_shared<TLoggedQuery>(S::CreateQuery(sql), sql, &Statements);
    }
};
