#pragma once
// Trees of stored objects: a node owns the lazily loaded collection of its
// children, answers which editing operations the tree views may offer, and
// carries them out; moves and deletes with children run in one transaction.

#include "UKVersionedObject.h"

#include <QList>

class TObjTree;

class TObjTreeObject : public TVersionedObject
{
    K_STORED_RECORD(TObjTreeObject, TVersionedObject)
public:
    qint32 ObjectType = 0;
    static void Published(TPublisher<TObjTreeObject> &p) { p.Field("ObjectType", &TObjTreeObject::ObjectType); }

    TObjTreeObject();
    ~TObjTreeObject() override;

    // The children collection, made on first use with CreateChildren.
    TObjTree *Children();

    virtual TId AddSiblingNode() { return 0; }
    virtual TId AddChildNode() { return 0; }
    virtual bool CanMoveUnder(TObjTreeObject *) { return false; }
    // Re-links this node in the database under the new parent.
    virtual void DoMoveTo(TObjTreeObject *) {}
    virtual void EditNode() {}
    // Deletes this node alone from the database.
    virtual void DeleteNode() {}
    // The children collection of a new node (a TObjTree of GetChildClass's items).
    virtual std::unique_ptr<TObjTree> CreateChildren();
    virtual const TCoatedClass *GetChildClass() const { return GetCoatedClass(); }
    virtual bool CanAddSibling() { return false; }
    virtual bool CanAddChild() { return false; }
    virtual bool CanDeleteNode() { return false; }
    virtual bool CanEditNode() { return false; }
    virtual QString GetNameAttr() const = 0;

    // The tree that holds the node; nil when it is in no collection.
    TObjTree *GetParentTree() const;
    TObjTreeObject *GetParentNode() const;
    // The top node; nil when the chain ends in a collection that is no tree.
    TObjTreeObject *GetRoot();
    // True when Node is this node or one of its ancestors.
    bool IsInSubtreeOf(const TObjTreeObject *node) const;
    bool CanMoveTo(TObjTreeObject *newParent);

    // Moves the node under NewParent in one transaction. The node object is
    // replaced: on success Node is set to the object that now stands for the
    // row under NewParent (also returned), and the old object is freed; on
    // failure Node and the tree stay as they were. Node must be held by a tree.
    static TObjTreeObject *MoveTo(TObjTreeObject *&node, TObjTreeObject *newParent);
    // Deletes the node's subtree, deepest nodes first, in one transaction. On
    // success the node object leaves its tree and is freed and Node is set
    // to nil; on failure nothing changes.
    static void DeleteWithChildren(TObjTreeObject *&node);
    // The same for a node the caller owns (a root).
    static void DeleteWithChildren(std::unique_ptr<TObjTreeObject> &node);

    void DoAfterLoad(const IReadDBObjectPtr &row) override;

private:
    // Deletes the subtree rows in one transaction.
    void DeleteSubtreeRows();
    std::unique_ptr<TObjTree> m_children;
};

class TObjTree : public TStoredCollection
{
    K_COATED_COLLECTION(TObjTree, TStoredCollection, TObjTreeObject)
public:
    // Indexes of the attributes the children are sorted by; none here.
    virtual QList<int> GetSortAttrs() const { return {}; }

    TObjTreeObject *GetOwnerNode() const;
    // The child at the index, after sorting the children when they are not sorted yet.
    TObjTreeObject *GetNode(int index);
    void SortChildren();
    bool Sorted() const { return m_sorted; }
    void OnBeforeOpen() override;
    // Removes the item object without queueing a deletion of its row.
    void DropItem(int index);

private:
    bool m_sorted = false;
};

class TObjTreeWalker : public TObject
{
    K_CLASS(TObjTreeWalker, TObject)
public:
    // Whether the node counts; clearing Continue stops descending into further children.
    virtual bool Visit(TObjTreeObject *node, bool &cont) = 0;
    // The number of visits that returned True.
    int Walk(TObjTreeObject *node, bool childrenFirst);

private:
    int DoWalk(TObjTreeObject *node, bool childrenFirst, bool &cont);
};

// Deletes each node it visits.
class TObjTreeDelete : public TObjTreeWalker
{
    K_CLASS(TObjTreeDelete, TObjTreeWalker)
public:
    bool Visit(TObjTreeObject *node, bool &cont) override;
};
