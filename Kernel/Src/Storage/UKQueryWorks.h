#pragma once
// SQL text objects: callers build a SELECT, UNION, INSERT, UPDATE or DELETE
// from fragments and the storage renders it; rendering a SELECT turns the
// reference paths of the dialect (Account->Name, ExpenseItem<-Comm ...) into
// aliases and joins.

#include "UKStorage.h"

#include <QHash>
#include <QSet>

class ISelectQueryText : public ICustomSelectQueryText
{
public:
    virtual QString Fields() const = 0;
    virtual void SetFields(const QString &v) = 0;
    virtual QString From() const = 0;
    virtual void SetFrom(const QString &v) = 0;
    virtual QString Where() const = 0;
    virtual void SetWhere(const QString &v) = 0;
    virtual QString GroupBy() const = 0;
    virtual void SetGroupBy(const QString &v) = 0;
    virtual QString OrderBy() const = 0;
    virtual void SetOrderBy(const QString &v) = 0;
    virtual bool Distinct() const = 0;
    virtual void SetDistinct(bool v) = 0;
    virtual int First() const = 0; // below 0: no limit
    virtual void SetFirst(int v) = 0;
};
using ISelectQueryTextPtr = std::shared_ptr<ISelectQueryText>;

// Kinds of joining a part to the ones before it.
enum : quint8 { ukUnionAll = 0, ukUnion = 1 };

class IUnionSelectQueryText : public IQueryText
{
public:
    virtual ISelectQueryTextPtr GetPart(int index) const = 0;
    virtual quint8 GetUnionKind(int index) const = 0;
    virtual int PartCount() const = 0;
    virtual void AddPart(const ISelectQueryTextPtr &select, quint8 kind) = 0;
    virtual QString OrderBy() const = 0;
    virtual void SetOrderBy(const QString &v) = 0;
};
using IUnionSelectQueryTextPtr = std::shared_ptr<IUnionSelectQueryText>;

class IInsertQueryText : public IQueryText
{
public:
    virtual QString Fields() const = 0;
    virtual void SetFields(const QString &v) = 0;
    virtual QString Values() const = 0;
    virtual void SetValues(const QString &v) = 0;
    virtual QString TableName() const = 0;
    virtual void SetTableName(const QString &v) = 0;
};
using IInsertQueryTextPtr = std::shared_ptr<IInsertQueryText>;

class IUpdateQueryText : public IQueryText
{
public:
    virtual QString Fields() const = 0; // assignments: a = :a, b = :b
    virtual void SetFields(const QString &v) = 0;
    virtual QString Where() const = 0;
    virtual void SetWhere(const QString &v) = 0;
    virtual QString TableName() const = 0;
    virtual void SetTableName(const QString &v) = 0;
};
using IUpdateQueryTextPtr = std::shared_ptr<IUpdateQueryText>;

class IDeleteQueryText : public IQueryText
{
public:
    virtual QString Where() const = 0;
    virtual void SetWhere(const QString &v) = 0;
    virtual QString TableName() const = 0;
    virtual void SetTableName(const QString &v) = 0;
};
using IDeleteQueryTextPtr = std::shared_ptr<IDeleteQueryText>;

class TSelectQueryText : public ISelectQueryText
{
public:
    explicit TSelectQueryText(const QString &from = QString())
        : m_from(from)
    {
    }
    QString Fields() const override { return m_fields; }
    void SetFields(const QString &v) override { m_fields = v; }
    QString From() const override { return m_from; }
    void SetFrom(const QString &v) override { m_from = v; }
    QString Where() const override { return m_where; }
    void SetWhere(const QString &v) override { m_where = v; }
    QString GroupBy() const override { return m_groupBy; }
    void SetGroupBy(const QString &v) override { m_groupBy = v; }
    QString OrderBy() const override { return m_orderBy; }
    void SetOrderBy(const QString &v) override { m_orderBy = v; }
    bool Distinct() const override { return m_distinct; }
    void SetDistinct(bool v) override { m_distinct = v; }
    int First() const override { return m_first; }
    void SetFirst(int v) override { m_first = v; }

private:
    QString m_fields, m_from, m_where, m_groupBy, m_orderBy;
    bool m_distinct = false;
    int m_first = -1;
};

class TUnionSelectQueryText : public IUnionSelectQueryText
{
public:
    ISelectQueryTextPtr GetPart(int index) const override;
    quint8 GetUnionKind(int index) const override;
    int PartCount() const override { return int(m_parts.size()); }
    void AddPart(const ISelectQueryTextPtr &select, quint8 kind) override;
    QString OrderBy() const override { return m_orderBy; }
    void SetOrderBy(const QString &v) override { m_orderBy = v; }

private:
    QList<ISelectQueryTextPtr> m_parts;
    QList<quint8> m_kinds;
    QString m_orderBy;
};

class TInsertQueryText : public IInsertQueryText
{
public:
    explicit TInsertQueryText(const QString &tableName)
        : m_table(tableName)
    {
    }
    QString Fields() const override { return m_fields; }
    void SetFields(const QString &v) override { m_fields = v; }
    QString Values() const override { return m_values; }
    void SetValues(const QString &v) override { m_values = v; }
    QString TableName() const override { return m_table; }
    void SetTableName(const QString &v) override { m_table = v; }

private:
    QString m_fields, m_values, m_table;
};

class TUpdateQueryText : public IUpdateQueryText
{
public:
    explicit TUpdateQueryText(const QString &tableName)
        : m_table(tableName)
    {
    }
    QString Fields() const override { return m_fields; }
    void SetFields(const QString &v) override { m_fields = v; }
    QString Where() const override { return m_where; }
    void SetWhere(const QString &v) override { m_where = v; }
    QString TableName() const override { return m_table; }
    void SetTableName(const QString &v) override { m_table = v; }

private:
    QString m_fields, m_where, m_table;
};

class TDeleteQueryText : public IDeleteQueryText
{
public:
    explicit TDeleteQueryText(const QString &tableName)
        : m_table(tableName)
    {
    }
    QString Where() const override { return m_where; }
    void SetWhere(const QString &v) override { m_where = v; }
    QString TableName() const override { return m_table; }
    void SetTableName(const QString &v) override { m_table = v; }

private:
    QString m_where, m_table;
};

// Aliases of one SELECT to their tables; names compared without regard to case.
class TAliasMap
{
public:
    void Insert(const QString &alias, const QString &table) { m_map.insert(alias.toUpper(), table); }
    bool Contains(const QString &alias) const { return m_map.contains(alias.toUpper()); }
    QString Table(const QString &alias) const { return m_map.value(alias.toUpper()); }

private:
    QHash<QString, QString> m_map;
};

// One JOIN of a SELECT.
class TReferenceJoin
{
public:
    TReferenceJoin(const QString &table, const QString &fromAlias, const QString &newAlias,
                   const QStringList &columns, bool reverse, bool inner);
    QString GetText() const;
    const QString &NewAlias() const { return m_newAlias; }
    const QString &FromAlias() const { return m_fromAlias; }
    bool Inner() const { return m_inner; }
    void MakeInner() { m_inner = true; } // a join never returns to LEFT

private:
    QString m_table, m_fromAlias, m_newAlias;
    QStringList m_columns;
    bool m_reverse;
    bool m_inner;
};
using TReferenceJoinPtr = std::shared_ptr<TReferenceJoin>;

// The joins of one SELECT in creation order, shared by its clauses.
class TReferenceJoins
{
public:
    // Reserved words are upper-cased; generated aliases never take them.
    TReferenceJoins(IStorage &storage, TAliasMap &aliasMap, const QSet<QString> &reservedWords);
    TReferenceJoinPtr GetJoin(int index) const;
    int JoinCount() const { return int(m_joins.size()); }
    // The alias of the row that Column of the row of Alias refers to.
    QString AddForward(const QString &alias, const QString &column, bool inner);
    // The alias of the rows of Table whose Columns refer to the row of Alias.
    QString AddReverse(const QString &alias, const QString &table, bool inner, const QStringList &columns);

private:
    QString NewAlias(const QString &table);

    IStorage &m_storage;
    TAliasMap &m_aliasMap;
    QSet<QString> m_reserved;
    QList<TReferenceJoinPtr> m_joins;
    QHash<QString, TReferenceJoinPtr> m_forward; // ALIAS \n COLUMN
    QHash<QString, TReferenceJoinPtr> m_reverse; // ALIAS \n TABLE \n COL1;COL2
};

// Rewrites every resolvable reference path of a clause to alias.column and
// adds the joins it needs.
QString ResolveReferencePaths(IStorage &storage, TAliasMap &aliasMap, const QString &text,
                              const QStringList &fromAliases, TReferenceJoins &joins);

// Without a storage RenderSelect takes the default storage.
QString RenderSelect(IStorage *storage, const ISelectQueryText &select);
QString RenderUnion(IStorage *storage, const IUnionSelectQueryText &unionText);
QString RenderInsert(const IInsertQueryText &insert);
QString RenderUpdate(const IUpdateQueryText &update);
QString RenderDelete(const IDeleteQueryText &del);

// Removes leading and trailing characters with codes up to 32.
QString TrimSQL(const QString &s);
