/*
 * Maps objects to table rows and keeps the two in step across transactions. A load puts each
 * column into its attribute, then reads the key and reopens the child collections; a store writes
 * the row first and the children after it. Stores leave commit actions on a list kept per storage,
 * and when the outermost transaction ends the transaction handler finishes or undoes them, so that
 * memory follows the database. Handlers registered per class are called around these steps. A save
 * whose commit got no answer is settled later by looking for a row that proves it.
 */
#include "UKStoredRecord.h"

#include "UKAttrInfoTypeRegistry.h"
#include "UKAttrInfoTypes.h"
#include "UKConfirmedChange.h"
#include "UKFetchOnDemand.h"
#include "UKNotifier.h"
#include "UKStorageException.h"
#include "UKStoredRecordDeleteManager.h"
#include "UKTranslate.h"

namespace {
// The storage that CreateInStorage hands to the constructor it runs (main thread only).
IStoragePtr &PendingRecordStorage()
{
    static IStoragePtr storage;
    return storage;
}
IStoragePtr &PendingCollectionStorage()
{
    static IStoragePtr storage;
    return storage;
}

QHash<const TClass *, const TStoredRecordClass *> &StoredClassMap()
{
    static QHash<const TClass *, const TStoredRecordClass *> map;
    return map;
}

// The attribute each column of a row loads into (-1: none, or read-only),
// found once per query and class: the rows of a query share their metadata.
const std::vector<int> &UKStoredRecordColumnAttrs(const TCoatedObject &record, const IMetaDataPtr &md)
{
    // The cache has one entry, so two queries read in turn rebuild it at each switch. The weak
    // pointer keeps a freed metadata object from being taken for a new one at the same address.
    static std::weak_ptr<IMetaData> metaData;
    static const TAttrsInfo *info = nullptr;
    static std::vector<int> attrs;
    if (metaData.lock() == md && info == &record.AttrsInfo())
        return attrs;
    attrs.assign(size_t(md->FieldCount()), -1);
    for (int i = 0; i < md->FieldCount(); ++i) {
        const int index = record.FindAttr(md->FieldInfo(i).Name);
        if (index >= 0 && !record.AttrsInfo().Values.At(index)->ReadOnly)
            attrs[size_t(i)] = index;
    }
    metaData = md;
    info = &record.AttrsInfo();
    return attrs;
}

// Rolls the storage back after a failure and lets the failure go on; a
// failing rollback must not hide the error that caused it.
[[noreturn]] void RollbackAndRethrow(IStorage &storage)
{
    const std::exception_ptr caught = std::current_exception();
    try {
        storage.Rollback();
    } catch (...) {
        HandleApplicationException(nullptr);
    }
    std::rethrow_exception(caught);
}

// Runs Store in a nested transaction of its own, rolling back on failure.
template <class TStore>
void StoreInTransaction(const IStoragePtr &storage, TStore store)
{
    // The commit stands inside the try block, so a commit that fails is rolled back like a failing
    // store.
    storage->StartTransaction();
    try {
        TStoredRecordStateWriter writer;
        store(writer);
        storage->Commit();
    } catch (...) {
        RollbackAndRethrow(*storage);
    }
}

// The number of the open transaction, which Firebird writes into every row
// version the transaction makes.
qint64 TransactionNumber(IStorage &storage)
{
    IQueryPtr q = storage.CreateQuery(QStringLiteral("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE"));
    q->Execute();
    return q->Next() ? q->GetValue(0).AsInt64() : 0;
}

// Key values as one text, to find a row among others by its key.
QString KeyText(const TVariantDynArray &values)
{
    QStringList texts;
    for (const TVariant &v : values)
        texts << v.AsString();
    // The separator keeps compound keys apart: without it the keys (1, 23) and (12, 3) would both
    // read 123.
    return texts.join(QChar(0x1f));
}

// A save proof that also notes any change of the record (its lines' notices
// reach their owner) made after the save whose answer was lost.
struct TWatchedSaveProof final : TSaveProof, IConsumer
{
    void ObjectChanged(TEventNotifier *, int code, int, const TVariantDynArray &) override
    {
        // A notice about the modified flag or the shown values alone is no edit, so it does not
        // count as a change made after the save.
        if (code != ncModifiedChanged && code != ncShownValuesChanged)
            Changed = true;
    }
    bool Changed = false;
    // The record's values when its save went unconfirmed, by attribute index.
    TVariantDynArray Values;
};

// Every proof is made watched (ProofOfSave).
TWatchedSaveProof &Watched(TSaveProof &proof)
{
    return static_cast<TWatchedSaveProof &>(proof);
}

// Pairs each handler with the state it made. The state list has entries only for handlers that
// returned one, in handler order, so one cursor is enough. With handlers A, B, C and states from A
// and C, A takes the first state, B finds C's state at the cursor and gets null, and C takes it.
template <class F>
void WithStates(const QList<IStoredRecordOperationHandlerPtr> &handlers, const IStoredRecordStateListPtr &states, F f)
{
    int cursor = 0;
    for (const IStoredRecordOperationHandlerPtr &h : handlers) {
        TStoredRecordState *state = nullptr;
        if (states && cursor < states->Count() && states->Get(cursor)->Handler == h)
            state = states->Get(cursor++);
        f(h.get(), state);
    }
}
} // namespace

// ---------------------------------------------------------------------------
// Operation handlers

void TStoredRecordOperationHandlers::Register(const TClass *storedClass, const IStoredRecordOperationHandlerPtr &handler)
{
    KernelAssert(storedClass && storedClass->InheritsFrom(TStoredRecord::StaticClass()),
                 QStringLiteral("Operation handlers belong to stored classes"));
    KernelAssert(handler != nullptr, QStringLiteral("No operation handler"));
    m_handlers[storedClass].append(handler);
    // The whole cache goes, not just this class's entry, because the resolved lists of derived
    // classes contain these handlers too.
    m_resolved.clear();
}

QList<IStoredRecordOperationHandlerPtr> TStoredRecordOperationHandlers::GetHandlers(const TClass *storedClass) const
{
    auto it = m_resolved.constFind(storedClass);
    if (it != m_resolved.constEnd())
        return it.value();
    QList<IStoredRecordOperationHandlerPtr> result;
    // Handlers of the class itself come before those of its ancestors, and within one class they
    // keep the order of registration. The walk ends at TStoredRecord, below which no handler can
    // be registered.
    for (const TClass *c = storedClass; c; c = c->ClassParent()) {
        result += m_handlers.value(c);
        if (c == TStoredRecord::StaticClass())
            break;
    }
    // An empty result is cached as well, so a class without handlers is walked only once.
    m_resolved.insert(storedClass, result);
    return result;
}

void TStoredRecordOperationHandlers::BeforeSave(TStoredRecord *record, const IStoredRecordStateListPtr &states) const
{
    // GetHandlers returns a list by value, so a handler that registers another one while this runs
    // does not disturb the list being walked.
    WithStates(GetHandlers(record->ClassType()), states,
               [&](IStoredRecordOperationHandler *h, TStoredRecordState *s) { h->BeforeSave(record, s); });
}

void TStoredRecordOperationHandlers::AfterSave(TStoredRecord *record, bool wasNew,
                                               const IStoredRecordStateListPtr &states) const
{
    WithStates(GetHandlers(record->ClassType()), states,
               [&](IStoredRecordOperationHandler *h, TStoredRecordState *s) { h->AfterSave(record, wasNew, s); });
}

void TStoredRecordOperationHandlers::AddFieldsToSave(TStoredRecord *record, TStoredFieldMap &fieldMap) const
{
    for (const auto &h : GetHandlers(record->ClassType()))
        h->AddFieldsToSave(record, fieldMap);
}

void TStoredRecordOperationHandlers::SetSaveParams(TStoredRecord *record, IQuery &query) const
{
    for (const auto &h : GetHandlers(record->ClassType()))
        h->SetSaveParams(record, query);
}

void TStoredRecordOperationHandlers::BeforeLoad(TStoredRecord *record, const IReadDBObjectPtr &row) const
{
    for (const auto &h : GetHandlers(record->ClassType()))
        h->BeforeLoad(record, row);
}

void TStoredRecordOperationHandlers::AfterLoad(TStoredRecord *record, const IReadDBObjectPtr &row) const
{
    for (const auto &h : GetHandlers(record->ClassType()))
        h->AfterLoad(record, row);
}

void TStoredRecordOperationHandlers::BeforeDelete(const TStoredRecordClass *recordClass, const IStoragePtr &storage,
                                                  const IStoredRecordStateListPtr &states,
                                                  const TVariantDynArray &keyValues) const
{
    WithStates(GetHandlers(recordClass->Class()), states, [&](IStoredRecordOperationHandler *h, TStoredRecordState *s) {
        h->BeforeDelete(recordClass, storage, s, keyValues);
    });
}

void TStoredRecordOperationHandlers::AfterDelete(const TStoredRecordClass *recordClass, const IStoragePtr &storage,
                                                 const IStoredRecordStateListPtr &states,
                                                 const TVariantDynArray &keyValues) const
{
    WithStates(GetHandlers(recordClass->Class()), states, [&](IStoredRecordOperationHandler *h, TStoredRecordState *s) {
        h->AfterDelete(recordClass, storage, s, keyValues);
    });
}

void TStoredRecordOperationHandlers::BeforeCopy(TStoredRecord *record, const TCoatedObject &source,
                                                TBitArray &valueExclusions, TBitArray &collectionExclusions) const
{
    // The exclusion sets go by reference from handler to handler, so each one sees the bits that
    // the earlier ones set.
    for (const auto &h : GetHandlers(record->ClassType()))
        h->BeforeCopy(record, source, valueExclusions, collectionExclusions);
}

void TStoredRecordOperationHandlers::AfterCopy(TStoredRecord *record, const TCoatedObject &source,
                                               TBitArray &valueExclusions, TBitArray &collectionExclusions) const
{
    for (const auto &h : GetHandlers(record->ClassType()))
        h->AfterCopy(record, source, valueExclusions, collectionExclusions);
}

IStoredRecordStateListPtr TStoredRecordOperationHandlers::CreateStates(TStoredRecord *record) const
{
    // The list stays null while no handler offers a state; WithStates accepts that and passes null
    // to every handler.
    std::shared_ptr<TStoredRecordStateList> list;
    for (const auto &h : GetHandlers(record->ClassType())) {
        std::unique_ptr<TStoredRecordState> state;
        try {
            state = h->CreateState(record);
        } catch (...) {
            continue; // that handler gets no state
        }
        if (!state)
            continue;
        // WithStates compares this field to find the owner of a state, so it must be set before
        // the state joins the list.
        state->Handler = h;
        if (!list)
            list = std::make_shared<TStoredRecordStateList>();
        list->Add(std::move(state));
    }
    return list;
}

TStoredRecordOperationHandlersPtr GetStoredRecordOperationHandlers()
{
    static const TStoredRecordOperationHandlersPtr handlers = std::make_shared<TStoredRecordOperationHandlers>();
    return handlers;
}

// ---------------------------------------------------------------------------
// Stored classes

TStoredRecordClass::TStoredRecordClass(const TCoatedClass *coatedClass, const TStoredRecordClass *parent,
                                       const TProcs &procs)
    : m_coated(coatedClass)
    , m_parent(parent)
    , m_procs(procs)
{
    // The map stores the plain pointer, so a descriptor has to live as long as lookups are made.
    // FindStoredClass finds a class only once its descriptor has been constructed.
    StoredClassMap().insert(coatedClass->Class(), this);
}

void TStoredRecordClass::RaiseMissing(const TVariantDynArray &keyValues) const
{
    m_procs.RaiseMissing(this, keyValues);
    // Reached only when the class's own procedure returns instead of throwing; the caller can rely
    // on never getting control back.
    throw EMissingRecord(GetTableName(), keyValues);
}

IQueryPtr TStoredRecordClass::CreateSelectQuery(const QString &orderBy, const QString &where,
                                                const IStoragePtr &storage, const QStringList &fields) const
{
    const IStoragePtr s = ::GetStorage(storage);
    return s->CreateQuery(IQueryTextPtr(CreateSelectQueryText(orderBy, where, s, fields)));
}

std::unique_ptr<TStoredRecord> TStoredRecordClass::Create() const
{
    // The object stays owned by obj until the cast has been checked, and only then does ownership
    // pass to the typed pointer.
    std::unique_ptr<TCoatedObject> obj = m_coated->Create();
    auto *rec = dynamic_cast<TStoredRecord *>(obj.get());
    KernelAssert(rec != nullptr, ClassName());
    obj.release();
    return std::unique_ptr<TStoredRecord>(rec);
}

std::unique_ptr<TStoredRecord> TStoredRecordClass::CreateInStorage(const IStoragePtr &storage) const
{
    // The storage travels through a global slot because the class factory takes no arguments. The
    // record's constructor empties the slot; if creation fails before that, the catch block must
    // do it, or the next record made anywhere would pick up this storage.
    TStoredRecord::SetPendingStorage(::GetStorage(storage));
    try {
        return Create();
    } catch (...) {
        TStoredRecord::SetPendingStorage(nullptr);
        throw;
    }
}

void TStoredRecordClass::DeleteByKey(const IStoragePtr &storage, const TVariantDynArray &keyValues) const
{
    KernelAssert(keyValues.size() == GetKeyFields().size(), QStringLiteral("Key values do not match the key fields"));
    const IStoragePtr s = ::GetStorage(storage);
    s->StartTransaction();
    try {
        auto text = std::make_shared<TSelectQueryText>(GetTableName());
        // Selecting NULL asks only whether the row exists. When it does not, the transaction
        // commits without any deletion and no error is raised.
        text->SetFields(QStringLiteral("NULL"));
        text->SetWhere(BuildKeyCondition(this, keyValues));
        IQueryPtr q = s->CreateQuery(IQueryTextPtr(text));
        SetKeyParams(this, *q, keyValues);
        q->Execute();
        if (q->Next()) {
            // The record is loaded although it is about to go: its child collections are needed to
            // delete the child rows, and its states are handed to the purger along with the key.
            std::unique_ptr<TStoredRecord> rec = CreateInStorage(s);
            rec->LoadByKey(keyValues, true);
            // The child rows are deleted at once, ahead of the parent row, so that no child is
            // left pointing at a missing parent.
            rec->ClearChildCollections(true);
            TStoredRecordPurger purger(s, 1);
            purger.SetClass(this);
            purger.Add(keyValues, rec->States());
            purger.Flush();
        }
        s->Commit();
    } catch (...) {
        RollbackAndRethrow(*s);
    }
}

const TStoredRecordClass *FindStoredClass(const TClass *cls)
{
    return StoredClassMap().value(cls, nullptr);
}

const TStoredRecordClass *StoredClassOf(const TCoatedClass *cls)
{
    const TStoredRecordClass *s = cls ? FindStoredClass(cls->Class()) : nullptr;
    KernelAssert(s != nullptr, QStringLiteral("%1 is no stored class").arg(cls ? cls->ClassName() : QString()));
    return s;
}

QString BuildKeyCondition(const TStoredRecordClass *cls, const TVariantDynArray &keyValues)
{
    const QStringList keys = cls->GetKeyFields();
    QStringList parts;
    // In SQL a comparison with NULL is never true, so a Null key part is tested with IS NULL and
    // gets no parameter. For keys A and B with the values 5 and Null the text is "A = :A AND B IS
    // NULL".
    for (int i = 0; i < keys.size() && i < keyValues.size(); ++i)
        parts << (keyValues[i].IsNull() ? QStringLiteral("%1 IS NULL").arg(keys[i])
                                        : QStringLiteral("%1 = :%1").arg(keys[i]));
    return parts.join(QStringLiteral(" AND "));
}

void SetKeyParams(const TStoredRecordClass *cls, IQuery &query, const TVariantDynArray &keyValues)
{
    const QStringList keys = cls->GetKeyFields();
    // Skips exactly the values for which BuildKeyCondition wrote no parameter; the two must be
    // given the same key values.
    for (int i = 0; i < keys.size() && i < keyValues.size(); ++i)
        if (!keyValues[i].IsNull())
            query.SetParamValueByName(keys[i], keyValues[i]);
}

// ---------------------------------------------------------------------------
// TStoredRecord

const TStoredRecordClass *TStoredRecord::StoredClass()
{
    static const TStoredRecordClass cls(CoatedClass(), nullptr, KernelDetail::StoredProcsOf<TStoredRecord>());
    return &cls;
}

void TStoredRecord::SetPendingStorage(const IStoragePtr &storage)
{
    PendingRecordStorage() = storage;
}

TStoredRecord::TStoredRecord()
{
    // Three sources, in this order: the storage handed over by CreateInStorage, the stored
    // collection that is creating the record, and the default storage. A record in a collection
    // keeps no pointer of its own and asks its owner each time, which spares the pending part for
    // every row of a large list.
    if (PendingRecordStorage()) {
        SetOwnStorage(PendingRecordStorage());
        PendingRecordStorage().reset();
    } else if (dynamic_cast<TStoredRecordCollection *>(OwnerCollection())) {
        m_borrowsStorage = true;
    } else {
        SetOwnStorage(DefaultStorage());
    }
}

const IStoragePtr &TStoredRecord::Storage() const
{
    static const IStoragePtr none;
    if (!m_borrowsStorage)
        return m_pending ? m_pending->Storage : none;
    // While it borrows, the owner is the stored collection that made the record.
    const TEventNotifier *owner = Owner();
    // The unchecked cast rests on m_borrowsStorage, which is set only when the owner is a stored
    // collection. OwnStorage ends the borrowing when the record is removed or the collection is
    // destroyed.
    return owner ? static_cast<const TStoredRecordCollection *>(owner)->Storage() : none;
}

namespace {
// Sets one field of a record's pending part, which a value makes when there is none.
template <class P, class V>
void SetPendingField(std::unique_ptr<P> &pending, V P::*field, const V &value)
{
    if (value && !pending)
        pending = std::make_unique<P>();
    if (pending)
        (*pending).*field = value;
}
} // namespace

void TStoredRecord::SetOwnStorage(const IStoragePtr &storage)
{
    SetPendingField(m_pending, &TPending::Storage, storage);
    TrimPending();
}

void TStoredRecord::OwnStorage()
{
    if (!m_borrowsStorage)
        return;
    // Read before the flag is cleared, because Storage() looks into the record's own pending part
    // from then on. It is a copy, as the record must hold the storage itself once the owner is out
    // of reach.
    const IStoragePtr storage = Storage();
    m_borrowsStorage = false;
    SetOwnStorage(storage);
}

void TStoredRecord::AfterRemove()
{
    OwnStorage();
    TCoatedObject::AfterRemove();
}

TStoredRecord::~TStoredRecord()
{
    if (!m_pending)
        return;
    // The proof is a consumer of this record and is owned by its pending part, so it is
    // unsubscribed before that part is freed.
    if (m_pending->UnconfirmedSave)
        RemoveConsumer(&Watched(*m_pending->UnconfirmedSave));
    // Deleting the action also unlinks it from the storage's list; otherwise the end of the
    // transaction would finish or undo a record that no longer exists.
    delete m_pending->CommitAction;
}

const IStoredRecordStateListPtr &TStoredRecord::States() const
{
    static const IStoredRecordStateListPtr none;
    return m_pending ? m_pending->States : none;
}

void TStoredRecord::TrimPending()
{
    // The pending part is freed as soon as its four fields are empty, so an idle record carries
    // only a null pointer. Any setter that ends here may free it: a reference to one of its fields
    // must not be used afterwards.
    if (m_pending && !m_pending->Storage && !m_pending->CommitAction && !m_pending->States
        && !m_pending->UnconfirmedSave)
        m_pending.reset();
}

void TStoredRecord::SetUnconfirmedSave(const std::shared_ptr<TSaveProof> &proof)
{
    // The old proof is unsubscribed first, since replacing the field may free it.
    if (m_pending && m_pending->UnconfirmedSave)
        RemoveConsumer(&Watched(*m_pending->UnconfirmedSave));
    SetPendingField(m_pending, &TPending::UnconfirmedSave, proof);
    if (proof) {
        TVariantDynArray &values = Watched(*proof).Values;
        // The snapshot holds one value per attribute, at the attribute's index, which is how
        // PutOnTop reads it. It is taken before the proof starts to listen, so Changed reports
        // only what happens after these values.
        values.clear();
        for (int i = 0; i < AttrsInfo().Values.Count(); ++i)
            values << AttrValue(i);
        AddConsumer(&Watched(*proof));
    }
    TrimPending();
}

void TStoredRecord::SetCommitAction(TCommitRecordAction *action)
{
    SetPendingField(m_pending, &TPending::CommitAction, action);
    TrimPending();
}

void TStoredRecord::ReplaceStates(const IStoredRecordStateListPtr &states)
{
    SetPendingField(m_pending, &TPending::States, states);
    TrimPending();
}

QString TStoredRecord::GetTableName()
{
    RaiseKernelError(QStringLiteral("A stored class must name its table"));
}

QStringList TStoredRecord::GetKeyFields()
{
    RaiseKernelError(QStringLiteral("A stored class must name its key fields"));
}

IReadDBObjectPtr TStoredRecord::OpenRowByKey(const TStoredRecordClass *cls, const TVariantDynArray &keyValues,
                                             const IStoragePtr &storage)
{
    const IStoragePtr s = ::GetStorage(storage);
    IQueryPtr q = cls->CreateSelectQuery(QString(), BuildKeyCondition(cls, keyValues), s, cls->GetStoredFields(s));
    SetKeyParams(cls, *q, keyValues);
    q->Execute();
    if (!q->Next())
        return nullptr;
    return q->GetCurrentRow();
}

void TStoredRecord::RaiseMissing(const TStoredRecordClass *cls, const TVariantDynArray &keyValues)
{
    throw EMissingRecord(cls->GetTableName(), keyValues);
}

QStringList TStoredRecord::GetStoredFields(const TStoredRecordClass *cls, const IStoragePtr &storage)
{
    const IMetaDataPtr md = ::GetStorage(storage)->GetMetaData(cls->GetTableName());
    const TAttrsInfoPtr info = GetClassAttrsInfo(cls->Coated());
    QStringList fields;
    for (int i = 0; i < info->Values.Count(); ++i) {
        const TAttrInfo *a = info->Values.At(i);
        // Only attributes that can be written and that have a column in the actual table are read.
        // An attribute without a column is left out of the select instead of making it fail.
        if (!a->ReadOnly && md->FindFieldIndex(a->Name) >= 0)
            fields << a->Name;
    }
    return fields;
}

ISelectQueryTextPtr TStoredRecord::CreateSelectQueryText(const TStoredRecordClass *cls, const QString &orderBy,
                                                         const QString &where, const IStoragePtr &storage,
                                                         const QStringList &fields)
{
    auto text = std::make_shared<TSelectQueryText>(cls->GetTableName());
    // An empty field list means all stored fields, not none.
    text->SetFields((fields.isEmpty() ? cls->GetStoredFields(storage) : fields).join(QLatin1Char(',')));
    text->SetWhere(where);
    text->SetOrderBy(orderBy);
    return text;
}

TVariantDynArray TStoredRecord::GetKeyValues() const
{
    TVariantDynArray values;
    // Every key field must also be an attribute, as its value is read through the attribute index.
    for (const QString &f : GetStoredClass()->GetKeyFields())
        values << AttrValue(AttrIndex(f));
    return values;
}

QList<TStoredRecordCollection *> TStoredRecord::StoredChildCollections() const
{
    QList<TStoredRecordCollection *> result;
    const TAttrsInfo &info = AttrsInfo();
    // Collections whose items are not stored records are passed over, so loading, saving and
    // clearing do not touch them.
    for (int i = 0; i < info.Collections.Count(); ++i)
        if (auto *c = dynamic_cast<TStoredRecordCollection *>(GetCollectionAttr(i)))
            result << c;
    return result;
}

void TStoredRecord::ForgetCommitActionOnReload()
{
    // The action stays: dropping it would leave a record whose insert a
    // rollback takes back claiming its row, and would lose the old values
    // of its bookkeeping fields.
    if (TCommitRecordAction *action = CommitAction())
        action->Reloaded = true;
}

bool TStoredRecord::LoadByKey(const TVariantDynArray &keyValues, bool raiseIfMissing)
{
    ForgetCommitActionOnReload();
    const IReadDBObjectPtr row = GetStoredClass()->OpenRowByKey(keyValues, Storage());
    // A missing row leaves the values as they were, because nothing is assigned before this point.
    // The caller gets false, or the exception that the class chose for a missing record.
    if (!row) {
        if (raiseIfMissing)
            GetStoredClass()->RaiseMissing(keyValues);
        return false;
    }
    BeginUpdate();
    try {
        TStoredRecordStateWriter writer;
        LoadFromRow(row, writer);
    } catch (...) {
        EndUpdate(true);
        throw;
    }
    EndUpdate(true);
    return true;
}

void TStoredRecord::LoadFromRow(const IReadDBObjectPtr &row, TStoredRecordStateWriter &writer)
{
    ForgetCommitActionOnReload();
    // What the database holds now answers for a save that was not confirmed.
    if (m_pending && m_pending->UnconfirmedSave)
        SetUnconfirmedSave(nullptr);
    BeginUpdate();
    // While this is set, IsDirectEdit answers false, so the assignments below do not pass for
    // edits made by a person. Both ways out of the function must clear it.
    m_loading = true;
    try {
        const TStoredRecordOperationHandlersPtr handlers = GetStoredRecordOperationHandlers();
        handlers->BeforeLoad(this, row);
        DoBeforeLoad(row);
        // Marks left by an earlier load go first, so that only columns failing this time are
        // reported as unreadable.
        ClearUnreadable();
        // Without a row the values stay as they are, but the record still stops being new, its
        // children are reopened and the hooks run.
        if (row) {
            const IMetaDataPtr md = row->GetMetaData();
            // A copy: loading a value may load another record's row.
            const std::vector<int> attrs = UKStoredRecordColumnAttrs(*this, md);
            for (int i = 0; i < int(attrs.size()); ++i) {
                const int index = attrs[size_t(i)];
                if (index < 0)
                    continue;
                const TVariant value = row->GetValue(i);
                try {
                    SetAttrValueByIndex(index, value);
                } catch (const EConvertError &e) {
                    // A value the attribute cannot hold, written from outside (an
                    // amount past the money range): the row is read all the same,
                    // and the attribute tells why it is empty.
                    try {
                        SetAttrValueByIndex(index, TVariant::Null());
                    } catch (const Exception &) {
                    }
                    SetUnreadable(index, e.Message() + QStringLiteral(" (") + value.AsString() + u')');
                } catch (Exception &e) {
                    // The error keeps its class; the column tells where it came from.
                    e.SetMessage(e.Message() + QLatin1Char(' ') + md->FieldInfo(i).Name);
                    throw;
                } catch (const std::exception &e) {
                    throw EKernel(QString::fromUtf8(e.what()) + QLatin1Char(' ') + md->FieldInfo(i).Name);
                }
            }
        }
        m_isNew = false;
        if (row)
            ReadKey(row);
        // The children come after ReadKey, so that a load query that selects by the owner's key
        // uses the key just read.
        for (TStoredRecordCollection *c : StoredChildCollections())
            c->ReloadForLoadedOwner();
        DoAfterLoad(row);
        handlers->AfterLoad(this, row);
        // Comes after DoAfterLoad and the handlers, so that values they fill in do not make a
        // freshly loaded record look modified.
        ClearModified(false);
    } catch (...) {
        m_loading = false;
        EndUpdate(true);
        throw;
    }
    m_loading = false;
    EndUpdate(true);
    // The states of the previous load are dropped first, as TakeStates insists on finding none. An
    // error while taking the new ones is swallowed: the row has been read, and the record is
    // usable without them.
    ReplaceStates(nullptr);
    try {
        TakeStates(writer);
    } catch (...) {
    }
}

void TStoredRecord::TakeStates(TStoredRecordStateWriter &writer)
{
    KernelAssert(!States(), QStringLiteral("The states of a record are taken twice"));
    try {
        // A failing WriteState does not keep the handlers from making their states below.
        WriteState(writer);
    } catch (...) {
    }
    ReplaceStates(GetStoredRecordOperationHandlers()->CreateStates(this));
}

void TStoredRecord::ReadKey(const IReadDBObjectPtr &row)
{
    for (const QString &f : GetStoredClass()->GetKeyFields()) {
        const int index = AttrIndex(f);
        // A read-only key attribute cannot be set by index; a class that has one reads it in its
        // own override, as TStoredObject does with its Id.
        if (!AttrsInfo().Values.At(index)->ReadOnly)
            SetAttrValueByIndex(index, row->GetValueByName(f));
    }
}

void TStoredRecord::Save()
{
    const IStoragePtr storage = ::GetStorage(Storage());
    // An earlier save is still waiting for an answer. If the database turns out to have kept it
    // and nothing was edited since, there is nothing left to store; otherwise the normal save
    // follows.
    if (m_pending && m_pending->UnconfirmedSave && SettleUnconfirmedSave())
        return;
    storage->StartTransaction();
    std::shared_ptr<TSaveProof> proof;
    try {
        TStoredRecordStateWriter writer;
        Store(writer);
        // Only the outermost commit reaches the database. Its proof is taken
        // before it: the transaction's number cannot be asked once it is lost.
        if (storage->GetTransactionLevel() == 1)
            proof = ProofOfSave(*storage);
        storage->Commit();
    } catch (const ECommitUnconfirmed &) {
        // The database may or may not have kept the rows. The exception is remembered before the
        // rollback, whose own failure is only reported, so that the caller can still be told of
        // the lost commit.
        const std::exception_ptr lost = std::current_exception();
        try {
            storage->Rollback();
        } catch (...) {
            HandleApplicationException(nullptr);
        }
        // Without a proof nothing can tell whether the save arrived, so the caller gets the
        // original error.
        if (!proof)
            std::rethrow_exception(lost);
        // The proof is attached after the rollback, so that changes made by undoing the
        // transaction are neither missing from its snapshot nor counted as later edits.
        SetUnconfirmedSave(proof);
        bool kept = false;
        try {
            kept = SettleUnconfirmedSave();
        } catch (const Exception &) {
            // Not reached yet: the next save looks again before it stores.
        }
        // Save returns normally only when the rows were found and the record agrees with them; in
        // every other case the lost commit is reported to the caller.
        if (!kept)
            std::rethrow_exception(lost);
    } catch (...) {
        RollbackAndRethrow(*storage);
    }
}

std::shared_ptr<TSaveProof> TStoredRecord::ProofOfSave(IStorage &storage) const
{
    const TCommitRecordAction *own = CommitAction();
    std::shared_ptr<TSaveProof> proof = std::make_shared<TWatchedSaveProof>();
    proof->RecordKey = GetKeyValues();
    proof->RecordInserted = own && own->WasNew();
    const auto proves = [&](const TStoredRecord *record, bool inserted) {
        // A rewritten row's values may be another program's save of the same
        // loaded row; only the transaction that wrote it is this save's alone.
        proof->Writer = inserted || !record->StoreRewritesRow() ? 0 : TransactionNumber(storage);
        // A Writer of 0 tells Holds that finding the row is enough, which holds only for an
        // inserted one. An updated row without a transaction number proves nothing and is refused.
        if (!inserted && !proof->Writer)
            return false;
        proof->Class = record->GetStoredClass();
        proof->Key = record->GetKeyValues();
        return true;
    };
    // Its own row first; else a row that the save inserted (a new line of a
    // saved document), as one row tells for the whole transaction.
    if (own && own->Stored && proves(this, own->WasNew()))
        return proof;
    // Inserted rows are tried before updated ones, since they need no query for the transaction
    // number. If no stored row qualifies, the result is null and the save cannot be proved.
    const QList<TCommitRecordAction *> actions = GetStoredRecordTransactionHandler()->RecordActions(storage);
    for (const TCommitRecordAction *a : actions)
        if (a->Stored && a->WasNew() && proves(a->Record(), true))
            return proof;
    for (const TCommitRecordAction *a : actions)
        if (a->Stored && proves(a->Record(), false))
            return proof;
    return nullptr;
}

bool TStoredRecord::SettleUnconfirmedSave()
{
    // A copy, because clearing the field below could otherwise free the proof while it is still
    // being read.
    const std::shared_ptr<TSaveProof> proof = m_pending->UnconfirmedSave;
    const IStoragePtr storage = ::GetStorage(Storage());
    const bool kept = proof->Holds(storage);
    // Cleared only once Holds has answered. If the question itself fails, the exception leaves the
    // proof in place and the next save asks again.
    SetUnconfirmedSave(nullptr);
    if (!kept)
        return false;
    if (Watched(*proof).Changed) {
        // The person changed the record after the save that was kept: the
        // change goes on top of it, from the kept rows, and is stored next.
        std::unique_ptr<TStoredRecord> typed = GetStoredClass()->CreateInStorage(storage);
        // The edited values are set aside first, as LoadByKey overwrites this record with the kept
        // row. The result is false although the save was kept, so that Save goes on and stores the
        // edits.
        typed->Assign(*this);
        LoadByKey(proof->RecordKey);
        PutOnTop(*typed, Watched(*proof).Values);
        return false;
    }
    NoteChangeConfirmed();
    LoadByKey(proof->RecordKey);
    const TVariantDynArray &key = proof->RecordKey;
    // A notification carries one 64-bit id. A compound key or a text key is announced with id 0.
    const bool byId = key.size() == 1 && (key.first().Type() == TVarType::Int64 || key.first().Type() == TVarType::Integer);
    // Announced directly, because the rollback that follows a lost commit makes the save notifier
    // forget the tables it had collected.
    GetNotifier().Notify({GetStoredClass()->GetTableName(),
                          {{byId ? key.first().AsInt64() : 0, proof->RecordInserted ? nkInserted : nkChanged}}});
    // Handed to the application's handler and not thrown, since to the caller this save has
    // succeeded.
    HandleApplicationException(
        nullptr, std::make_exception_ptr(EGUIException(
                     KTr("Соединение с базой данных было потеряно после того, как она получила сохранение. "
                         "Программа соединилась с ней снова: сохранение выполнено, повторять его не нужно."))));
    return true;
}

void TStoredRecord::PutOnTop(const TStoredRecord &typed, const TVariantDynArray &unconfirmed)
{
    // Only the values changed since the unconfirmed save: one left alone may
    // be older than the kept row (an account's balance that the save's own
    // booking moved), and would be written back over it.
    const TAttrsInfo &info = AttrsInfo();
    BeginUpdate();
    try {
        // Each value is compared with the snapshot, not with the kept row. If a balance was 100 in
        // the snapshot, still is 100 in the edited copy and is 80 in the kept row, it was not
        // edited and 80 stays; an edited 120 differs from 100 and replaces the 80.
        for (int i = 0; i < info.Values.Count(); ++i) {
            const TAttrInfo *a = info.Values.At(i);
            const TVariant value = typed.AttrValue(i);
            if (!a->ReadOnly && !(value == unconfirmed.value(i)))
                SetDerivedAttrValue(a->Name, value);
        }
        // Child collections and object attributes are taken over whole, without the comparison
        // made for values.
        for (int j = 0; j < info.Collections.Count(); ++j)
            GetCollectionAttr(j)->Assign(*typed.GetCollectionAttr(j));
        for (int j = 0; j < info.Objects.Count(); ++j)
            GetObjectAttr(j)->Assign(*typed.GetObjectAttr(j));
    } catch (...) {
        EndUpdate(true);
        throw;
    }
    EndUpdate(true);
}

bool TSaveProof::Holds(const IStoragePtr &storage) const
{
    auto text = std::make_shared<TSelectQueryText>(Class->GetTableName());
    // Firebird's number of the transaction that wrote the row's version.
    text->SetFields(Writer ? QStringLiteral("RDB$RECORD_VERSION") : QStringLiteral("NULL"));
    text->SetWhere(BuildKeyCondition(Class, Key));
    IQueryPtr q = storage->CreateQuery(IQueryTextPtr(text));
    SetKeyParams(Class, *q, Key);
    q->Execute();
    // An inserted row proves the save by being there; a rewritten one must also carry the number
    // of the transaction that saved it.
    return q->Next() && (!Writer || q->GetValue(0).AsInt64() == Writer);
}

void TStoredRecord::Store(TStoredRecordStateWriter &writer)
{
    const TStoredRecordClass *cls = GetStoredClass();
    const IStoragePtr storage = ::GetStorage(Storage());
    TCommitRecordAction *created = nullptr;
    // The first store of a record in a transaction creates the action, which remembers whether the
    // record was new. Later stores in the same transaction find it and leave it alone, so a
    // rollback returns to the state before the whole transaction and not just before the last
    // store.
    if (!CommitAction()) {
        created = new TCommitRecordAction(this);
        GetStoredRecordTransactionHandler()->AddAction(storage, created);
    }
    const bool allColumns = !cls->SaveModifiedOnly();
    const TStoredRecordOperationHandlersPtr handlers = GetStoredRecordOperationHandlers();
    // The hooks run before the columns are chosen, so that values they change are included in this
    // statement.
    handlers->BeforeSave(this, States());
    DoBeforeSave();

    const QString table = cls->GetTableName();
    const IMetaDataPtr md = storage->GetMetaData(table);
    TStoredFieldMap fieldMap;
    const TAttrsInfo &info = AttrsInfo();
    for (int i = 0; i < info.Values.Count(); ++i) {
        const QString &name = info.Values.At(i)->Name;
        // Attributes without a column in the table, such as calculated ones, are not saved.
        if (md->FindFieldIndex(name) < 0)
            continue;
        // With SaveModifiedOnly an update writes just the changed columns, while an insert also
        // writes values that are set but not marked as modified, such as defaults. Null values are
        // then left out of the insert.
        if (allColumns || IsAttrIndexModified(i) || (m_isNew && !IsAttrIndexNull(i)))
            fieldMap.Add(name, QLatin1Char(':') + name);
    }
    // Taken before the class and the handlers add columns of their own. The attributes bind only
    // these names; whoever adds a further column binds its parameter in SetSaveParams.
    const QStringList valueColumns = fieldMap.Keys();
    AddFieldsToSave(fieldMap);
    handlers->AddFieldsToSave(this, fieldMap);

    // With nothing to write no statement is run, but the children are still saved and the hooks
    // still called.
    if (!fieldMap.IsEmpty()) {
        const QStringList columns = fieldMap.Keys();
        const QStringList params = fieldMap.Values();
        // A new record has no row to address, so its key is not asked for.
        const TVariantDynArray keyValues = m_isNew ? TVariantDynArray() : GetKeyValues();
        IQueryTextPtr text;
        if (m_isNew) {
            auto insert = std::make_shared<TInsertQueryText>(table);
            insert->SetFields(columns.join(QStringLiteral(", ")));
            insert->SetValues(params.join(QStringLiteral(", ")));
            text = insert;
        } else {
            QStringList assignments;
            for (int i = 0; i < columns.size(); ++i)
                assignments << columns[i] + QStringLiteral(" = ") + params[i];
            auto update = std::make_shared<TUpdateQueryText>(table);
            update->SetFields(assignments.join(QStringLiteral(", ")));
            update->SetWhere(GetUpdateCondition(BuildKeyCondition(cls, keyValues)));
            text = update;
        }
        IQueryPtr q = storage->CreateQuery(text);
        if (!m_isNew)
            SetKeyParams(cls, *q, keyValues);
        for (const QString &c : valueColumns)
            q->SetParamValueByName(c, AttrValue(FindAttr(c)));
        // The class and then the handlers bind what they added to the field map. For a new stored
        // object this is also the moment its id is drawn, so it must come before Execute.
        SetSaveParams(*q);
        handlers->SetSaveParams(this, *q);
        try {
            q->Execute();
        } catch (const EFieldRequired &e) {
            // Thrown anew with the table and the record, so that whoever shows the error can lead
            // to the empty field.
            throw EFieldRequired(table, this, e.FieldName);
        }
        // No row updated: it was deleted elsewhere, or a lost undo left the
        // record believing in a row that is not there. Never report success.
        if (!m_isNew && q->RowsAffected() == 0)
            RaiseNotUpdated(keyValues);
    }

    // The children are saved once the parent's row exists and its key is known, as their rows may
    // refer to it. The flag is kept in wasNew because the after-save hooks need to tell an insert
    // from an update.
    const bool wasNew = m_isNew;
    m_isNew = false;
    for (TStoredRecordCollection *c : StoredChildCollections())
        c->SaveAll();
    DoAfterSave(wasNew);
    handlers->AfterSave(this, wasNew, States());

    // Only the store that created the action logs into it.
    writer.Action = created;
    // OldStates keeps the states from before this store for Undo. A second store in the same
    // transaction has no action to log into: a field going from 3 to 4 and then to 5 is logged
    // once, with 3, and the rollback restores 3.
    if (created) {
        created->Stored = true;
        created->OldStates = States();
    }
    // An error while taking the new states is ignored, as the row has already been written and the
    // save must not fail for it.
    ReplaceStates(nullptr);
    try {
        TakeStates(writer);
    } catch (...) {
    }
}

void TStoredRecord::RaiseNotUpdated(const TVariantDynArray &keyValues)
{
    throw EMissingRecord(GetStoredClass()->GetTableName(), keyValues);
}

void TStoredRecord::AfterCommit(bool)
{
    // The modified flags last until the outermost commit, so after a rollback the record still
    // knows which values to write.
    ClearModified(false);
}

void TStoredRecord::SetIsNew(bool value)
{
    m_isNew = value;
}

void TStoredRecord::ClearChildCollections(bool purge)
{
    // Clearing queues the deletions of the child rows. With purge they run at once; without it
    // they wait for a later store.
    for (TStoredRecordCollection *c : StoredChildCollections()) {
        c->Clear();
        if (purge)
            c->ExecutePendingDeletes();
    }
}

bool TStoredRecord::IsAttrIndexModified(int index) const
{
    if (TCoatedObject::IsAttrIndexModified(index))
        return true;
    // A new record writes its Booleans even when they were never set.
    return m_isNew && AttrsInfo().Values.Get(index)->AttrType == atBoolean;
}

bool TStoredRecord::IsDirectEdit() const
{
    return !m_loading && TCoatedObject::IsDirectEdit();
}

void TStoredRecord::BeforeAssignFrom(const TCoatedObject &source, TBitArray &values, TBitArray &collections)
{
    TCoatedObject::BeforeAssignFrom(source, values, collections);
    // The handlers come after the base class and can add to the exclusions it has set.
    GetStoredRecordOperationHandlers()->BeforeCopy(this, source, values, collections);
}

void TStoredRecord::AfterAssignFrom(const TCoatedObject &source, TBitArray &values, TBitArray &collections)
{
    TCoatedObject::AfterAssignFrom(source, values, collections);
    GetStoredRecordOperationHandlers()->AfterCopy(this, source, values, collections);
}

void TStoredRecord::BeforeRemove()
{
    TCoatedObject::BeforeRemove();
    auto *owner = dynamic_cast<TStoredRecordCollection *>(OwnerCollection());
    if (owner && owner->IsDestroying())
        return; // cleared for a new query: nothing is deleted
    // Clearing the record's own children first puts their deletions into the managers of the child
    // collections, where the loop below collects them.
    ClearChildCollections(false);
    if (!owner)
        return;
    TStoredRecordDeleteManager::Queue(*owner, *this);
    // The record is freed right after its removal: its children's deletions
    // move into the owner's manager one level deeper, so that they run first.
    for (TStoredRecordCollection *child : StoredChildCollections()) {
        if (std::unique_ptr<TStoredRecordDeleteManager> m = child->TakeDeleteManager()) {
            if (TStoredRecordDeleteManager *target = owner->DeleteManager()) {
                target->MergeDeeper(*m);
            } else {
                // The owner has nothing queued, so the child's manager is lowered by a level and
                // handed over whole instead of being merged.
                m->PushDown();
                owner->SetDeleteManager(std::move(m));
            }
        }
        TCommitCollectionAction *childAction = child->CommitAction();
        TCommitCollectionAction *ownerAction = owner->CommitAction();
        // Deletions that the child collection already ran in this transaction have to outlive it
        // as well. They move to the owner's action, whose Undo queues them again if the
        // transaction is rolled back.
        if (childAction && ownerAction && childAction->ExecutedDeletes) {
            std::unique_ptr<TStoredRecordDeleteManager> executed = std::move(childAction->ExecutedDeletes);
            // Rows that were inserted in this same transaction disappear with a rollback, so there
            // would be nothing to delete again.
            executed->DropInserted();
            if (ownerAction->ExecutedDeletes) {
                ownerAction->ExecutedDeletes->MergeDeeper(*executed);
            } else {
                executed->PushDown();
                ownerAction->ExecutedDeletes = std::move(executed);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// TStoredRecordCollection

void TStoredRecordCollection::SetPendingStorage(const IStoragePtr &storage)
{
    PendingCollectionStorage() = storage;
}

TStoredRecordCollection::TStoredRecordCollection(TCoatedObject *owner, const TCoatedClass *itemClass)
    : TCoatedCollection(owner, CheckedItemClass(itemClass ? itemClass : ItemClass(), TStoredRecord::CoatedClass()))
{
    // Same order as for a record, but a collection always holds its storage itself, so that its
    // borrowing records can ask for it. The slot is emptied here, or the next collection would
    // take the same storage.
    if (PendingCollectionStorage()) {
        m_storage = std::move(PendingCollectionStorage());
        PendingCollectionStorage().reset();
    } else if (auto *r = dynamic_cast<TStoredRecord *>(owner)) {
        m_storage = r->Storage();
    } else {
        m_storage = DefaultStorage();
    }
}

TStoredRecordCollection::~TStoredRecordCollection()
{
    // The items outlive this part of the collection.
    for (int i = 0; i < LoadedCount(); ++i)
        GetRecord(i)->OwnStorage();
    // The action unlinks itself from the storage's list, so the end of the transaction does not
    // reach a destroyed collection.
    delete m_commitAction;
}

std::unique_ptr<TStoredRecordDeleteManager> TStoredRecordCollection::TakeDeleteManager()
{
    return std::move(m_deleteManager);
}

void TStoredRecordCollection::SetDeleteManager(std::unique_ptr<TStoredRecordDeleteManager> manager)
{
    m_deleteManager = std::move(manager);
}

TStoredRecordDeleteManager &TStoredRecordCollection::EnsureDeleteManager()
{
    if (!m_deleteManager)
        m_deleteManager = std::make_unique<TStoredRecordDeleteManager>();
    return *m_deleteManager;
}

void TStoredRecordCollection::ExecutePendingDeletes()
{
    if (!m_deleteManager)
        return;
    // If a deletion fails, the exception skips the reset and the whole queue stays for another
    // attempt.
    m_deleteManager->ExecuteDeletes(::GetStorage(m_storage));
    m_deleteManager.reset();
}

void TStoredRecordCollection::LoadBySQL(const QString &sql, const TVariantDynArray &params)
{
    IQueryPtr q = ::GetStorage(m_storage)->CreateQuery(sql);
    CopyQueryParams(*q, params);
    OpenQuery(q);
}

void TStoredRecordCollection::LoadWhere(const QString &orderBy, const QString &where, const QStringList &fields)
{
    OpenQuery(StoredItemClass()->CreateSelectQuery(orderBy, where, m_storage, fields));
}

void TStoredRecordCollection::Reload()
{
    IQueryPtr q;
    // A query left null makes the collection open and empty, as HasItem fetches nothing without
    // one.
    GetLoadQuery(q);
    OpenQuery(q);
}

void TStoredRecordCollection::ReloadForLoadedOwner()
{
    // Deferring saves building a query for each child collection of each loaded record; Fetch
    // builds it when an item is first asked for.
    if (!DefersLoadQuery()) {
        Reload();
        return;
    }
    // OpenQuery clears the deferred flag along with the rest, so the flag can be set only
    // afterwards.
    OpenQuery(nullptr);
    m_queryDeferred = true;
}

void TStoredRecordCollection::OpenQuery(const IQueryPtr &query)
{
    // Reopening also drops the deletions already run in an open transaction: a rollback will no
    // longer queue them again here.
    delete m_commitAction;
    m_deleteManager.reset(); // pending deletions are forgotten
    BeginUpdate();
    try {
        m_query.reset();
        m_queryDeferred = false;
        m_executed = false;
        m_heldKeys.reset();
        // Set while the old items go, so that an observer asking for an item does not start a
        // fetch on a half-reset collection.
        m_atEnd = true;
        // Makes IsDestroying answer true, by which BeforeRemove knows that the rows are only
        // leaving memory and must not be deleted from the table.
        m_clearing = true;
        try {
            Clear();
        } catch (...) {
            m_clearing = false;
            throw;
        }
        m_clearing = false;
        TCoatedCollection::ClearModified(false);
        OnBeforeOpen();
        // The query is only stored here. It runs in the first Fetch, so a collection that nobody
        // looks at costs no database access.
        m_query = query;
        m_atEnd = false;
        OnAfterOpen();
    } catch (...) {
        EndUpdate(true);
        throw;
    }
    EndUpdate(true);
}

void TStoredRecordCollection::SetPageSize(int value)
{
    // A page size of 0 means no paging: the first fetch reads all rows.
    m_pageSize = CheckIndex(value, 0, INT_MAX);
}

bool TStoredRecordCollection::HasItem(int index) const
{
    // Not while a row is being read: an observer told of the new record would
    // move the cursor under it, leaving that record blank and skipping a row.
    if (index >= LoadedCount() && !m_atEnd && (m_query || m_queryDeferred) && !m_fetching)
        const_cast<TStoredRecordCollection *>(this)->Fetch(index);
    return TCoatedCollection::HasItem(index);
}

bool TStoredRecordCollection::MayHaveItem(int index) const
{
    // Answers without reading, so true can still turn out false once the rows are fetched.
    return TCoatedCollection::HasItem(index) || (index >= LoadedCount() && !m_atEnd && (m_query || m_queryDeferred));
}

void TStoredRecordCollection::Fetch(int index)
{
    if (m_queryDeferred) {
        // Cleared before the query is built. If that code asks this collection for an item,
        // HasItem then finds neither a query nor a deferred one and does not come back here.
        m_queryDeferred = false;
        GetLoadQuery(m_query);
        if (!m_query) {
            m_atEnd = true;
            return;
        }
    }
    if (!m_executed) {
        if (auto *onDemand = dynamic_cast<IFetchOnDemand *>(m_query.get()); onDemand && m_pageSize > 0)
            onDemand->SetFetchOnDemand(true); // else the pages not shown are read too
        m_query->Execute();
        m_executed = true;
    }
    for (;;) {
        bool got = false;
        try {
            got = m_query->Next();
        } catch (...) {
            // The reading was cut (the connection lost, which the exception
            // tells): the next fetch runs the query again past the rows held.
            m_executed = false;
            m_heldKeys = std::make_unique<QSet<QString>>();
            for (int i = 0; i < LoadedCount(); ++i)
                m_heldKeys->insert(KeyText(GetRecord(i)->GetKeyValues()));
            throw;
        }
        if (!got) {
            m_atEnd = true;
            m_heldKeys.reset();
            break;
        }
        // Present only after a reading that was cut. The query starts again from its first row,
        // and rows whose key is already in memory are skipped, so nothing appears twice.
        if (m_heldKeys) {
            TVariantDynArray key;
            for (const QString &f : StoredItemClass()->GetKeyFields())
                key << m_query->GetValueByName(f);
            if (m_heldKeys->contains(KeyText(key)))
                continue;
        }
        // Besides blocking nested fetches, this makes IsDestroying answer true until the new
        // record is filled.
        m_fetching = true;
        try {
            TStoredRecord *rec = AddRecord();
            TStoredRecordStateWriter writer;
            rec->LoadFromRow(m_query->GetCurrentRow(), writer);
        } catch (...) {
            m_fetching = false;
            throw;
        }
        m_fetching = false;
        const int held = LoadedCount();
        // Reading stops at a page boundary that lies beyond the wanted index. With a page size of
        // 50 and index 60, the check at 50 rows fails because 50 is not greater than 60, and
        // reading ends at 100.
        if (m_pageSize > 0 && held % m_pageSize == 0 && held > index)
            break;
    }
}

bool TStoredRecordCollection::IsDestroying() const
{
    // The two flags widen the meaning: items that come or go while rows are fetched or cleared are
    // not the user's additions or deletions.
    return TCoatedCollection::IsDestroying() || m_fetching || m_clearing;
}

void TStoredRecordCollection::SaveAll()
{
    StoreInTransaction(::GetStorage(m_storage), [this](TStoredRecordStateWriter &writer) { Store(writer); });
}

void TStoredRecordCollection::Store(TStoredRecordStateWriter &writer)
{
    const IStoragePtr storage = ::GetStorage(m_storage);
    // The action must exist before the deletions run, because it keeps them below for a possible
    // rollback.
    if (!m_commitAction)
        GetStoredRecordTransactionHandler()->AddAction(storage, new TCommitCollectionAction(this));
    OnBeforeSave();
    // Deletions go before inserts and updates, so that a new row can reuse a unique value of a
    // deleted one.
    if (m_deleteManager)
        m_deleteManager->ExecuteDeletes(storage);
    // LoadedCount counts only rows in memory, so saving does not fetch the remaining pages.
    for (int i = 0; i < LoadedCount(); ++i) {
        TStoredRecord *rec = GetRecord(i);
        if (rec->IsNew() || rec->IsModified())
            rec->Store(writer);
    }
    OnAfterSave();
    // The executed deletions move from the collection to its action: a later save does not repeat
    // them, and a rollback can bring them back. A second save in the same transaction adds to
    // those already kept.
    if (m_deleteManager && m_commitAction) {
        std::unique_ptr<TStoredRecordDeleteManager> executed = std::move(m_deleteManager);
        // Rows inserted in this transaction vanish with its rollback: nothing to delete again.
        executed->DropInserted();
        if (m_commitAction->ExecutedDeletes)
            m_commitAction->ExecutedDeletes->MergeSameLevel(*executed);
        else
            m_commitAction->ExecutedDeletes = std::move(executed);
    }
}

// ---------------------------------------------------------------------------
// Commit actions

TCommitAction::~TCommitAction()
{
    // m_prevLink points at whatever pointer leads here, the list head or the previous action's
    // m_next, so removal is the same for both. It is null for an action that was never pushed.
    if (m_prevLink) {
        *m_prevLink = m_next;
        if (m_next)
            m_next->m_prevLink = m_prevLink;
    }
}

TCommitActionRoot::~TCommitActionRoot()
{
    // Actions deleted here are neither finished nor undone; their destructors just detach them
    // from their records and collections.
    while (m_head)
        delete m_head; // unlinks itself
}

void TCommitActionRoot::Push(TCommitAction *action)
{
    // New actions go to the front, so the list runs from the newest to the oldest.
    action->m_next = m_head;
    if (m_head)
        m_head->m_prevLink = &action->m_next;
    action->m_prevLink = &m_head;
    m_head = action;
}

TCommitRecordAction::TCommitRecordAction(TStoredRecord *record)
    : m_record(record)
    , m_wasNew(record->IsNew())
{
    record->AttachCommitAction(this);
}

TCommitRecordAction::~TCommitRecordAction()
{
    m_record->DetachCommitAction();
}

void TCommitRecordAction::Log(TLogKind kind, void *location)
{
    // Reads the old value from the location itself, so it has to be called before the new value is
    // written. The location must stay valid as long as the action does.
    TLogEntry e{kind, location, {}};
    switch (kind) {
    case TLogKind::Int32:
        e.Old.I32 = *static_cast<qint32 *>(location);
        break;
    case TLogKind::Int64:
        e.Old.I64 = *static_cast<qint64 *>(location);
        break;
    case TLogKind::Double:
        e.Old.D = *static_cast<double *>(location);
        break;
    }
    m_log.push_back(e);
}

void TCommitRecordAction::Finish()
{
    m_record->AfterCommit(m_wasNew);
}

void TCommitRecordAction::Undo()
{
    m_record->SetIsNew(m_wasNew);
    // False when the store failed before its end. Nothing was logged by then and the old states
    // were not replaced, so there is nothing to restore.
    if (Stored) {
        // Newest entry first, so that a field written twice ends with its oldest value.
        for (auto e = m_log.rbegin(); e != m_log.rend(); ++e) {
            switch (e->Kind) {
            case TLogKind::Int32:
                *static_cast<qint32 *>(e->Location) = e->Old.I32;
                break;
            case TLogKind::Int64:
                *static_cast<qint64 *>(e->Location) = e->Old.I64;
                break;
            case TLogKind::Double:
                *static_cast<double *>(e->Location) = e->Old.D;
                break;
            }
        }
        m_log.clear();
        m_record->ReplaceStates(OldStates);
    }
    if (Reloaded && !m_wasNew) {
        // The record was reloaded from rows the rollback took back: every
        // column it holds is to be written again by its next save.
        for (int i = 0; i < m_record->AttrCount(); ++i)
            m_record->MarkModified(i);
    }
}

TCommitCollectionAction::TCommitCollectionAction(TStoredRecordCollection *collection)
    : m_collection(collection)
{
    collection->AttachCommitAction(this);
}

TCommitCollectionAction::~TCommitCollectionAction()
{
    m_collection->DetachCommitAction();
}

void TCommitCollectionAction::Finish()
{
    m_collection->TCoatedCollection::ClearModified(false);
    // The commit made the deletions final, so they are no longer kept for a rollback.
    ExecutedDeletes.reset();
}

void TCommitCollectionAction::Undo()
{
    if (!ExecutedDeletes)
        return;
    // The rollback brought those rows back: the next save deletes them again.
    if (TStoredRecordDeleteManager *m = m_collection->DeleteManager())
        m->MergeSameLevel(*ExecutedDeletes);
    else
        m_collection->SetDeleteManager(std::move(ExecutedDeletes));
    ExecutedDeletes.reset();
}

void TStoredRecordStateWriter::WriteInteger(qint32 &field, qint32 value)
{
    // Logged before the assignment, while the field still holds its old value. Without an action
    // the value is simply written, as after a load.
    if (Action)
        Action->Log(TCommitRecordAction::TLogKind::Int32, &field);
    field = value;
}

void TStoredRecordStateWriter::WriteInt64(qint64 &field, qint64 value)
{
    if (Action)
        Action->Log(TCommitRecordAction::TLogKind::Int64, &field);
    field = value;
}

void TStoredRecordStateWriter::WriteFloat(double &field, double value)
{
    if (Action)
        Action->Log(TCommitRecordAction::TLogKind::Double, &field);
    field = value;
}

// ---------------------------------------------------------------------------
// The transaction handler

TStoredRecordTransactionHandler::~TStoredRecordTransactionHandler()
{
    qDeleteAll(m_roots);
}

void TStoredRecordTransactionHandler::AddAction(const IStoragePtr &storage, TCommitAction *action)
{
    // Takes ownership of the action from the start: on any failure it is deleted here, which also
    // detaches it from its record or collection, and the caller must not free it.
    try {
        const IStoragePtr s = ::GetStorage(storage);
        TCommitActionRoot *root = m_roots.value(s.get(), nullptr);
        if (!root) {
            auto created = std::make_unique<TCommitActionRoot>();
            // The handler starts to listen to a storage with the first action for it. The new list
            // stays in its unique_ptr until that has worked, so a failure leaves no entry in the
            // map.
            s->GetHandlers()->Add(shared_from_this());
            root = created.release();
            m_roots.insert(s.get(), root);
        }
        root->Push(action);
    } catch (...) {
        delete action;
        throw;
    }
}

QList<TCommitRecordAction *> TStoredRecordTransactionHandler::RecordActions(IStorage &storage) const
{
    QList<TCommitRecordAction *> actions;
    // Collected from the newest action to the oldest; actions of collections are left out.
    if (const TCommitActionRoot *root = m_roots.value(&storage, nullptr))
        for (TCommitAction *a = root->First(); a; a = a->Next())
            if (auto *r = dynamic_cast<TCommitRecordAction *>(a))
                actions << r;
    return actions;
}

int TStoredRecordTransactionHandler::PendingCount(IStorage &storage) const
{
    int n = 0;
    if (const TCommitActionRoot *root = m_roots.value(&storage, nullptr))
        for (TCommitAction *a = root->First(); a; a = a->Next())
            ++n;
    return n;
}

void TStoredRecordTransactionHandler::Run(IStorage &storage, bool commit)
{
    // The end of a nested transaction decides nothing, as an outer rollback can still take
    // everything back. The actions wait until the level is 0.
    if (storage.GetTransactionLevel() > 0)
        return;
    TCommitActionRoot *root = m_roots.value(&storage, nullptr);
    if (!root)
        return;
    // The head is read anew in each round instead of following the next pointers, because an
    // action may free others while it runs. An exception in one action is reported and the rest
    // still run.
    while (!root->IsEmpty()) {
        TCommitAction *a = root->First();
        try {
            if (commit)
                a->Finish();
            else
                a->Undo();
        } catch (...) {
            HandleApplicationException(nullptr);
        }
        // Finishing may have freed it (a consumer freeing the record); only the head is ours.
        if (root->First() == a)
            delete a;
    }
}

void TStoredRecordTransactionHandler::AfterCommit(IStorage &storage)
{
    Run(storage, true);
}

void TStoredRecordTransactionHandler::AfterRollback(IStorage &storage)
{
    Run(storage, false);
}

void TStoredRecordTransactionHandler::AfterDisconnect(IStorage &storage)
{
    // Actions still pending are dropped without being finished or undone. The handler stops
    // listening too, and the next AddAction for this storage registers it again.
    delete m_roots.take(&storage);
    storage.GetHandlers()->Remove(shared_from_this());
}

std::shared_ptr<TStoredRecordTransactionHandler> GetStoredRecordTransactionHandler()
{
    // One handler serves all storages and keeps a separate action list for each. It must be held
    // by a shared_ptr, since it registers itself through shared_from_this.
    static const std::shared_ptr<TStoredRecordTransactionHandler> handler =
        std::make_shared<TStoredRecordTransactionHandler>();
    return handler;
}

// ---------------------------------------------------------------------------
// Empty texts of stored records are stored as NULL

void TBlankStringAttrInfoInitializer::Initialize(TAttrInfo *info)
{
    if (auto *s = dynamic_cast<TTypedAttrInfo<QString> *>(info))
        s->AddProcessProc([](TCoatedObject *, int, QString &value, bool &isNull) {
            // Only a text of length 0 becomes Null; the value is not trimmed, so a single space is
            // stored as it is.
            if (!isNull && value.isEmpty())
                isNull = true;
        });
}

namespace {
const bool UKStoredRecordRegistered = [] {
    // Constructing the base descriptor here at start-up enters TStoredRecord in the class map
    // before anything looks it up.
    TStoredRecord::StoredClass();
    GetStoredRecordOperationHandlers();
    TAttrInfoTypeRegistry &r = GetAttrInfoTypeRegistry();
    const auto init = std::make_shared<TBlankStringAttrInfoInitializer>();
    // The same initializer serves both types; its cast skips a descriptor that does not hold a
    // QString.
    r.RegisterInitializer(TypeInfoOf<QString>(), TStoredRecord::StaticClass(), init);
    r.RegisterInitializer(TypeInfoOf<pt::TBlob>(), TStoredRecord::StaticClass(), init);
    return true;
}();
} // namespace
