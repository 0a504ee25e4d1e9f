#pragma once
// Collections that reload themselves whenever objects of their table are
// announced as saved or deleted, with an index of their items by Id; and the
// lookup collections of named objects, ordered by the upper-case name mirror.

#include "UKCoatedCollectionIndex.h"
#include "UKNotifier.h"
#include "UKStoredObject.h"

#include <QSet>

class TAutoRefreshCollection : public TStoredCollection
{
    K_CLASS(TAutoRefreshCollection, TStoredCollection)
public:
    static const TCoatedClass *ItemClass() { return TStoredObject::CoatedClass(); }
    // Subscribes to the notifications of the item class's table.
    explicit TAutoRefreshCollection(TCoatedObject *owner = nullptr, const TCoatedClass *itemClass = nullptr);
    ~TAutoRefreshCollection() override;

    // The notification itself is not looked at: the collection reloads.
    virtual void Refresh() { Reload(); }
    // A search on "Id" alone goes through the index, reading further rows when it misses.
    int Locate(const QString &keyAttrs, const TVariant &keyValues, bool caseInsensitive, bool partial) override;

protected:
    // The one value of a search on "Id" alone; Unassigned for any other search.
    static TVariant IdSought(const QString &keyAttrs, const TVariant &keyValues, bool partial);

private:
    void Notified(const TNotification &);

    QString m_table;
    std::unique_ptr<TCoatedCollectionIndex> m_index;
};

class TNamedObjectLookupCollection : public TAutoRefreshCollection
{
    K_COATED_COLLECTION(TNamedObjectLookupCollection, TAutoRefreshCollection, TStoredObject)
public:
    // Every row of the item class, ordered by Name_mir.
    void GetLoadQuery(IQueryPtr &query) override;
    // The collection holds every row it was loaded with, so an "Id" it lacks,
    // or a "Name" none of its rows matches, belongs to an object saved since
    // by another program on the same database (another computer's), whose
    // saves announce nothing here. One query tells (a name through its
    // upper-case mirror, as a whole or as the start of one when partial);
    // when the row is there the collection loads again and searches again.
    // What was asked in vain is not asked again until the next load.
    int Locate(const QString &keyAttrs, const TVariant &keyValues, bool caseInsensitive, bool partial) override;
    void Refresh() override;

private:
    // The condition and parameter that find the sought row in the table; false for a search
    // the table is not asked about.
    static bool StoredSearch(const QString &keyAttrs, const TVariant &keyValues, bool partial, QString &where,
                             TVariant &value);

    QSet<QString> m_missing;
    bool m_catchingUp = false;
};
