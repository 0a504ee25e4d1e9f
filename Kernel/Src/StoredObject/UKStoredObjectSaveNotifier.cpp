#include "UKStoredObjectSaveNotifier.h"
#include "UKStoredObject.h"

namespace {
// Notes every saved and deleted stored object with the collector.
class TSaveNotifierOperationHandler : public TBasicStoredRecordOperationHandler
{
public:
    void AfterSave(TStoredRecord *record, bool wasNew, TStoredRecordState *) override
    {
        if (const auto *object = dynamic_cast<const TStoredObject *>(record))
            TStoredObjectSaveNotifier::RecordSaved(record->GetStoredClass()->GetTableName(), wasNew, object->Id());
    }
    void AfterDelete(const TStoredRecordClass *recordClass, const IStoragePtr &, TStoredRecordState *,
                     const TVariantDynArray &keyValues) override
    {
        TStoredObjectSaveNotifier::RecordDeleted(recordClass->GetTableName(), keyValues);
    }
};
} // namespace

TStoredObjectSaveNotifierPtr TStoredObjectSaveNotifier::Create(const IStoragePtr &storage)
{
    // One operation handler serves every notifier: they share the collector.
    static const bool hooked = [] {
        GetStoredRecordOperationHandlers()->Register(TStoredObject::StaticClass(),
                                                     std::make_shared<TSaveNotifierOperationHandler>());
        return true;
    }();
    (void)hooked;
    auto notifier = std::make_shared<TStoredObjectSaveNotifier>();
    storage->GetHandlers()->Add(notifier);
    return notifier;
}

void TStoredObjectSaveNotifier::RecordSaved(const QString &tableName, bool wasNew, qint64 id)
{
    GetNotificationCollector().Add(tableName, wasNew ? nkInserted : nkChanged, id);
}

void TStoredObjectSaveNotifier::RecordDeleted(const QString &tableName, const TVariantDynArray &keyValues)
{
    GetNotificationCollector().Add(tableName, nkDeleted, keyValues.isEmpty() ? 0 : keyValues.first().AsInt64());
}

void TStoredObjectSaveNotifier::AfterCommit(IStorage &storage)
{
    // The collector is shared by all storages; the level is this storage's.
    if (storage.GetTransactionLevel() != 0)
        return;
    // The records learn that they were saved before anyone hears of it: a
    // listener's read that loses the connection ends what is still pending.
    GetStoredRecordTransactionHandler()->AfterCommit(storage);
    GetNotificationCollector().Flush();
}

void TStoredObjectSaveNotifier::AfterRollback(IStorage &storage)
{
    if (storage.GetTransactionLevel() == 0)
        GetNotificationCollector().Clear();
}
