#include "UKStoredObjectSaveNotifier.h"

TStoredObjectSaveNotifierPtr TStoredObjectSaveNotifier::Create(const IStoragePtr &storage)
{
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
    if (storage.GetTransactionLevel() == 0)
        GetNotificationCollector().Flush();
}

void TStoredObjectSaveNotifier::AfterRollback(IStorage &storage)
{
    if (storage.GetTransactionLevel() == 0)
        GetNotificationCollector().Clear();
}
