#pragma once
// The nodes of an item select tree as the user sees and clicks them.

#include "UKTreeLoader.h"
#include "UVLItemSelectTree.h"

#include <gtest/gtest.h>

struct TItemSelectTreeProbe
{
    TfrItemSelectTree *Tree = nullptr;
    // The tree's root, which may share an id with a node below it.
    const TObjTreeObject *Root = nullptr;

    TObjTreeObject *Node(TId id) const
    {
        return Tree->frItems->FindObject([this, id](TObjTreeObject *o) { return o->Id() == id && o != Root; });
    }
    Qt::CheckState Shown(TId id) const
    {
        const QModelIndex index = Tree->frItems->GetNodeOfObject(Node(id));
        return Qt::CheckState(Tree->frItems->Model()->data(index, Qt::CheckStateRole).toInt());
    }
    TIdArray Selected() const
    {
        TIdArray ids;
        Tree->GetSelectedIdList(ids);
        return ids;
    }
    // The user's click on the check box, through the view's model.
    void Click(TId id) const
    {
        const QModelIndex index = Tree->frItems->GetNodeOfObject(Node(id));
        ASSERT_TRUE(Tree->frItems->Model()->flags(index) & Qt::ItemIsUserCheckable);
        Tree->frItems->Model()->setData(index, Qt::Checked, Qt::CheckStateRole);
    }
};
