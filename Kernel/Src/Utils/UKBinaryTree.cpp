#include "UKBinaryTree.h"
#include "UKException.h"

int TBinaryTree::DefaultCompare(const QString &a, const QString &b)
{
    const int c = QString::compare(a, b, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

TBinaryTree::TBinaryTree(TCompareFunc compare)
    : m_tree(std::move(compare))
{
}

TBinaryTree::~TBinaryTree() = default;

bool TBinaryTree::Find(const QString &key, void *&value) const
{
    const TNode *n = m_tree.FindNode(key);
    value = n ? n->Value : nullptr;
    return n != nullptr;
}

void *TBinaryTree::ItemAt(int index, QString &key) const
{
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
