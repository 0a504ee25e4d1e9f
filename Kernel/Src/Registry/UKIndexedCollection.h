#pragma once
// A collection of items with a key map: items keep their insertion order and
// are found by key; the collection decides whether keys ignore case.

#include "UKObject.h"

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

class TIndexedCollection;

class TIndexedItem : public TObject
{
    K_CLASS(TIndexedItem, TObject)
public:
    explicit TIndexedItem(TIndexedCollection *collection)
        : m_collection(collection)
    {
    }

    TIndexedCollection *Collection() const { return m_collection; }
    const QString &Key() const { return m_key; }
    // Re-indexes: a first key is added to the map, a changed one rebuilds it.
    void SetKey(const QString &key);

private:
    TIndexedCollection *m_collection;
    QString m_key;
};

class TIndexedCollection : public TObject
{
    K_CLASS(TIndexedCollection, TObject)
public:
    explicit TIndexedCollection(bool caseSensitive)
        : m_caseSensitive(caseSensitive)
    {
    }
    ~TIndexedCollection() override;
    TIndexedCollection(const TIndexedCollection &) = delete;
    TIndexedCollection &operator=(const TIndexedCollection &) = delete;

    bool CaseSensitive() const { return m_caseSensitive; }
    int Count() const { return int(m_items.size()); }
    TIndexedItem *GetItem(int index) const;
    void Delete(int index);
    void Clear();

    virtual QString NormalizeKey(const QString &key) const;
    TIndexedItem *FindItem(const QString &key) const;
    // Rebuilds the map from all items in index order (the last of equal keys wins).
    void Update();

protected:
    // Takes the new item, which has no key yet.
    TIndexedItem *AddItem(std::unique_ptr<TIndexedItem> item);

private:
    friend class TIndexedItem;
    void ItemKeyAdded(TIndexedItem *item);

    bool m_caseSensitive;
    std::vector<std::unique_ptr<TIndexedItem>> m_items;
    QHash<QString, TIndexedItem *> m_map; // normalized keys
};
