#include "UKAutoRefreshCollection.h"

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

int TAutoRefreshCollection::Locate(const QString &keyAttrs, const TVariant &keyValues, bool caseInsensitive,
                                   bool partial)
{
    if (partial || !SameAttrName(keyAttrs.trimmed(), u"Id"))
        return TStoredCollection::Locate(keyAttrs, keyValues, caseInsensitive, partial);
    const TVariant value = keyValues.IsArray() && !keyValues.AsArray().isEmpty() ? keyValues.AsArray().first() : keyValues;
    if (TCoatedObject *item = m_index->FindFirst(value.AsString()))
        return item->Index();
    return LocateFrom(keyAttrs, keyValues, LoadedCount(), caseInsensitive, partial);
}

void TNamedObjectLookupCollection::GetLoadQuery(IQueryPtr &query)
{
    query = StoredItemClass()->CreateSelectQuery(QStringLiteral("Name_mir"), QString(), Storage());
}
