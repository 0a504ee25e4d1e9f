#include "UKAutoRefreshCollection.h"

#include "UKException.h"

#include <QScopedValueRollback>

TAutoRefreshCollection::TAutoRefreshCollection(TCoatedObject *owner, const TCoatedClass *itemClass)
    : TStoredCollection(owner, CheckedItemClass(itemClass ? itemClass : ItemClass(), ItemClass()))
    , m_table(StoredItemClass()->GetTableName())
    , m_index(std::make_unique<TCoatedCollectionIndex>(this, QStringLiteral("Id")))
{
    GetNotifier().Subscribe(m_table, TNotificationHandler::Of(this, &TAutoRefreshCollection::Notified));
}

TAutoRefreshCollection::~TAutoRefreshCollection()
{
    GetNotifier().Unsubscribe(m_table, TNotificationHandler::Of(this, &TAutoRefreshCollection::Notified));
}

void TAutoRefreshCollection::Notified(const TNotification &)
{
    Refresh();
}

TVariant TAutoRefreshCollection::IdSought(const QString &keyAttrs, const TVariant &keyValues, bool partial)
{
    if (partial || !SameAttrName(keyAttrs.trimmed(), u"Id"))
        return TVariant::Unassigned();
    return keyValues.IsArray() && !keyValues.AsArray().isEmpty() ? keyValues.AsArray().first() : keyValues;
}

int TAutoRefreshCollection::Locate(const QString &keyAttrs, const TVariant &keyValues, bool caseInsensitive,
                                   bool partial)
{
    const TVariant value = IdSought(keyAttrs, keyValues, partial);
    if (value.IsEmpty())
        return TStoredCollection::Locate(keyAttrs, keyValues, caseInsensitive, partial);
    if (TCoatedObject *item = m_index->FindFirst(value.AsString()))
        return item->Index();
    return LocateFrom(keyAttrs, keyValues, LoadedCount(), caseInsensitive, partial);
}

void TNamedObjectLookupCollection::GetLoadQuery(IQueryPtr &query)
{
    query = StoredItemClass()->CreateSelectQuery(QStringLiteral("Name_mir"), QString(), Storage());
}

int TNamedObjectLookupCollection::Locate(const QString &keyAttrs, const TVariant &keyValues, bool caseInsensitive,
                                         bool partial)
{
    const int found = TAutoRefreshCollection::Locate(keyAttrs, keyValues, caseInsensitive, partial);
    if (found >= 0 || m_catchingUp)
        return found;
    bool isId = false;
    const TId id = IdSought(keyAttrs, keyValues, partial).AsString().toLongLong(&isId);
    if (!isId || id <= 0 || m_missing.contains(id))
        return found;
    // The load below tells the datasets over this collection, whose controls may look up again.
    const QScopedValueRollback<bool> catchingUp(m_catchingUp, true);
    try {
        if (ReadFieldById(StoredItemClass(), QStringLiteral("Id"), Storage(), id).IsNull()) {
            m_missing.insert(id);
            return found;
        }
        Refresh();
    } catch (const Exception &) {
        // Shown as not found, as before the row was asked for; the storage tells a lost
        // connection at the next action, and the id is asked for again then.
        return found;
    }
    const int caught = TAutoRefreshCollection::Locate(keyAttrs, keyValues, caseInsensitive, partial);
    if (caught < 0)
        m_missing.insert(id);
    return caught;
}

void TNamedObjectLookupCollection::Refresh()
{
    m_missing.clear();
    TAutoRefreshCollection::Refresh();
}
