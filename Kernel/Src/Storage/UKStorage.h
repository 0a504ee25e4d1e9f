#pragma once
// The contract of the storage layer: one database connection (IStorage),
// its listeners, table descriptions, rows and queries, and the process-wide
// default storage that every stored record uses unless given another one.

#include "UKAppException.h"
#include "UKObject.h"
#include "UKSysTypes.h"
#include "UKVariant.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>

#include "UKAttrInfo.h"

// One column of a table or of a query result.
struct TFieldInfo
{
    QString Name;
    TAttrType FieldType = atInteger;
    int Size = 0;          // characters of a string column, else 0
    bool Required = false; // NOT NULL
    QString ReferenceTable; // the table a foreign key on the column refers to
};
using TFieldInfoArray = QList<TFieldInfo>;

class IStorage;
class IStorageHandler;
class IStorageHandlers;
class IMetaData;
class IReadDBObject;
class IQuery;
class IQueryText;
using IStoragePtr = std::shared_ptr<IStorage>;
using IStorageHandlerPtr = std::shared_ptr<IStorageHandler>;
using IStorageHandlersPtr = std::shared_ptr<IStorageHandlers>;
using IMetaDataPtr = std::shared_ptr<IMetaData>;
using IReadDBObjectPtr = std::shared_ptr<IReadDBObject>;
using IQueryPtr = std::shared_ptr<IQuery>;
using IQueryTextPtr = std::shared_ptr<IQueryText>;

class IMetaData : public IInterface
{
public:
    virtual int FieldCount() const = 0;
    // Outside 0 .. FieldCount() - 1: EUnknownFieldIndex.
    virtual const TFieldInfo &FieldInfo(int index) const = 0;
    // Not a column: EUnknownFieldName.
    virtual const TFieldInfo &FieldInfo(const QString &name) const = 0;
    virtual int FindFieldIndex(const QString &name) const = 0; // -1 when absent
    virtual int FieldIndex(const QString &name) const = 0;     // EUnknownFieldName when absent
    virtual QList<int> FieldIndexes(const QStringList &names) const = 0;
    virtual QString KeyFieldName() const = 0;
};

// One row.
class IReadDBObject : public IInterface
{
public:
    virtual TVariant GetValueByName(const QString &name) = 0;
    virtual TVariant GetValue(int index) = 0; // a Null column gives Null
    virtual qint64 GetId() = 0;
    virtual IMetaDataPtr GetMetaData() = 0;
    virtual IStoragePtr GetStorage() = 0;
};

// A statement and its result; the row read through IReadDBObject is the current row.
class IQuery : public virtual IReadDBObject
{
public:
    virtual bool Next() = 0; // EQueryNotExecuted before Execute
    virtual void Execute() = 0;
    virtual void SetParamValueByName(const QString &name, const TVariant &value) = 0;
    virtual TVariant GetParamValueByName(const QString &name) = 0;
    virtual void SetParamValue(int index, const TVariant &value) = 0;
    virtual TVariant GetParamValue(int index) = 0;
    virtual int GetParamCount() = 0;
    // The current row as an object of its own that keeps its values when the query moves on.
    virtual IReadDBObjectPtr GetCurrentRow() = 0;
    virtual int FindParam(const QString &name) = 0; // -1 when absent
    // Rows the last INSERT, UPDATE or DELETE touched; -1 when the query cannot tell.
    virtual qint64 RowsAffected() { return -1; }
};

// Marker of the SQL text objects.
class IQueryText : public IInterface
{
};

class ICustomSelectQueryText : public IQueryText
{
};

class IStorageHandler : public IInterface
{
public:
    virtual void BeforeConnect(IStorage &storage) = 0;
    virtual void AfterConnect(IStorage &storage) = 0;
    virtual void BeforeDisconnect(IStorage &storage) = 0;
    virtual void AfterDisconnect(IStorage &storage) = 0;
    virtual void BeforeStartTransaction(IStorage &storage) = 0;
    virtual void AfterStartTransaction(IStorage &storage) = 0;
    virtual void BeforeCommit(IStorage &storage) = 0;
    virtual void AfterCommit(IStorage &storage) = 0;
    virtual void BeforeRollback(IStorage &storage) = 0;
    virtual void AfterRollback(IStorage &storage) = 0;
};

class IStorageHandlers : public IInterface
{
public:
    virtual int Count() const = 0;
    virtual IStorageHandlerPtr Get(int index) const = 0;
    virtual void Add(const IStorageHandlerPtr &handler) = 0;
    virtual void Remove(const IStorageHandlerPtr &handler) = 0;
};

class IStorage : public IInterface
{
public:
    // The storage's own list (not a copy).
    virtual IStorageHandlersPtr GetHandlers() = 0;
    virtual IQueryPtr CreateQuery(const QString &sql) = 0;
    virtual IQueryPtr CreateQuery(const IQueryTextPtr &text) = 0;
    virtual QString GetSQLText(const IQueryTextPtr &text) = 0;
    virtual IMetaDataPtr GetMetaData(const QString &table) = 0;
    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual int GetTransactionLevel() const = 0;
    virtual void Connect(const QString &serverName, const QString &databaseName, const QString &userName,
                         const QString &password) = 0;
    virtual void Disconnect() = 0;
    virtual QString FormatDate(TDateTime value) = 0;
    virtual QString GetSQLTypeName(TAttrType attrType, int size) = 0;
    virtual qint64 NewId(const QString &table) = 0;
    // Forgets the table descriptions read so far, so that a schema change made
    // through this connection is seen.
    virtual void ClearMetaDataCache() = 0;
};

// The given storage when there is one, else the default storage; EMissingStorage when both are empty.
IStoragePtr GetStorage(const IStoragePtr &storage = nullptr);
IStoragePtr DefaultStorage();
void SetDefaultStorage(const IStoragePtr &storage);

// SetParamValue(i, values[i]) for the values the query has parameters for.
void CopyQueryParams(IQuery &query, const TVariantDynArray &values);

