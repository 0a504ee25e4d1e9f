/*
 * Wraps an AVL tree template, adding out-parameters, an index check and the choice of comparison.
 * Lookups take a node from the tree and copy its key or value out. The constructor swaps the
 * default comparison for an empty function, leaving the order to the tree itself.
 */
#include "UKBinaryTree.h"
#include "UKException.h"

namespace {

// The default order is compared inline by the tree.
TBinaryTree::TCompareFunc Custom(TBinaryTree::TCompareFunc compare)
{
    using Plain = int (*)(const QString &, const QString &);
    // target gives null when the function holds a lambda or another callable type; such a
    // comparison is kept as given.
    const Plain *plain = compare.target<Plain>();
    if (plain && *plain == &TBinaryTree::DefaultCompare)
        return {};
    return compare;
}

} // namespace

int TBinaryTree::DefaultCompare(const QString &a, const QString &b)
{
    return KernelDetail::DefaultOrder(a, b);
}

TBinaryTree::TBinaryTree(TCompareFunc compare)
    : m_tree(Custom(std::move(compare)))
{
}

TBinaryTree::~TBinaryTree() = default;

void TBinaryTree::Put(const QString &key, void *value)
{
    m_tree.Put(key, value);
}

bool TBinaryTree::Delete(const QString &key)
{
    return m_tree.Delete(key);
}

TStringDynArray TBinaryTree::Keys() const
{
    return m_tree.Keys();
}

void TBinaryTree::Clear()
{
    m_tree.Clear();
}

bool TBinaryTree::Find(const QString &key, void *&value) const
{
    const TNode *n = m_tree.FindNode(key);
    value = n ? n->Value : nullptr;
    // A stored null also gives a null value, so only the result tells it from a missing key.
    return n != nullptr;
}

void *TBinaryTree::ItemAt(int index, QString &key) const
{
    // An empty tree makes the range 0..-1, so any index raises before the node is dereferenced.
    CheckIndex(index, 0, Count() - 1);
    const TNode *n = m_tree.At(index);
    key = n->Key;
    return n->Value;
}

bool TBinaryTree::First(QString &key, void *&value) const
{
    const TNode *n = m_tree.Min();
    if (!n) {
        key.clear();
        value = nullptr;
        return false;
    }
    key = n->Key;
    value = n->Value;
    return true;
}
