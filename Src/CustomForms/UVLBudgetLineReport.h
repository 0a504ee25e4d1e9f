#pragma once
// The filter of a report opened for a budget line: the budget's operation
// filters, the line's side and commodities (whole groups standing for their
// members) and the shown budget period.

#include "UVLBudgetLineIntf.h"

#include <memory>

class TCoatedCollection;
class TCoatedCollectionIndex;
class TIncomeExpenseReportFilter;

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

// The commodity groups whose every commodity and subgroup is in the set stand for them: the set keeps the
// rest, the groups are returned (0: commodities without a group, -12345: all groups).
QSet<TId> CompressBudgetLineComms(const TBudgetCommIndex &index, QSet<TId> &commIds);

// Sets the filter from the budget, the side, the period and the line's commodities.
void SetBudgetLineReportFilter(TIncomeExpenseReportFilter &filter, const TBudget &budget, bool isIncome,
                               TDateTime begin, TDateTime end, const TBudgetCommIndex &index,
                               const QSet<TId> &commIds);
