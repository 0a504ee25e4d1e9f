#include "UVLBudgetLineReport.h"

#include "UKCoatedCollectionIndex.h"
#include "UKDateRange.h"
#include "UKUtil.h"
#include "UVLIncomeExpenseReportData.h"

#include <algorithm>

namespace {

const TId UVLBudgetLineReportAllGroups = -12345;

TIdArray UVLBudgetLineReportIds(const TCoatedCollectionIndex &index, TId parent)
{
    TIdArray ids;
    for (TCoatedObject *o : index.FindAll(parent == 0 ? QString() : QString::number(parent)))
        ids << o->GetAttrValue(QStringLiteral("Id")).AsInt64();
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool UVLBudgetLineReportCompress(const TBudgetCommIndex &index, TId node, QSet<TId> &groups, QSet<TId> &comms)
{
    const TIdArray childGroups = index.ChildGroups(node), childComms = index.ChildComms(node);
    bool whole = !childGroups.isEmpty() || !childComms.isEmpty();
    for (TId g : childGroups) {
        UVLBudgetLineReportCompress(index, g, groups, comms); // always, to compress deeper groups too
        whole = whole && groups.contains(g);
    }
    for (TId c : childComms)
        whole = whole && comms.contains(c);
    if (whole) {
        for (TId g : childGroups)
            groups.remove(g);
        for (TId c : childComms)
            comms.remove(c);
        groups.insert(node);
    }
    return whole;
}

QString UVLBudgetLineReportIdText(const QSet<TId> &set)
{
    TIdArray ids(set.begin(), set.end());
    std::sort(ids.begin(), ids.end());
    return IdsToText(ids);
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
    return UVLBudgetLineReportIds(*m_groups, node == UVLBudgetLineReportAllGroups ? 0 : node);
}

TIdArray TBudgetCommIndex::ChildComms(TId node) const
{
    if (node == UVLBudgetLineReportAllGroups)
        return {};
    return UVLBudgetLineReportIds(*m_comms, node);
}

QSet<TId> CompressBudgetLineComms(const TBudgetCommIndex &index, QSet<TId> &commIds)
{
    QSet<TId> groups;
    UVLBudgetLineReportCompress(index, 0, groups, commIds);
    UVLBudgetLineReportCompress(index, UVLBudgetLineReportAllGroups, groups, commIds);
    return groups;
}

void SetBudgetLineReportFilter(TIncomeExpenseReportFilter &filter, const TBudget &budget, bool isIncome,
                               TDateTime begin, TDateTime end, const TBudgetCommIndex &index,
                               const QSet<TId> &commIds)
{
    for (const char *name : {"Accounts", "IncludeCreditInterest", "IncludeCreditPrincipal", "IncludeExchangeFee",
                             "IncludeExchanges", "IncludeExpenses", "IncludeIncome", "IncludeTransferFee",
                             "IncludeTransfers", "MoneyType", "Organizations", "UsersVL"})
        filter.SetAttrValue(QLatin1String(name), budget.GetAttrValue(QLatin1String(name)));
    filter.Sides = isIncome ? iesIncome : iesExpense;
    filter.DateRange->SetAttrValue(QStringLiteral("DateRangeType"), qint32(drtCustom));
    filter.DateRange->SetAttrValue(QStringLiteral("BeginDate"), DateOf(begin));
    filter.DateRange->SetAttrValue(QStringLiteral("EndDate"), DateOf(end));
    QSet<TId> comms = commIds;
    QSet<TId> groups = CompressBudgetLineComms(index, comms);
    filter.SetAttrValue(QStringLiteral("ShowUnclassifiedComms"), groups.contains(0));
    groups.remove(0);
    filter.SetAttrValue(QStringLiteral("CommGroups"), UVLBudgetLineReportIdText(groups));
    filter.SetAttrValue(QStringLiteral("Comms"), UVLBudgetLineReportIdText(comms));
}
