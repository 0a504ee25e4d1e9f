#pragma once
// The commodity tree a budget side is laid out over: the commodities and
// commodity groups under each group, read from the reference collections.

#include "UKType.h"

#include <memory>

class TCoatedCollection;
class TCoatedCollectionIndex;

// Commodities and commodity groups by their parent group, over the given reference collections (not owned).
class TBudgetCommIndex
{
public:
    TBudgetCommIndex(TCoatedCollection *commodities, TCoatedCollection *groups);
    ~TBudgetCommIndex();
    // Node 0: no groups, the commodities without a group; -12345: the top groups, no commodities.
    TIdArray ChildGroups(TId node) const;
    TIdArray ChildComms(TId node) const;

private:
    std::unique_ptr<TCoatedCollectionIndex> m_comms, m_groups;
};
