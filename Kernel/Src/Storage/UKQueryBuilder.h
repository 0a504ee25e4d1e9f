#pragma once
// The query builder: wanted columns named by dotted attribute paths over one
// or more sources, read as one UNION ALL from the process-wide storage; a path
// is served either by the database (reference paths) or by the registry's
// in-memory lookups. The rows stay in memory, where they are filtered,
// converted, grouped and sorted through virtual hooks of report classes.

#include "UKAttrList.h"
#include "UKQueryDataGroups.h"
#include "UKQueryWorks.h"
#include "UKStorage.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <memory>
#include <vector>

class TRegistryItem;
class TRegistryAttr;
class TQueryBuilder;

// One source of the query: a SELECT over one table.
struct TQueryPartRec
{
    QString Fields; // grows by one item per added column, joined by ","
    QString From;
    QString Where; // may be empty; in the storage's dialect
};

// Requested column name (upper-cased) -> the path of this part that supplies it.
using TQueryColumnMap = QHash<QString, QString>;

class TQueryPart : public TObject
{
    K_CLASS(TQueryPart, TObject)
public:
    TQueryPartRec Rec;
    TQueryColumnMap ColumnMap;

    // The part supplies the requested column Name from its own Path.
    void MapField(const QString &name, const QString &path) { ColumnMap.insert(name.toUpper(), path); }
};

class TQueryParts
{
public:
    TQueryPart *AddPart();
    int Count() const { return int(m_parts.size()); }
    TQueryPart *GetPart(int index) const;

private:
    std::vector<std::unique_ptr<TQueryPart>> m_parts;
};

class IQueryFieldConversion : public IInterface
{
public:
    virtual void Prepare(TQueryBuilder *builder) = 0; // once per Execute, before any row
    // The column's new value for one row, from its value as read and the whole row.
    virtual void Convert(const TVariant &value, const TAttrList &row, TVariant &result) = 0;
};
using IQueryFieldConversionPtr = std::shared_ptr<IQueryFieldConversion>;

class TLocalDataValueChain;

// How one requested column is obtained: by SQL when there is no next link,
// else through lookups starting at the key its SQL column holds.
class TValueChain : public TObject
{
    K_CLASS(TValueChain, TObject)
public:
    ~TValueChain() override;
    std::unique_ptr<TLocalDataValueChain> Next;
};

// One lookup: the field fetched from a lookup dataset.
class TLocalDataValueChain : public TValueChain
{
    K_CLASS(TLocalDataValueChain, TValueChain)
public:
    explicit TLocalDataValueChain(const QString &fieldName)
        : FieldName(fieldName)
    {
    }
    QString FieldName;
};

class TFieldValueChain : public TValueChain
{
    K_CLASS(TFieldValueChain, TValueChain)
public:
    QString Alias;            // of its SQL column (the key when lookups follow)
    int PartIndexColumn = -1; // result column telling the part of a row
    int SQLColumn = -1;       // result column of Alias
    TRegistryAttr *RegistryAttr = nullptr;
    // Where the lookups start: one item shared by all parts, or one per part (nil: Null).
    QList<TRegistryItem *> RegistryItems;

    bool ServedByLookup() const { return Next != nullptr; }
};

class TQueryBuilder : public TObject
{
    K_CLASS(TQueryBuilder, TObject)
public:
    TQueryBuilder();
    ~TQueryBuilder() override;
    TQueryBuilder(const TQueryBuilder &) = delete;
    TQueryBuilder &operator=(const TQueryBuilder &) = delete;

    // Set-up, after ApplyParts and before Execute.
    void ApplyParts(const TQueryParts &parts);
    void Reset();
    void AddField(const QString &path);
    void AddFields(const QStringList &paths);
    void AddCalcField(const QString &name, TAttrType attrType);
    void AddGroupField(const QString &path);
    void AddSortField(const QString &path, bool descending = false);
    void AddAggregate(const QString &path, const IQueryFieldAggregatePtr &aggregate,
                      const QString &groupName = QString());
    void SetConversion(const QString &name, const IQueryFieldConversionPtr &conversion);

    // Running and reading.
    void Execute();
    bool Executed() const { return m_resultMetaData != nullptr; }
    int RowCount() const { return int(m_rows.size()); }
    TAttrList *GetRow(int index) const;
    void DeleteRow(int index);
    TAttrList *InsertRow(int index);
    // New empty rows, each right after the row of the given index (-1: before
    // the first), the indexes ascending, all in one pass; answers them in order.
    QList<TAttrList *> InsertRowsAfter(const QList<int> &after);
    int FieldIndex(const QString &name) const;     // EUnknownFieldName when no column
    int FindFieldIndex(const QString &name) const; // -1 when no column
    QString GetFieldName(int index) const;
    int FieldCount() const;
    bool GetRowValue(const QString &name, const TAttrList &row, TVariant &value) const;
    const IAttrListDescriptionPtr &RowDescription() const { return m_rowDescription; }
    TRegistryAttr *FindRegistryAttr(const QString &name) const;
    IQueryDataGroupsPtr CreateGroups(const QStringList &keyFields);
    // The SQL column that serves a requested name, for reports that add conditions on it.
    QString FieldAlias(const QString &name) const;
    // The requested names the rows are grouped and sorted by, as added.
    const QStringList &GroupFieldNames() const { return m_groupFields; }
    const QStringList &SortFieldNames() const { return m_sortFields; }
    int PartCount() const { return int(m_parts.size()); }

protected:
    // First in every Execute: what the run's hooks share is worked out once.
    virtual void DoBeforeExecute() {}
    virtual void FilterRow(TAttrList &row, bool &keep);
    virtual void DoAfterLoad() {}
    virtual void DoAfterExecute() {}
    virtual int CompareRows(const TAttrList &row1, const TAttrList &row2);
    virtual void DoPrepareSelect(ISelectQueryText &select, const TQueryColumnMap &columnMap);
    virtual void DoSetParams(IQuery &query);
    virtual void DoBeforeFilter() {}
    virtual void DoAfterFilter() {}
    virtual void DoPrepareUnion(TUnionSelectQueryText &unionText);

private:
    struct TPartColumn
    {
        QString Expression; // empty: the part supplies NULL
        TAttrType Type = atInteger;
        int Size = 0;
    };
    void AddColumnToParts(const QList<TPartColumn> &columns, const QString &alias);
    QString NewAlias();
    void CheckExecuted() const;
    void LayOutColumns(IStorage &storage);
    void ReadRows(IQuery &query);
    void FilterRows();
    void ConvertRows();
    void SortRows();

    QList<TQueryColumnMap> m_columnMaps;
    QHash<QString, std::shared_ptr<TFieldValueChain>> m_fields; // keys upper-cased
    QStringList m_fieldOrder;                                   // requested names in order of adding
    QList<IMetaDataPtr> m_partMetaData;
    QList<TQueryPartRec> m_parts;
    QList<TRegistryItem *> m_partRegistryItems;
    QString m_partIndexAlias;
    int m_aliasCounter = 0;
    TQueryAggregateEntries m_aggregates;
    QHash<QString, IQueryFieldConversionPtr> m_conversions; // keys upper-cased
    QSet<QString> m_knownColumns;                           // upper-cased
    QStringList m_groupFields;
    QStringList m_sortFields;
    QList<bool> m_descending;
    QHash<QString, TAttrType> m_calcFields; // keys upper-cased
    QStringList m_calcOrder;
    QList<int> m_sortKeyColumns;
    TAttrListRows m_rows;
    IMetaDataPtr m_resultMetaData;
    QHash<QString, int> m_columnIndex; // upper-cased
    IAttrListDescriptionPtr m_rowDescription;
    QStringList m_columnNames;
    bool m_finalSort = false;

    // Lookup-served fields in result column order, with the types of their columns.
    QList<std::shared_ptr<TFieldValueChain>> m_lookupFields;
};
