/*
 * Finds a collection's items by the text of one attribute without scanning the collection. A key
 * with one item sits in m_single; when a second item arrives, the key moves to a tree in m_multi
 * and stays there until that tree is empty. m_reverse remembers the key under which an item was
 * filed. The index subscribes to the collection, so the collection's own changes arrive at depth 0
 * and those of its items at depth 1.
 */
#include "UKCoatedCollectionIndex.h"

#include "UKAttrInfo.h"
#include "UKUtil.h"

class TCoatedCollectionIndex::TUpdate : public IConsumer
{
public:
    explicit TUpdate(TCoatedCollectionIndex *index)
        : m_index(index)
    {
    }
    void ObjectChanged(TEventNotifier *sender, int code, int depth, const TVariantDynArray &) override
    {
        m_index->Changed(sender, code, depth);
    }

private:
    TCoatedCollectionIndex *m_index;
};

namespace {
QString ReferenceText(const TCoatedObject *item)
{
    return ObjectToHex(item);
}
} // namespace

TCoatedCollectionIndex::TCoatedCollectionIndex(TCoatedCollection *collection, const QString &attrName, int keyMode)
    : m_collection(collection)
    , m_attrIndex(GetClassAttrsInfo(collection->ActualItemClass())->AttrIndex(attrName))
    , m_keyMode(keyMode)
{
    const TAttrType type = GetClassAttrsInfo(collection->ActualItemClass())->AttrInfo(m_attrIndex)->AttrType;
    KernelAssert(type == atInteger || type == atInt64 || type == atBoolean || type == atString || type == atBlob,
                 attrName);
    m_consumer = std::make_unique<TUpdate>(this);
    m_collection->AddConsumer(m_consumer.get());
    Rebuild();
}

TCoatedCollectionIndex::~TCoatedCollectionIndex()
{
    // m_collection is null once the collection has announced its destruction, so a dead object is
    // not asked to unsubscribe.
    if (m_collection)
        m_collection->RemoveConsumer(m_consumer.get());
}

QString TCoatedCollectionIndex::ApplyMode(const QString &key) const
{
    switch (m_keyMode) {
    case 1:
        return AttrNameUpper(key);
    case 2:
        return key.toUpper();
    default:
        return key;
    }
}

QString TCoatedCollectionIndex::KeyOf(const TCoatedObject *item) const
{
    return ApplyMode(item->AttrValue(m_attrIndex).AsString());
}

void TCoatedCollectionIndex::AddItem(TCoatedObject *item)
{
    const QString key = KeyOf(item);
    const QString ref = ReferenceText(item);
    auto multi = m_multi.find(key);
    if (multi != m_multi.end()) {
        multi->insert(ref, item);
    } else if (auto single = m_single.find(key); single != m_single.end()) {
        TTree tree;
        tree.insert(ref, item);
        // The earlier holder of the key joins the tree and leaves m_single, so a key is in one of
        // the two maps at a time.
        tree.insert(ReferenceText(*single), *single);
        m_multi.insert(key, tree);
        m_single.erase(single);
    } else {
        m_single.insert(key, item);
    }
    m_reverse.insert(ref, key);
}

void TCoatedCollectionIndex::RemoveItem(TCoatedObject *item)
{
    const QString ref = ReferenceText(item);
    const auto reverse = m_reverse.find(ref);
    if (reverse == m_reverse.end())
        return;
    // The remembered key is used because the attribute may already hold its new value, for which
    // KeyOf would give a different key.
    const QString key = *reverse;
    auto multi = m_multi.find(key);
    if (multi != m_multi.end()) {
        multi->remove(ref);
        // An empty tree must go: FindFirst asserts that a tree it finds has items.
        if (multi->isEmpty())
            m_multi.erase(multi);
    } else {
        m_single.remove(key);
    }
    m_reverse.erase(reverse);
}

void TCoatedCollectionIndex::ClearMaps()
{
    m_single.clear();
    m_multi.clear();
    m_reverse.clear();
}

void TCoatedCollectionIndex::Rebuild()
{
    ClearMaps();
    if (!m_collection)
        return;
    for (int i = 0; i < m_collection->LoadedCount(); ++i)
        AddItem(m_collection->GetItem(i));
}

TCoatedObject *TCoatedCollectionIndex::FindFirst(const QString &key) const
{
    const QString k = ApplyMode(key);
    const auto multi = m_multi.constFind(k);
    if (multi != m_multi.cend()) {
        KernelAssert(!multi->isEmpty(), k);
        return multi->first();
    }
    return m_single.value(k, nullptr);
}

TCoatedObjectArray TCoatedCollectionIndex::FindAll(const QString &key) const
{
    const QString k = ApplyMode(key);
    const auto multi = m_multi.constFind(k);
    if (multi != m_multi.cend())
        return multi->values();
    if (TCoatedObject *item = m_single.value(k, nullptr))
        return {item};
    return {};
}

void TCoatedCollectionIndex::Changed(TEventNotifier *sender, int code, int depth)
{
    if (depth == 0) {
        // Notifications held back during an update are lost and just this code follows, so the
        // maps are built anew.
        if (code == ncAllChanged || code == ncShownValuesChanged) {
            Rebuild();
        } else if (code == ncDestroying) {
            m_collection = nullptr;
            ClearMaps();
        }
        return;
    }
    if (depth != 1 || !m_collection)
        return;
    auto *item = static_cast<TCoatedObject *>(sender);
    // An attribute's index doubles as its change code. The item is refiled, from its remembered
    // key to its present one.
    if (code == m_attrIndex || code == ncAllChanged) {
        RemoveItem(item);
        AddItem(item);
    } else if (code == ncDestroying) {
        RemoveItem(item);
    } else if (code == ncInserted) {
        AddItem(item);
    }
}
