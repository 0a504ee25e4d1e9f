#include "UKBinaryIntTree.h"

int TBinaryIntTree::DefaultCompare(qint64 a, qint64 b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

TBinaryIntTree::TBinaryIntTree(TCompareFunc compare)
    : m_tree(std::move(compare))
{
}

TBinaryIntTree::~TBinaryIntTree() = default;

bool TBinaryIntTree::Find(qint64 key, void *&value) const
{
    const TNode *n = m_tree.FindNode(key);
    value = n ? n->Value : nullptr;
    return n != nullptr;
}
