#pragma once
// AVL tree keyed by text with untyped values; the base of the maps. Besides
// lookups it answers the n-th smallest key through the subtree sizes.

#include "UKBinaryIntTree.h"

#include <QString>
#include <QStringList>

using TStringDynArray = QStringList;

class TBinaryTree : public TObject
{
    K_CLASS(TBinaryTree, TObject)
public:
    using TNode = KernelDetail::TAvlNode<QString>;
    using TCompareFunc = std::function<int(const QString &a, const QString &b)>;

    // Ordinal, case-sensitive comparison of the UTF-16 code units.
    static int DefaultCompare(const QString &a, const QString &b);

    explicit TBinaryTree(TCompareFunc compare = DefaultCompare);
    ~TBinaryTree() override;

    // Inserts the key or replaces its value. Compiled in this unit only, as
    // in the Int64 tree.
    void Put(const QString &key, void *value);
    bool Find(const QString &key, void *&value) const;
    bool Delete(const QString &key);
    int Count() const { return m_tree.Count(); }
    TStringDynArray Keys() const;
    void Clear();

    // The value of the index-th smallest key; raises ECheckIndexException
    // for an index outside 0..Count-1.
    void *ItemAt(int index, QString &key) const;
    // The smallest key and its value; false when the tree is empty.
    bool First(QString &key, void *&value) const;

    // Visits (key, value) in ascending key order.
    template <class F>
    void ForEach(F &&f) const
    {
        m_tree.ForEach([&f](const TNode *n) { f(n->Key, n->Value); });
    }
    const TNode *Root() const { return m_tree.Root(); }

private:
    KernelDetail::TAvlTree<QString> m_tree;
};
