/*
 * Answers which groups and commodities lie directly under a node of the commodity tree, through
 * two indexes over the Parent attribute built once in the constructor.
 */
#include "UVLBudgetCommIndex.h"

#include "UKCoatedCollectionIndex.h"

#include <algorithm>

namespace {

const TId UVLBudgetCommIndexAllGroups = -12345;

TIdArray UVLBudgetCommIndexIds(const TCoatedCollectionIndex &index, TId parent)
{
    TIdArray ids;
    for (TCoatedObject *o : index.FindAll(parent == 0 ? QString() : QString::number(parent)))
        ids << o->GetAttrValue(QStringLiteral("Id")).AsInt64();
    // Sorted by id, so the result does not depend on the order in which the index holds the
    // objects.
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

TBudgetCommIndex::TBudgetCommIndex(TCoatedCollection *commodities, TCoatedCollection *groups)
{
    // An index sees only what is loaded.
    commodities->Count();
    groups->Count();
    m_comms = std::make_unique<TCoatedCollectionIndex>(commodities, QStringLiteral("Parent"));
    m_groups = std::make_unique<TCoatedCollectionIndex>(groups, QStringLiteral("Parent"));
}

TBudgetCommIndex::~TBudgetCommIndex() = default;

TIdArray TBudgetCommIndex::ChildGroups(TId node) const
{
    if (node == 0)
        return {};
    // The top groups are those with parent 0, but node 0 itself has no groups, hence the special
    // node.
    return UVLBudgetCommIndexIds(*m_groups, node == UVLBudgetCommIndexAllGroups ? 0 : node);
}

TIdArray TBudgetCommIndex::ChildComms(TId node) const
{
    if (node == UVLBudgetCommIndexAllGroups)
        return {};
    return UVLBudgetCommIndexIds(*m_comms, node);
}
