#pragma once
// AVL tree keyed by Int64 with untyped values; the base of the sparse arrays.
// Every node keeps its height and subtree size, so lookups, changes and
// positional access are O(log n).

#include "UKObject.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <functional>
#include <utility>

using TInt64DynArray = QList<qint64>;

namespace KernelDetail {

inline int DefaultOrder(qint64 a, qint64 b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

inline int DefaultOrder(const QString &a, const QString &b)
{
    const int c = QString::compare(a, b, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

template <class K>
struct TAvlNode
{
    TAvlNode *Left = nullptr;
    TAvlNode *Right = nullptr;
    K Key;
    void *Value = nullptr;
    int Height = 0; // a missing child counts -1
    int Size = 1;   // nodes in this subtree; a missing child counts 0
};

// The balancing shared by the Int64 tree and the text tree.
template <class K, class Arg = const K &>
class TAvlTree
{
public:
    using Node = TAvlNode<K>;
    using Compare = std::function<int(Arg, Arg)>;

    // An empty comparison stands for DefaultOrder, compared
    // inline: a call through std::function per node is the main cost of a lookup.
    explicit TAvlTree(Compare compare)
        : m_compare(std::move(compare))
    {
    }
    ~TAvlTree() { Clear(); }
    TAvlTree(const TAvlTree &) = delete;
    TAvlTree &operator=(const TAvlTree &) = delete;

    const Node *Root() const { return m_root; }
    int Count() const { return SizeOf(m_root); }

    void Put(const K &key, void *value) { m_root = Insert(m_root, key, value); }

    const Node *FindNode(const K &key) const
    {
        const Node *n = m_root;
        while (n) {
            const int c = Cmp(key, n->Key);
            if (c == 0)
                return n;
            n = c < 0 ? n->Left : n->Right;
        }
        return nullptr;
    }

    bool Delete(const K &key)
    {
        bool removed = false;
        m_root = Remove(m_root, key, removed);
        return removed;
    }

    void Clear()
    {
        Free(m_root);
        m_root = nullptr;
    }

    // The node of the index-th smallest key; the index must be in 0..Count-1.
    const Node *At(int index) const
    {
        const Node *n = m_root;
        while (n) {
            const int leftSize = SizeOf(n->Left);
            if (index == leftSize)
                return n;
            if (index < leftSize) {
                n = n->Left;
            } else {
                index -= leftSize + 1;
                n = n->Right;
            }
        }
        return nullptr;
    }

    const Node *Min() const
    {
        const Node *n = m_root;
        while (n && n->Left)
            n = n->Left;
        return n;
    }

    // Visits every node in ascending key order.
    template <class F>
    void ForEach(F &&f) const
    {
        Walk(m_root, f);
    }

    QList<K> Keys() const
    {
        QList<K> keys;
        keys.reserve(Count());
        ForEach([&keys](const Node *n) { keys.append(n->Key); });
        return keys;
    }

private:
    int Cmp(const K &a, const K &b) const { return m_compare ? m_compare(a, b) : DefaultOrder(a, b); }

    static int HeightOf(const Node *n) { return n ? n->Height : -1; }
    static int SizeOf(const Node *n) { return n ? n->Size : 0; }

    static void Update(Node *n)
    {
        n->Height = std::max(HeightOf(n->Left), HeightOf(n->Right)) + 1;
        n->Size = SizeOf(n->Left) + SizeOf(n->Right) + 1;
    }

    static Node *RotateRight(Node *n)
    {
        Node *l = n->Left;
        n->Left = l->Right;
        l->Right = n;
        Update(n);
        Update(l);
        return l;
    }

    static Node *RotateLeft(Node *n)
    {
        Node *r = n->Right;
        n->Right = r->Left;
        r->Left = n;
        Update(n);
        Update(r);
        return r;
    }

    // Recomputes the node and rotates it once, or twice when the heavier
    // child leans the other way.
    static Node *Rebalance(Node *n)
    {
        Update(n);
        const int balance = HeightOf(n->Left) - HeightOf(n->Right);
        if (balance > 1) {
            if (HeightOf(n->Left->Left) < HeightOf(n->Left->Right))
                n->Left = RotateLeft(n->Left);
            return RotateRight(n);
        }
        if (balance < -1) {
            if (HeightOf(n->Right->Right) < HeightOf(n->Right->Left))
                n->Right = RotateRight(n->Right);
            return RotateLeft(n);
        }
        return n;
    }

    Node *Insert(Node *n, const K &key, void *value)
    {
        if (!n) {
            Node *fresh = new Node;
            fresh->Key = key;
            fresh->Value = value;
            return fresh;
        }
        const int c = Cmp(key, n->Key);
        if (c == 0) {
            n->Value = value;
            return n;
        }
        if (c < 0)
            n->Left = Insert(n->Left, key, value);
        else
            n->Right = Insert(n->Right, key, value);
        return Rebalance(n);
    }

    // Unlinks the smallest node of the subtree into *min.
    static Node *DetachMin(Node *n, Node **min)
    {
        if (!n->Left) {
            *min = n;
            return n->Right;
        }
        n->Left = DetachMin(n->Left, min);
        return Rebalance(n);
    }

    Node *Remove(Node *n, const K &key, bool &removed)
    {
        if (!n)
            return nullptr;
        const int c = Cmp(key, n->Key);
        if (c < 0) {
            n->Left = Remove(n->Left, key, removed);
        } else if (c > 0) {
            n->Right = Remove(n->Right, key, removed);
        } else {
            removed = true;
            Node *left = n->Left;
            Node *right = n->Right;
            delete n;
            if (!right)
                return left;
            Node *successor = nullptr;
            Node *rest = DetachMin(right, &successor);
            successor->Left = left;
            successor->Right = rest;
            return Rebalance(successor);
        }
        return Rebalance(n);
    }

    static void Free(Node *n)
    {
        while (n) {
            Free(n->Right);
            Node *left = n->Left;
            delete n;
            n = left;
        }
    }

    template <class F>
    static void Walk(const Node *n, F &f)
    {
        while (n) {
            Walk(n->Left, f);
            f(n);
            n = n->Right;
        }
    }

    Compare m_compare;
    Node *m_root = nullptr;
};

} // namespace KernelDetail

class TBinaryIntTree : public TObject
{
    K_CLASS(TBinaryIntTree, TObject)
public:
    using TNode = KernelDetail::TAvlNode<qint64>;
    using TCompareFunc = std::function<int(qint64 a, qint64 b)>;

    // Plain numeric order, answering -1, 0 or 1.
    static int DefaultCompare(qint64 a, qint64 b);

    explicit TBinaryIntTree(TCompareFunc compare = DefaultCompare);
    ~TBinaryIntTree() override;

    // Inserts the key or replaces its value. The changing operations are
    // compiled in this unit only, so the inlining of the balancing does not
    // depend on the unit that calls them.
    void Put(qint64 key, void *value);
    bool Find(qint64 key, void *&value) const;
    bool Delete(qint64 key);
    int Count() const { return m_tree.Count(); }
    TInt64DynArray Keys() const;
    void Clear();

    // Visits (key, value) in ascending key order.
    template <class F>
    void ForEach(F &&f) const
    {
        m_tree.ForEach([&f](const TNode *n) { f(n->Key, n->Value); });
    }
    const TNode *Root() const { return m_tree.Root(); }

private:
    KernelDetail::TAvlTree<qint64, qint64> m_tree;
};
