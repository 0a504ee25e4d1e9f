/*
 * Owns items in insertion order and finds them through a hash of normalized keys that holds plain
 * pointers to them. Items enter without a key and are indexed once SetKey reports back to the
 * collection, so an unkeyed item is reachable by index only.
 */
#include "UKIndexedCollection.h"

#include "UKException.h"

void TIndexedItem::SetKey(const QString &key)
{
    const bool hadKey = !m_key.isEmpty();
    m_key = key;
    if (!m_collection)
        return;
    // The map entry under the old key has to go, hence a full rebuild; this also covers a key set
    // back to empty.
    if (hadKey)
        m_collection->Update();
    else
        m_collection->ItemKeyAdded(this);
}

TIndexedCollection::~TIndexedCollection() = default;

TIndexedItem *TIndexedCollection::GetItem(int index) const
{
    return m_items.at(size_t(CheckIndex(index, 0, Count() - 1))).get();
}

void TIndexedCollection::Delete(int index)
{
    CheckIndex(index, 0, Count() - 1);
    m_items.erase(m_items.begin() + index);
    // The erased item is destroyed, and its map entry would dangle without the rebuild.
    Update();
}

void TIndexedCollection::Clear()
{
    m_map.clear();
    m_items.clear();
}

QString TIndexedCollection::NormalizeKey(const QString &key) const
{
    return m_caseSensitive ? key : key.toUpper();
}

TIndexedItem *TIndexedCollection::FindItem(const QString &key) const
{
    return m_map.value(NormalizeKey(key), nullptr);
}

void TIndexedCollection::Update()
{
    m_map.clear();
    for (const auto &item : m_items)
        if (!item->Key().isEmpty())
            m_map.insert(NormalizeKey(item->Key()), item.get());
}

TIndexedItem *TIndexedCollection::AddItem(std::unique_ptr<TIndexedItem> item)
{
    m_items.push_back(std::move(item));
    return m_items.back().get();
}

void TIndexedCollection::ItemKeyAdded(TIndexedItem *item)
{
    if (!item->Key().isEmpty())
        m_map.insert(NormalizeKey(item->Key()), item);
}
