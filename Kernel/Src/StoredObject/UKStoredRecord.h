#pragma once
// Stored records: coated objects kept in one row of a table, loaded by key or
// from a query row, stored with an INSERT or an UPDATE of the changed columns
// and their child collections after them; the lazily read collections of
// them; the operation handlers that take part in load, save, delete and copy;
// and the commit actions that finish or undo the in-memory side of a save
// when the outermost transaction ends.

#include "UKAttrInfoTypeRegistry.h"
#include "UKCoatedObject.h"
#include "UKQueryWorks.h"
#include "UKStorage.h"
#include "UKStorageBase.h"
#include "UKStoredRecordStateList.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <memory>
#include <vector>

class TStoredRecord;
class TStoredRecordCollection;
class TStoredRecordClass;
class TStoredRecordDeleteManager;
class TCommitRecordAction;
class TCommitCollectionAction;
class TStoredRecordStateWriter;

// Column -> parameter text of one store; keys kept upper-cased, in ascending order.
class TStoredFieldMap
{
public:
    void Add(const QString &column, const QString &paramText) { m_map.insert(column.toUpper(), paramText); }
    bool Contains(const QString &column) const { return m_map.contains(column.toUpper()); }
    QString Value(const QString &column) const { return m_map.value(column.toUpper()); }
    void Remove(const QString &column) { m_map.remove(column.toUpper()); }
    int Count() const { return int(m_map.size()); }
    bool IsEmpty() const { return m_map.isEmpty(); }
    QStringList Keys() const { return m_map.keys(); }
    QStringList Values() const { return m_map.values(); }

private:
    QMap<QString, QString> m_map;
};

// ---------------------------------------------------------------------------
// Operation handlers

class IStoredRecordOperationHandler : public IInterface
{
public:
    virtual void BeforeSave(TStoredRecord *record, TStoredRecordState *state) = 0;
    virtual void AfterSave(TStoredRecord *record, bool wasNew, TStoredRecordState *state) = 0;
    virtual void AddFieldsToSave(TStoredRecord *record, TStoredFieldMap &fieldMap) = 0;
    virtual void SetSaveParams(TStoredRecord *record, IQuery &query) = 0;
    virtual void BeforeLoad(TStoredRecord *record, const IReadDBObjectPtr &row) = 0;
    virtual void AfterLoad(TStoredRecord *record, const IReadDBObjectPtr &row) = 0;
    virtual void BeforeDelete(const TStoredRecordClass *recordClass, const IStoragePtr &storage,
                              TStoredRecordState *state, const TVariantDynArray &keyValues) = 0;
    virtual void AfterDelete(const TStoredRecordClass *recordClass, const IStoragePtr &storage,
                             TStoredRecordState *state, const TVariantDynArray &keyValues) = 0;
    // The bits are indexed as the value and collection attributes of Record's class.
    virtual void BeforeCopy(TStoredRecord *record, const TCoatedObject &source, TBitArray &valueExclusions,
                            TBitArray &collectionExclusions) = 0;
    virtual void AfterCopy(TStoredRecord *record, const TCoatedObject &source, TBitArray &valueExclusions,
                           TBitArray &collectionExclusions) = 0;
    // A state describing the record as it is now, or nil.
    virtual std::unique_ptr<TStoredRecordState> CreateState(TStoredRecord *record) = 0;
};

class TBasicStoredRecordOperationHandler : public IStoredRecordOperationHandler
{
public:
    void AfterDelete(const TStoredRecordClass *, const IStoragePtr &, TStoredRecordState *,
                     const TVariantDynArray &) override
    {
    }
    void AfterLoad(TStoredRecord *, const IReadDBObjectPtr &) override {}
    void AfterSave(TStoredRecord *, bool, TStoredRecordState *) override {}
    void BeforeDelete(const TStoredRecordClass *, const IStoragePtr &, TStoredRecordState *,
                      const TVariantDynArray &) override
    {
    }
    void BeforeLoad(TStoredRecord *, const IReadDBObjectPtr &) override {}
    void BeforeSave(TStoredRecord *, TStoredRecordState *) override {}
    void BeforeCopy(TStoredRecord *, const TCoatedObject &, TBitArray &, TBitArray &) override {}
    void AfterCopy(TStoredRecord *, const TCoatedObject &, TBitArray &, TBitArray &) override {}
    std::unique_ptr<TStoredRecordState> CreateState(TStoredRecord *) override { return nullptr; }
    void AddFieldsToSave(TStoredRecord *, TStoredFieldMap &) override {}
    void SetSaveParams(TStoredRecord *, IQuery &) override {}
};

class IStoredRecordOperationHandlers : public IInterface
{
public:
    // Class: a stored class (TStoredRecord or a descendant).
    virtual void Register(const TClass *storedClass, const IStoredRecordOperationHandlerPtr &handler) = 0;
};

class TStoredRecordOperationHandlers final : public IStoredRecordOperationHandlers
{
public:
    // Appends without a test for duplicates.
    void Register(const TClass *storedClass, const IStoredRecordOperationHandlerPtr &handler) override;
    // The class's own handlers first, then each ancestor's up to TStoredRecord.
    QList<IStoredRecordOperationHandlerPtr> GetHandlers(const TClass *storedClass) const;

    void BeforeSave(TStoredRecord *record, const IStoredRecordStateListPtr &states) const;
    void AfterSave(TStoredRecord *record, bool wasNew, const IStoredRecordStateListPtr &states) const;
    void AddFieldsToSave(TStoredRecord *record, TStoredFieldMap &fieldMap) const;
    void SetSaveParams(TStoredRecord *record, IQuery &query) const;
    void BeforeLoad(TStoredRecord *record, const IReadDBObjectPtr &row) const;
    void AfterLoad(TStoredRecord *record, const IReadDBObjectPtr &row) const;
    void BeforeDelete(const TStoredRecordClass *recordClass, const IStoragePtr &storage,
                      const IStoredRecordStateListPtr &states, const TVariantDynArray &keyValues) const;
    void AfterDelete(const TStoredRecordClass *recordClass, const IStoragePtr &storage,
                     const IStoredRecordStateListPtr &states, const TVariantDynArray &keyValues) const;
    void BeforeCopy(TStoredRecord *record, const TCoatedObject &source, TBitArray &valueExclusions,
                    TBitArray &collectionExclusions) const;
    void AfterCopy(TStoredRecord *record, const TCoatedObject &source, TBitArray &valueExclusions,
                   TBitArray &collectionExclusions) const;
    // Nil when no handler gives a state; a handler whose CreateState raises gets none.
    IStoredRecordStateListPtr CreateStates(TStoredRecord *record) const;

private:
    QHash<const TClass *, QList<IStoredRecordOperationHandlerPtr>> m_handlers;
    // GetHandlers per class; every registration empties it.
    mutable QHash<const TClass *, QList<IStoredRecordOperationHandlerPtr>> m_resolved;
};
using TStoredRecordOperationHandlersPtr = std::shared_ptr<TStoredRecordOperationHandlers>;

TStoredRecordOperationHandlersPtr GetStoredRecordOperationHandlers();

// ---------------------------------------------------------------------------
// Class references of stored records: the operations called on the class

class TStoredRecordClass
{
public:
    struct TProcs
    {
        QString (*GetTableName)();
        QStringList (*GetKeyFields)();
        bool (*SaveModifiedOnly)();
        void (*DoBeforeDelete)(const TStoredRecordClass *, const IStoragePtr &, const TVariantDynArray &);
        void (*DoAfterDelete)(const TStoredRecordClass *, const IStoragePtr &, const TVariantDynArray &);
        IReadDBObjectPtr (*OpenRowByKey)(const TStoredRecordClass *, const TVariantDynArray &, const IStoragePtr &);
        void (*RaiseMissing)(const TStoredRecordClass *, const TVariantDynArray &);
        QStringList (*GetStoredFields)(const TStoredRecordClass *, const IStoragePtr &);
        ISelectQueryTextPtr (*CreateSelectQueryText)(const TStoredRecordClass *, const QString &, const QString &,
                                                     const IStoragePtr &, const QStringList &);
    };

    TStoredRecordClass(const TCoatedClass *coatedClass, const TStoredRecordClass *parent, const TProcs &procs);
    TStoredRecordClass(const TStoredRecordClass &) = delete;
    TStoredRecordClass &operator=(const TStoredRecordClass &) = delete;

    const TClass *Class() const { return m_coated->Class(); }
    const TCoatedClass *Coated() const { return m_coated; }
    const TStoredRecordClass *Parent() const { return m_parent; }
    const QString &ClassName() const { return m_coated->ClassName(); }
    bool InheritsFrom(const TStoredRecordClass *other) const { return other && Class()->InheritsFrom(other->Class()); }
    bool InheritsFrom(const TClass *other) const { return Class()->InheritsFrom(other); }

    QString GetTableName() const { return m_procs.GetTableName(); }
    QStringList GetKeyFields() const { return m_procs.GetKeyFields(); }
    bool SaveModifiedOnly() const { return m_procs.SaveModifiedOnly(); }
    void DoBeforeDelete(const IStoragePtr &storage, const TVariantDynArray &keyValues) const
    {
        m_procs.DoBeforeDelete(this, storage, keyValues);
    }
    void DoAfterDelete(const IStoragePtr &storage, const TVariantDynArray &keyValues) const
    {
        m_procs.DoAfterDelete(this, storage, keyValues);
    }
    IReadDBObjectPtr OpenRowByKey(const TVariantDynArray &keyValues, const IStoragePtr &storage) const
    {
        return m_procs.OpenRowByKey(this, keyValues, storage);
    }
    [[noreturn]] void RaiseMissing(const TVariantDynArray &keyValues) const;
    QStringList GetStoredFields(const IStoragePtr &storage) const { return m_procs.GetStoredFields(this, storage); }
    ISelectQueryTextPtr CreateSelectQueryText(const QString &orderBy, const QString &where, const IStoragePtr &storage,
                                              const QStringList &fields = {}) const
    {
        return m_procs.CreateSelectQueryText(this, orderBy, where, storage, fields);
    }

    // The class's CreateSelectQueryText rendered by the storage.
    IQueryPtr CreateSelectQuery(const QString &orderBy, const QString &where, const IStoragePtr &storage,
                                const QStringList &fields = {}) const;
    // A new record by the virtual constructor, in the given storage (else the default one).
    std::unique_ptr<TStoredRecord> Create() const;
    std::unique_ptr<TStoredRecord> CreateInStorage(const IStoragePtr &storage) const;
    // Deletes the row with its child rows, in a transaction of its own.
    void DeleteByKey(const IStoragePtr &storage, const TVariantDynArray &keyValues) const;

private:
    const TCoatedClass *m_coated;
    const TStoredRecordClass *m_parent;
    TProcs m_procs;
};

// The stored class of a class reference; nil when it is no stored class.
const TStoredRecordClass *FindStoredClass(const TClass *cls);
// The stored class of a coated class; EKernel when it is no stored class.
const TStoredRecordClass *StoredClassOf(const TCoatedClass *cls);

namespace KernelDetail {
template <class Self>
TStoredRecordClass::TProcs StoredProcsOf()
{
    return {&Self::GetTableName,    &Self::GetKeyFields,       &Self::SaveModifiedOnly,
            &Self::DoBeforeDelete,  &Self::DoAfterDelete,      &Self::OpenRowByKey,
            &Self::RaiseMissing,    &Self::GetStoredFields,    &Self::CreateSelectQueryText};
}
} // namespace KernelDetail

// Declares a stored class: K_COATED and the class's stored-class reference,
// made of the static class operations that Self declares or inherits. Put it
// first in the class body.
#define K_STORED_RECORD(Self, Parent)                                                                  \
    K_COATED(Self, Parent)                                                                             \
public:                                                                                                \
    static const TStoredRecordClass *StoredClass()                                                     \
    {                                                                                                  \
        static const TStoredRecordClass cls(CoatedClass(), Parent::StoredClass(),                      \
                                            KernelDetail::StoredProcsOf<Self>());                      \
        return &cls;                                                                                   \
    }                                                                                                  \
    const TStoredRecordClass *GetStoredClass() const override { return StoredClass(); }               \
    static inline const TStoredRecordClass *const StoredClassRegistered = StoredClass();               \
                                                                                                       \
private:

// ---------------------------------------------------------------------------
// Stored records

// A row that a save wrote, looked up again after the answer to its commit was
// lost: the database kept the save when the row is there and, for a row the
// save rewrote, the row's version was written by the save's transaction (a row
// the save inserted tells by its key alone, which no other save can have).
struct TSaveProof
{
    const TStoredRecordClass *Class = nullptr;
    TVariantDynArray Key;
    // The number of the save's transaction; 0 for an inserted row.
    qint64 Writer = 0;
    // The record that was saved, to be read back when the save was kept.
    TVariantDynArray RecordKey;
    bool RecordInserted = false;

    bool Holds(const IStoragePtr &storage) const;
};

class TStoredRecord : public TCoatedObject
{
    K_COATED(TStoredRecord, TCoatedObject)
public:
    static const TStoredRecordClass *StoredClass();
    virtual const TStoredRecordClass *GetStoredClass() const { return StoredClass(); }

    TStoredRecord();
    ~TStoredRecord() override;

    // A record of class T in the given storage (else the default one; EMissingStorage when neither).
    template <class T>
    static std::unique_ptr<T> CreateInStorage(const IStoragePtr &storage)
    {
        SetPendingStorage(::GetStorage(storage));
        return std::make_unique<T>();
    }

    bool LoadByKey(const TVariantDynArray &keyValues, bool raiseIfMissing = true);
    void LoadFromRow(const IReadDBObjectPtr &row, TStoredRecordStateWriter &writer);
    // Stores the record and its child collections in a transaction of its own.
    // When the answer to its commit is lost, the database is asked whether it
    // kept the save (now, and else at the next Save): a save it kept is read
    // back and told, never made twice.
    void Save();
    // Inside an open transaction.
    void Store(TStoredRecordStateWriter &writer);
    TVariantDynArray GetKeyValues() const;
    void ClearChildCollections(bool purge);

    bool IsNew() const { return m_isNew; }
    bool Loading() const { return m_loading; }
    const IStoragePtr &Storage() const;
    const IStoredRecordStateListPtr &States() const;
    TCommitRecordAction *CommitAction() const { return m_pending ? m_pending->CommitAction : nullptr; }

    // Hooks of the instance.
    virtual void DoBeforeLoad(const IReadDBObjectPtr &) {}
    virtual void DoAfterLoad(const IReadDBObjectPtr &) {}
    virtual void DoBeforeSave() {}
    virtual void DoAfterSave(bool) {}
    virtual void AddFieldsToSave(TStoredFieldMap &) {}
    virtual void SetSaveParams(IQuery &) {}
    // Writes the record's own bookkeeping fields through the writer.
    virtual void WriteState(TStoredRecordStateWriter &) {}
    // Every store of the record, once not new, rewrites its row (even with
    // nothing else changed), so the row tells which transaction stored it last.
    virtual bool StoreRewritesRow() const { return false; }
    virtual void ReadKey(const IReadDBObjectPtr &row);
    // The WHERE of an UPDATE of the record; further conditions are bound in SetSaveParams.
    virtual QString GetUpdateCondition(const QString &keyCondition) const { return keyCondition; }
    // An UPDATE touched no row.
    [[noreturn]] virtual void RaiseNotUpdated(const TVariantDynArray &keyValues);
    // The outermost transaction that stored the record committed.
    virtual void AfterCommit(bool wasNew);
    virtual void SetIsNew(bool value);

    // Class operations, redeclared by descendants as static functions of the same name.
    static QString GetTableName();
    static QStringList GetKeyFields();
    static bool SaveModifiedOnly() { return true; }
    static void DoBeforeDelete(const TStoredRecordClass *, const IStoragePtr &, const TVariantDynArray &) {}
    static void DoAfterDelete(const TStoredRecordClass *, const IStoragePtr &, const TVariantDynArray &) {}
    static IReadDBObjectPtr OpenRowByKey(const TStoredRecordClass *cls, const TVariantDynArray &keyValues,
                                         const IStoragePtr &storage);
    static void RaiseMissing(const TStoredRecordClass *cls, const TVariantDynArray &keyValues);
    static QStringList GetStoredFields(const TStoredRecordClass *cls, const IStoragePtr &storage);
    static ISelectQueryTextPtr CreateSelectQueryText(const TStoredRecordClass *cls, const QString &orderBy,
                                                     const QString &where, const IStoragePtr &storage,
                                                     const QStringList &fields);

    // Overrides of the coated object.
    bool IsAttrIndexModified(int index) const override;
    bool IsDirectEdit() const override;
    void BeforeAssignFrom(const TCoatedObject &source, TBitArray &values, TBitArray &collections) override;
    void AfterAssignFrom(const TCoatedObject &source, TBitArray &values, TBitArray &collections) override;
    void BeforeRemove() override;
    void AfterRemove() override;

    // For the storage code of this unit.
    static void SetPendingStorage(const IStoragePtr &storage);
    void TakeStates(TStoredRecordStateWriter &writer);
    void ReplaceStates(const IStoredRecordStateListPtr &states);
    void DetachCommitAction() { SetCommitAction(nullptr); }
    void AttachCommitAction(TCommitRecordAction *action) { SetCommitAction(action); }
    // Every child collection that is a stored collection, in attribute order.
    QList<TStoredRecordCollection *> StoredChildCollections() const;
    // A record that uses its collection's storage takes its own reference
    // (it leaves the collection, or the collection goes).
    void OwnStorage();

private:
    void ForgetCommitActionOnReload();
    void SetCommitAction(TCommitRecordAction *action);
    // The row that will tell whether the transaction of this record's save
    // was kept should the commit's answer be lost; asked before the commit.
    // Nil when no row tells.
    std::shared_ptr<TSaveProof> ProofOfSave(IStorage &storage) const;
    void SetUnconfirmedSave(const std::shared_ptr<TSaveProof> &proof);
    // Looks the unconfirmed save up; when it was kept, reads the record back,
    // tells its lists and the user, and answers true.
    bool SettleUnconfirmedSave();
    // Takes from Typed, over the kept row just read, what changed since the
    // unconfirmed save whose values were Unconfirmed.
    void PutOnTop(const TStoredRecord &typed, const TVariantDynArray &unconfirmed);
    // Frees the pending part when nothing is left in it.
    void TrimPending();

    // What the rows of a list have none of, outside the record: a list's
    // rows use their collection's storage, and hold no action or states
    // once loaded.
    struct TPending
    {
        IStoragePtr Storage;
        TCommitRecordAction *CommitAction = nullptr; // owned; unlinks itself from its root when freed
        IStoredRecordStateListPtr States;
        // A save whose commit's answer was lost, not yet found in the database or missing from it.
        std::shared_ptr<TSaveProof> UnconfirmedSave;
    };
    void SetOwnStorage(const IStoragePtr &storage);

    bool m_loading = false;
    bool m_isNew = true;
    // Made by its stored collection and still in it: the collection's storage is the record's.
    bool m_borrowsStorage = false;
    std::unique_ptr<TPending> m_pending;
};

// The condition on the key fields: "f = :f", or "f IS NULL" for a Null value, joined with " AND ".
QString BuildKeyCondition(const TStoredRecordClass *cls, const TVariantDynArray &keyValues);
// Binds the key values that are not Null.
void SetKeyParams(const TStoredRecordClass *cls, IQuery &query, const TVariantDynArray &keyValues);

// ---------------------------------------------------------------------------
// Stored-record collections

class TStoredRecordCollection : public TCoatedCollection
{
    K_CLASS(TStoredRecordCollection, TCoatedCollection)
public:
    static const TCoatedClass *ItemClass() { return TStoredRecord::CoatedClass(); }
    explicit TStoredRecordCollection(TCoatedObject *owner = nullptr, const TCoatedClass *itemClass = nullptr);
    ~TStoredRecordCollection() override;

    // A collection of class T in the given storage (else the default one).
    template <class T>
    static std::unique_ptr<T> CreateInStorage(const IStoragePtr &storage, const TCoatedClass *itemClass = nullptr)
    {
        SetPendingStorage(::GetStorage(storage));
        return std::make_unique<T>(nullptr, itemClass);
    }

    const TStoredRecordClass *StoredItemClass() const { return StoredClassOf(ActualItemClass()); }
    const IStoragePtr &Storage() const { return m_storage; }

    void LoadBySQL(const QString &sql, const TVariantDynArray &params = {});
    void LoadWhere(const QString &orderBy, const QString &where, const QStringList &fields = {});
    void Reload();
    // Reload for a record just read: a collection whose query depends only on
    // what the read has set (DefersLoadQuery) makes it when a row is first
    // asked for, as the rows of most records in a list are never read.
    void ReloadForLoadedOwner();
    void OpenQuery(const IQueryPtr &query);
    int PageSize() const { return m_pageSize; }
    void SetPageSize(int value);
    void SaveAll();
    // Inside an open transaction.
    void Store(TStoredRecordStateWriter &writer);

    TStoredRecord *GetRecord(int index) const { return static_cast<TStoredRecord *>(GetItem(index)); }
    TStoredRecord *AddRecord() { return static_cast<TStoredRecord *>(Add()); }

    virtual void OnBeforeOpen() {}
    virtual void OnAfterOpen() {}
    virtual void OnBeforeSave() {}
    virtual void OnAfterSave() {}
    // The query of Reload; none by default.
    virtual void GetLoadQuery(IQueryPtr &query) { query.reset(); }
    virtual bool DefersLoadQuery() const { return false; }

    bool HasItem(int index) const override;
    bool MayHaveItem(int index) const override;
    bool IsDestroying() const override;
    bool TracksModified() const override { return !m_fetching; }

    // For the storage code of this unit.
    static void SetPendingStorage(const IStoragePtr &storage);
    TStoredRecordDeleteManager *DeleteManager() const { return m_deleteManager.get(); }
    std::unique_ptr<TStoredRecordDeleteManager> TakeDeleteManager();
    void SetDeleteManager(std::unique_ptr<TStoredRecordDeleteManager> manager);
    TStoredRecordDeleteManager &EnsureDeleteManager();
    TCommitCollectionAction *CommitAction() const { return m_commitAction; }
    void DetachCommitAction() { m_commitAction = nullptr; }
    void AttachCommitAction(TCommitCollectionAction *action) { m_commitAction = action; }
    // Executes the pending deletions at once (a purge of a cleared child collection).
    void ExecutePendingDeletes();

private:
    void Fetch(int index);

    IStoragePtr m_storage;
    IQueryPtr m_query;
    bool m_queryDeferred = false; // GetLoadQuery gives m_query at the first fetch
    bool m_executed = false;
    bool m_atEnd = true;
    int m_pageSize = 0;
    bool m_fetching = false;
    bool m_clearing = false;
    // After a read that failed: the keys of the rows held, which the query run
    // again skips, so that the reading goes on where it stopped.
    std::unique_ptr<QSet<QString>> m_heldKeys;
    std::unique_ptr<TStoredRecordDeleteManager> m_deleteManager;
    TCommitCollectionAction *m_commitAction = nullptr; // owned; unlinks itself when freed
};

// ---------------------------------------------------------------------------
// Commit actions

class TCommitActionRoot;

class TCommitAction : public TObject
{
    K_CLASS(TCommitAction, TObject)
public:
    TCommitAction() = default;
    TCommitAction(const TCommitAction &) = delete;
    TCommitAction &operator=(const TCommitAction &) = delete;
    // Unlinks the action from its root's list.
    ~TCommitAction() override;

    virtual void Finish() = 0;
    virtual void Undo() = 0;
    TCommitAction *Next() const { return m_next; }

private:
    friend class TCommitActionRoot;
    TCommitAction *m_next = nullptr;
    TCommitAction **m_prevLink = nullptr; // the place that points at this action
};

// The action list of one storage, from the most recent action to the oldest.
class TCommitActionRoot : public TObject
{
    K_CLASS(TCommitActionRoot, TObject)
public:
    TCommitActionRoot() = default;
    TCommitActionRoot(const TCommitActionRoot &) = delete;
    TCommitActionRoot &operator=(const TCommitActionRoot &) = delete;
    // Frees the remaining actions without finishing or undoing them.
    ~TCommitActionRoot() override;

    void Push(TCommitAction *action);
    TCommitAction *First() const { return m_head; }
    bool IsEmpty() const { return m_head == nullptr; }

private:
    TCommitAction *m_head = nullptr;
};

class TCommitRecordAction final : public TCommitAction
{
    K_CLASS(TCommitRecordAction, TCommitAction)
public:
    explicit TCommitRecordAction(TStoredRecord *record);
    ~TCommitRecordAction() override;

    void Finish() override;
    void Undo() override;

    enum class TLogKind { Int32, Int64, Double };
    void Log(TLogKind kind, void *location);

    TStoredRecord *Record() const { return m_record; }
    bool WasNew() const { return m_wasNew; }
    bool Stored = false;
    // Set when the record was reloaded while the action was pending.
    bool Reloaded = false;
    IStoredRecordStateListPtr OldStates;

private:
    struct TLogEntry
    {
        TLogKind Kind;
        void *Location;
        union {
            qint32 I32;
            qint64 I64;
            double D;
        } Old;
    };
    TStoredRecord *m_record;
    bool m_wasNew;
    std::vector<TLogEntry> m_log;
};

class TCommitCollectionAction final : public TCommitAction
{
    K_CLASS(TCommitCollectionAction, TCommitAction)
public:
    explicit TCommitCollectionAction(TStoredRecordCollection *collection);
    ~TCommitCollectionAction() override;

    void Finish() override;
    void Undo() override;

    TStoredRecordCollection *Collection() const { return m_collection; }
    // Deletions executed in this transaction of rows that existed before it.
    std::unique_ptr<TStoredRecordDeleteManager> ExecutedDeletes;

private:
    TStoredRecordCollection *m_collection;
};

// Writes a record's bookkeeping fields, logging their old values into the
// action when one is set.
class TStoredRecordStateWriter : public TObject
{
    K_CLASS(TStoredRecordStateWriter, TObject)
public:
    TCommitRecordAction *Action = nullptr;

    void WriteInteger(qint32 &field, qint32 value);
    void WriteInt64(qint64 &field, qint64 value);
    void WriteFloat(double &field, double value);
};

class TStoredRecordTransactionHandler final : public TBasicStorageHandler,
                                              public std::enable_shared_from_this<TStoredRecordTransactionHandler>
{
public:
    ~TStoredRecordTransactionHandler() override;
    // Takes the action; when registering fails the action is freed and the exception propagates.
    void AddAction(const IStoragePtr &storage, TCommitAction *action);
    void AfterDisconnect(IStorage &storage) override;
    void AfterCommit(IStorage &storage) override;
    void AfterRollback(IStorage &storage) override;
    // The pending actions of a storage (for tests and diagnostics).
    int PendingCount(IStorage &storage) const;
    // The records the storage's open transaction stored, the latest first.
    QList<TCommitRecordAction *> RecordActions(IStorage &storage) const;

private:
    void Run(IStorage &storage, bool commit);
    QHash<const IStorage *, TCommitActionRoot *> m_roots; // owned
};

std::shared_ptr<TStoredRecordTransactionHandler> GetStoredRecordTransactionHandler();

// Turns an empty text or blob of a stored record into Null, so that it is stored as NULL.
class TBlankStringAttrInfoInitializer : public TBasicAttrInfoInitializer
{
public:
    void Initialize(TAttrInfo *info) override;
};
