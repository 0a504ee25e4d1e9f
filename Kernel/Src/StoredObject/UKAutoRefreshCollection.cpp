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

bool TNamedObjectLookupCollection::StoredSearch(const QString &keyAttrs, const TVariant &keyValues, bool partial,
                                                QString &where, TVariant &value)
{
    const TVariant id = IdSought(keyAttrs, keyValues, partial);
    if (!id.IsEmpty()) {
        bool isId = false;
        const TId number = id.AsString().toLongLong(&isId);
        if (!isId || number <= 0)
            return false;
        where = QStringLiteral("Id = :Sought");
        value = number;
        return true;
    }
    if (!SameAttrName(keyAttrs.trimmed(), u"Name") || keyValues.IsArray() || keyValues.AsString().isEmpty())
        return false;
    // The mirror holds UPPER of the name, so any case of it matches; the search on the
    // loaded rows then applies its own case rule.
    where = partial ? QStringLiteral("Name_mir STARTING WITH UPPER(:Sought)") : QStringLiteral("Name_mir = UPPER(:Sought)");
    value = keyValues.AsString();
    return true;
}

int TNamedObjectLookupCollection::Locate(const QString &keyAttrs, const TVariant &keyValues, bool caseInsensitive,
                                         bool partial)
{
    const int found = TAutoRefreshCollection::Locate(keyAttrs, keyValues, caseInsensitive, partial);
    // While a row is being read (or the rows go), the rows after it are still to come:
    // loading again would free the row that the reading is telling of.
    if (found >= 0 || m_catchingUp || IsDestroying())
        return found;
    QString where;
    TVariant value;
    if (!StoredSearch(keyAttrs, keyValues, partial, where, value))
        return found;
    const QString asked = where + u'\n' + value.AsString().toUpper();
    if (m_missing.contains(asked))
        return found;
    // The load below tells the datasets over this collection, whose controls may look up again.
    const QScopedValueRollback<bool> catchingUp(m_catchingUp, true);
    const auto stored = [&] {
        IQueryPtr query = StoredItemClass()->CreateSelectQuery(QString(), where, Storage(), {QStringLiteral("Id")});
        query->SetParamValueByName(QStringLiteral("Sought"), value);
        query->Execute();
        return query->Next();
    };
    try {
        if (!stored()) {
            m_missing.insert(asked);
            return found;
        }
        Refresh();
    } catch (const Exception &) {
        // Shown as not found, as before the row was asked for; the storage tells a lost
        // connection at the next action, and the row is asked for again then.
        return found;
    }
    const int caught = TAutoRefreshCollection::Locate(keyAttrs, keyValues, caseInsensitive, partial);
    if (caught < 0)
        m_missing.insert(asked);
    return caught;
}

void TNamedObjectLookupCollection::Refresh()
{
    m_missing.clear();
    TAutoRefreshCollection::Refresh();
}
