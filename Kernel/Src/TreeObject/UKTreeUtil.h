#pragma once
// Walks that collect tree nodes and the check of parent links for cycles.

#include "UKSparseArray.h"
#include "UKTree.h"

// Collects visited nodes under their ids (all, or the leaves only).
class TNodesWalker : public TObjTreeWalker
{
    K_CLASS(TNodesWalker, TObjTreeWalker)
public:
    TNodesWalker(IObjectSparseArrayPtr nodes, bool leavesOnly);
    bool Visit(TObjTreeObject *node, bool &cont) override;

private:
    IObjectSparseArrayPtr m_nodes;
    bool m_leavesOnly;
};

// Node id -> node of the subtree (not owned).
IObjectSparseArrayPtr CollectTreeNodes(TObjTreeObject *root, bool leavesOnly);

// Follows the parent links from Id in the table; a cycle raises ETreeIntegrity
// naming the table. The storage is the given one or the default one.
void CheckTreeIntegrity(const QString &tableName, const QString &parentField, const IStoragePtr &storage, TId id);
