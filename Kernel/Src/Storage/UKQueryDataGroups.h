#pragma once
// Grouping of result rows in memory, with totals at chosen key levels, and
// trees of row groups that report templates ask for sub-totals. The query
// builder serves both with its rows, its column names and its aggregates.

#include "UKAttrList.h"

#include <QCollator>
#include <QMap>
#include <QStringList>
#include <memory>
#include <vector>

class TQueryBuilder;

class IQueryFieldAggregate : public IInterface
{
public:
    virtual void Reset(TQueryBuilder *builder) = 0;
    virtual void Finish() = 0;
    virtual void Add(const TAttrList &row, double value) = 0; // Null counts as 0
    virtual double Result() = 0;
};
using IQueryFieldAggregatePtr = std::shared_ptr<IQueryFieldAggregate>;

class TQuerySumAggregate : public IQueryFieldAggregate
{
public:
    void Reset(TQueryBuilder *) override { m_sum = 0; }
    void Finish() override {}
    void Add(const TAttrList &, double value) override { m_sum += value; }
    double Result() override { return m_sum; }

private:
    double m_sum = 0;
};

// One AddAggregate of the builder; Column and Level are worked out at each grouping.
struct TQueryAggregateEntry
{
    IQueryFieldAggregatePtr Aggregate;
    int Column = -1; // -1: the path is no column and the entry is skipped
    QString Path;
    int Level = 0;
    QString GroupName; // the name of a group key, or empty
};
using TQueryAggregateEntries = QList<TQueryAggregateEntry>;

using TAttrListRows = std::vector<std::unique_ptr<TAttrList>>;

// The order of sorting and of grouping alike: the key columns in turn, texts
// by the locale's comparison without regard to case (Null as the empty
// text), other values with Null first.
class TAttrListComparer
{
public:
    explicit TAttrListComparer(QList<int> keyColumns);
    int Compare(const TAttrList &a, const TAttrList &b) const;
    // The position of the first key at which the rows differ, -1 when none does.
    int FirstDifference(const TAttrList &a, const TAttrList &b) const;
    int CompareColumn(const TAttrList &a, const TAttrList &b, int column) const;
    const QList<int> &KeyColumns() const { return m_keys; }
    const QCollator &Collator() const { return m_collator; }

private:
    QList<int> m_keys;
    QCollator m_collator;
};

// The key values of many rows read once, so that sorting compares plain
// numbers and collation keys; the order is the comparer's. Rows of another
// description than the first are compared through the comparer itself.
class TAttrListSortKeys
{
public:
    TAttrListSortKeys(const std::vector<TAttrList *> &rows, const TAttrListComparer &comparer);
    // The rows by their position in the list given.
    int CompareColumn(size_t a, size_t b, int key) const;
    int Compare(size_t a, size_t b) const;
    int FirstDifference(size_t a, size_t b) const;

private:
    struct TCell
    {
        bool Null;
        qint64 Int;
        double Float;
    };
    enum TKind : quint8 { kInt, kFloat, kText };
    const std::vector<TAttrList *> &m_rows;
    const TAttrListComparer &m_comparer;
    bool m_uniform = true;
    int m_keyCount = 0;
    QList<TKind> m_kinds;
    std::vector<TCell> m_cells; // row-major, one per key; a text key's holds its text's rank in the collation order
};

// One output row per run of rows equal on the keys, aggregate columns holding
// the totals of their level. columnNames names each column by index.
TAttrListRows GroupRows(TAttrListRows rows, const QList<int> &keyColumns, const QStringList &columnNames,
                        TQueryAggregateEntries &entries, TQueryBuilder *builder);

class IQueryDataGroup : public IInterface
{
public:
    virtual TAttrList *GetRow(int index) = 0;
    virtual int GetCount() = 0;
};
using IQueryDataGroupPtr = std::shared_ptr<IQueryDataGroup>;

class IQueryDataGroups : public IInterface
{
public:
    // The group of the rows whose first level + 1 keys show the values
    // (level -1: all rows); nil when there is none.
    virtual IQueryDataGroupPtr GetGroup(const TVariantDynArray &keyValues, int level) = 0;
    // The column's values over the group's rows; values stay as they were when there is no group.
    virtual void GetColumnValues(const TVariantDynArray &keyValues, int level, TVariantDynArray &values,
                                 int column) = 0;
};
using IQueryDataGroupsPtr = std::shared_ptr<IQueryDataGroups>;

// Groups copies of the rows by the keys (totals included) and builds the tree over them.
IQueryDataGroupsPtr CreateQueryDataGroups(TQueryBuilder *builder, const TAttrListRows &rows,
                                          const QList<int> &keyColumns, const QStringList &columnNames,
                                          TQueryAggregateEntries &entries);
