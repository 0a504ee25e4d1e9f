#pragma once
// The common bases of table descriptions, rows and queries, and rows and
// queries defined in code.

#include "UKStorage.h"

#include <QHash>

class TBasicMetaData : public IMetaData
{
public:
    explicit TBasicMetaData(const TFieldInfoArray &fieldInfos);

    int FieldCount() const override { return int(m_fields.size()); }
    const TFieldInfo &FieldInfo(int index) const override;
    const TFieldInfo &FieldInfo(const QString &name) const override;
    int FindFieldIndex(const QString &name) const override;
    int FieldIndex(const QString &name) const override;
    QList<int> FieldIndexes(const QStringList &names) const override;
    QString KeyFieldName() const override { return QStringLiteral("Id"); }

    const TFieldInfoArray &Fields() const { return m_fields; }

private:
    TFieldInfoArray m_fields;
    QHash<QString, int> m_index; // upper-cased name -> the last column of that name
};

class TBasicData : public virtual IReadDBObject
{
public:
    TVariant GetValueByName(const QString &name) override;
    qint64 GetId() override; // Null gives 0
};

class TBasicQuery;

// The current row of a query: reads the query live until it is detached,
// then answers from its own copy.
class TLockCurrentRow : public TBasicData
{
public:
    explicit TLockCurrentRow(TBasicQuery *query);
    TVariant GetValue(int index) override;
    IMetaDataPtr GetMetaData() override { return m_metaData; }
    IStoragePtr GetStorage() override { return m_storage.lock(); }

    bool Detached() const { return m_detached; }
    void Detach(); // copies the query's current values
    void Orphan(); // the query goes away without values to copy

private:
    TBasicQuery *m_query; // not counted
    IMetaDataPtr m_metaData;
    std::weak_ptr<IStorage> m_storage; // a cached query of the storage must not keep it alive
    bool m_detached = false;
    TVariantDynArray m_values;
};

class TBasicQuery : public TBasicData, public IQuery
{
public:
    TBasicQuery() = default;
    ~TBasicQuery() override;
    TBasicQuery(const TBasicQuery &) = delete;
    TBasicQuery &operator=(const TBasicQuery &) = delete;

    // IReadDBObject through the row operations of the concrete query.
    TVariant GetValueByName(const QString &name) override { return TBasicData::GetValueByName(name); }
    qint64 GetId() override { return TBasicData::GetId(); }

    bool Next() override;
    void Execute() override;
    IReadDBObjectPtr GetCurrentRow() override;
    TVariant GetParamValue(int) override { return TVariant::Null(); }
    int GetParamCount() override { return 0; }
    TVariant GetParamValueByName(const QString &name) override;
    void SetParamValue(int, const TVariant &) override {}
    void SetParamValueByName(const QString &name, const TVariant &value) override;
    int FindParam(const QString &) override { return -1; }

protected:
    virtual bool DoNext() = 0;
    virtual void DoExecute() = 0;
    // The most derived query calls it from its destructor, while its values can still be read.
    void DetachCurrentRow();

private:
    int ParamIndex(const QString &name);

    std::shared_ptr<TLockCurrentRow> m_currentRow;
    QList<std::weak_ptr<TLockCurrentRow>> m_liveRows; // released but still reading the query
    bool m_executed = false;
    bool m_atEnd = false;
};

class TUserDefinedMetaData : public TBasicMetaData
{
public:
    TUserDefinedMetaData(const QStringList &names, const QList<TAttrType> &types);
};

class TUserDefinedData : public TBasicData
{
public:
    explicit TUserDefinedData(const IMetaDataPtr &metaData);
    TVariant GetValue(int index) override;
    IMetaDataPtr GetMetaData() override { return m_metaData; }
    IStoragePtr GetStorage() override { return DefaultStorage(); }
    virtual TVariantDynArray GetValues() = 0;

private:
    IMetaDataPtr m_metaData;
};

class TUserDefinedReadDBObject : public TUserDefinedData
{
public:
    TUserDefinedReadDBObject(const IMetaDataPtr &metaData, const TVariantDynArray &values);
    TVariantDynArray GetValues() override { return m_values; }

private:
    TVariantDynArray m_values;
};

class TUserDefinedQuery : public TBasicQuery
{
public:
    TUserDefinedQuery(const IMetaDataPtr &metaData, const TVariantDynMatrix &rows);
    ~TUserDefinedQuery() override;
    TVariant GetValue(int index) override;
    IMetaDataPtr GetMetaData() override { return m_metaData; }
    IStoragePtr GetStorage() override { return DefaultStorage(); }

protected:
    bool DoNext() override;
    void DoExecute() override {}

private:
    IMetaDataPtr m_metaData;
    TVariantDynMatrix m_rows;
    int m_position = -1;
};

IReadDBObjectPtr CreateIdRow(qint64 id);
IQueryPtr CreateEmptyIdQuery();
