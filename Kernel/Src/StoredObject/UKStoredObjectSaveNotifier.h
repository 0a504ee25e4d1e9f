#pragma once
// The save notifier: notes every saved and deleted stored object with the
// notification collector and, as a listener of the storage, announces the
// collected tables after the outermost commit and forgets them after the
// outermost rollback.

#include "UKNotificationCollector.h"
#include "UKStorageBase.h"

class TStoredObjectSaveNotifier : public TBasicStorageHandler
{
public:
    // A new notifier added to the storage's handler list.
    static std::shared_ptr<TStoredObjectSaveNotifier> Create(const IStoragePtr &storage);

    // What the stored-record operation handler reports: a row of the table
    // was written (inserted when WasNew) or deleted (by its key values).
    static void RecordSaved(const QString &tableName, bool wasNew, qint64 id);
    static void RecordDeleted(const QString &tableName, const TVariantDynArray &keyValues);

    void AfterCommit(IStorage &storage) override;
    void AfterRollback(IStorage &storage) override;
};
using TStoredObjectSaveNotifierPtr = std::shared_ptr<TStoredObjectSaveNotifier>;
