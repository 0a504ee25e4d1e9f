#include "UKBinaryIntTree.h"

namespace {

// The default order is compared inline by the tree.
TBinaryIntTree::TCompareFunc Custom(TBinaryIntTree::TCompareFunc compare)
{
    using Plain = int (*)(qint64, qint64);
    const Plain *plain = compare.target<Plain>();
    if (plain && *plain == &TBinaryIntTree::DefaultCompare)
        return {};
    return compare;
}

} // namespace

int TBinaryIntTree::DefaultCompare(qint64 a, qint64 b)
{
    return KernelDetail::DefaultOrder(a, b);
}

TBinaryIntTree::TBinaryIntTree(TCompareFunc compare)
    : m_tree(Custom(std::move(compare)))
{
}

TBinaryIntTree::~TBinaryIntTree() = default;

// The lookup loop is the hot path of every sparse array. Starting it on a
// cache line keeps its speed from depending on whatever code is linked before
// it (a 16-byte shift cost up to 1.7x in ContainersBench).
[[gnu::aligned(64)]] bool TBinaryIntTree::Find(qint64 key, void *&value) const
{
    const TNode *n = m_tree.FindNode(key);
    value = n ? n->Value : nullptr;
    return n != nullptr;
}

void TBinaryIntTree::Put(qint64 key, void *value)
{
    m_tree.Put(key, value);
}

bool TBinaryIntTree::Delete(qint64 key)
{
    return m_tree.Delete(key);
}

TInt64DynArray TBinaryIntTree::Keys() const
{
    return m_tree.Keys();
}

void TBinaryIntTree::Clear()
{
    m_tree.Clear();
}
