/*
 * Implements tree nodes that each own a lazily created collection of their children, and the
 * moving, deleting and walking of whole subtrees. A node finds its parent by going from the
 * collection that holds it to the object owning that collection. Moves and deletes change the rows
 * inside a transaction and drop the old object from its tree after the commit, so a failed
 * operation leaves that object in place. Deleting is built on the general walker, which visits a
 * node either before or after its children.
 */
#include "UKTree.h"

#include "UKStoredRecordDeleteManager.h"
#include "UKUtil.h"

TObjTreeObject::TObjTreeObject() = default;
TObjTreeObject::~TObjTreeObject() = default;

TObjTree *TObjTreeObject::Children()
{
    if (!m_children) {
        // CreateChildren takes no storage argument, so the node's storage is handed over before
        // the collection is constructed.
        TStoredRecordCollection::SetPendingStorage(Storage());
        m_children = CreateChildren();
    }
    return m_children.get();
}

std::unique_ptr<TObjTree> TObjTreeObject::CreateChildren()
{
    return std::make_unique<TObjTree>(this, GetChildClass());
}

TObjTree *TObjTreeObject::GetParentTree() const
{
    TCoatedCollection *c = OwnerCollection();
    if (!c)
        return nullptr;
    auto *tree = dynamic_cast<TObjTree *>(c);
    KernelAssert(tree != nullptr, QStringLiteral("A tree node is held by a collection that is no tree"));
    return tree;
}

TObjTreeObject *TObjTreeObject::GetParentNode() const
{
    // Unlike GetParentTree this does not assert: a node in no collection, in a collection that is
    // no tree, or in a tree without an owner node simply has no parent.
    auto *tree = dynamic_cast<TObjTree *>(OwnerCollection());
    return tree ? tree->GetOwnerNode() : nullptr;
}

TObjTreeObject *TObjTreeObject::GetRoot()
{
    TObjTreeObject *node = this;
    // The climb ends at a node held by no collection or by a tree without an owner node, and that
    // node is the root.
    while (TCoatedCollection *c = node->OwnerCollection()) {
        auto *tree = dynamic_cast<TObjTree *>(c);
        if (!tree)
            return nullptr;
        TObjTreeObject *parent = tree->GetOwnerNode();
        if (!parent)
            break;
        node = parent;
    }
    return node;
}

bool TObjTreeObject::IsInSubtreeOf(const TObjTreeObject *node) const
{
    if (!node)
        return false;
    for (const TObjTreeObject *p = this; p; p = p->GetParentNode())
        if (p == node)
            return true;
    return false;
}

bool TObjTreeObject::CanMoveTo(TObjTreeObject *newParent)
{
    // IsInSubtreeOf counts the node itself, so this refuses a move onto itself as well as below
    // itself, which would close a cycle. With A over B over C, A cannot go under C, while C under
    // A is left to CanMoveUnder.
    if (!newParent || newParent->IsInSubtreeOf(this))
        return false;
    return CanMoveUnder(newParent);
}

void TObjTreeObject::DoAfterLoad(const IReadDBObjectPtr &row)
{
    TVersionedObject::DoAfterLoad(row);
    Children()->Reload();
}

TObjTreeObject *TObjTreeObject::MoveTo(TObjTreeObject *&node, TObjTreeObject *newParent)
{
    KernelAssert(node != nullptr && node->CanMoveTo(newParent), QStringLiteral("The node cannot be moved there"));
    TObjTree *oldTree = node->GetParentTree();
    KernelAssert(oldTree != nullptr, QStringLiteral("A moved node must be held by a tree"));
    TObjTree *newTree = newParent->Children();
    newTree->Count(); // every row is read before the new item is appended
    const IStoragePtr storage = GetStorage(node->Storage());
    TObjTreeObject *moved = nullptr;
    storage->StartTransaction();
    try {
        // The row is re-linked first, so that the new item loads it as it stands under the new
        // parent.
        node->DoMoveTo(newParent);
        moved = static_cast<TObjTreeObject *>(newTree->Add());
        moved->SetAttrValue(QStringLiteral("ObjectType"), node->ObjectType);
        // Loading runs DoAfterLoad, which reloads the children, so the descendants get new objects
        // as well.
        moved->LoadById(node->Id());
        newTree->SortChildren();
        storage->Commit();
    } catch (...) {
        // When DoMoveTo or Add throws, moved is still null and there is nothing to take out. The
        // index is looked up because sorting may have shifted the item.
        if (moved)
            newTree->DropItem(newTree->IndexOf(moved));
        storage->Rollback();
        throw;
    }
    oldTree->DropItem(oldTree->IndexOf(node));
    oldTree->SetModified(false);
    node = moved;
    return moved;
}

void TObjTreeObject::DeleteSubtreeRows()
{
    const IStoragePtr storage = GetStorage(Storage());
    storage->StartTransaction();
    try {
        // Children go first, so that no row is deleted while rows below it remain.
        TObjTreeDelete().Walk(this, true);
        storage->Commit();
    } catch (...) {
        storage->Rollback();
        throw;
    }
}

void TObjTreeObject::DeleteWithChildren(TObjTreeObject *&node)
{
    KernelAssert(node != nullptr, QStringLiteral("No node to delete"));
    TObjTree *tree = node->GetParentTree();
    KernelAssert(tree != nullptr, QStringLiteral("A node outside a tree is deleted through its owner"));
    node->DeleteSubtreeRows();
    tree->DropItem(tree->IndexOf(node));
    tree->SetModified(false);
    node = nullptr;
}

void TObjTreeObject::DeleteWithChildren(std::unique_ptr<TObjTreeObject> &node)
{
    KernelAssert(node != nullptr && node->OwnerCollection() == nullptr,
                 QStringLiteral("A node held by a tree is deleted through the tree"));
    // If this throws, the reset is not reached and the caller still owns the node.
    node->DeleteSubtreeRows();
    node.reset();
}

// ---------------------------------------------------------------------------

TObjTreeObject *TObjTree::GetOwnerNode() const
{
    return dynamic_cast<TObjTreeObject *>(OwnerObject());
}

TObjTreeObject *TObjTree::GetNode(int index)
{
    if (!m_sorted && !GetSortAttrs().isEmpty())
        SortChildren();
    HasItem(index);
    return static_cast<TObjTreeObject *>(GetItem(index));
}

void TObjTree::SortChildren()
{
    m_sorted = true;
    const QList<int> attrs = GetSortAttrs();
    if (attrs.isEmpty())
        return;
    Count();
    // The attributes are compared in the order of the list and the first difference decides. With
    // the indexes 2 and 5, attribute 5 matters only between items equal in attribute 2.
    Sort([&attrs](TCoatedObject *a, TCoatedObject *b) {
        for (int index : attrs) {
            const int c = CompareVariants(a->AttrValue(index), b->AttrValue(index));
            if (c != 0)
                return c;
        }
        return 0;
    });
}

void TObjTree::OnBeforeOpen()
{
    // Opening reads the rows anew, so an earlier sort no longer holds and GetNode has to sort
    // again.
    m_sorted = false;
    TStoredCollection::OnBeforeOpen();
}

void TObjTree::DropItem(int index)
{
    // Delete queues the row's deletion for the next save; the row is gone or
    // stands elsewhere already, so that entry is dropped and any earlier ones kept.
    std::unique_ptr<TStoredRecordDeleteManager> pending = TakeDeleteManager();
    try {
        Delete(index);
    } catch (...) {
        // Entries left by the failed Delete are thrown away before the earlier ones are put back.
        TakeDeleteManager();
        SetDeleteManager(std::move(pending));
        throw;
    }
    TakeDeleteManager();
    if (pending)
        SetDeleteManager(std::move(pending));
}

// ---------------------------------------------------------------------------

int TObjTreeWalker::Walk(TObjTreeObject *node, bool childrenFirst)
{
    bool cont = true;
    return DoWalk(node, childrenFirst, cont);
}

int TObjTreeWalker::DoWalk(TObjTreeObject *node, bool childrenFirst, bool &cont)
{
    int count = 0;
    if (!childrenFirst && Visit(node, cont))
        ++count;
    TObjTree *children = node->Children();
    // The flag is shared by reference through the recursion, so clearing it in a deep node ends
    // the loops on every level above.
    for (int i = 0; cont && i < children->Count(); ++i)
        count += DoWalk(children->GetNode(i), childrenFirst, cont);
    // This does not test cont: with children first, the ancestors of the node that cleared it are
    // still visited and may count.
    if (childrenFirst && Visit(node, cont))
        ++count;
    return count;
}

bool TObjTreeDelete::Visit(TObjTreeObject *node, bool &)
{
    node->DeleteNode();
    return true;
}
