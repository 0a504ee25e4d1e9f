/*
 * Sets up the query behind the totals per commodity, organization, account or user. The general
 * report data prepares first, then AfterPrepare adds fields, conversions, grouping and sorting on
 * top. Subclasses steer the shared version through GetReferenceField, GetClassifier,
 * GetReferenceType and IsSplitByIncome, while the user variant has a short version of its own. The
 * order of the AddSortField calls matters, since earlier keys outrank later ones.
 */
#include "UVLIncomeExpenseByReferenceReportData.h"

#include "UKClassifier.h"
#include "UKCoatedObjectRegistry.h"
#include "UKRegistryItemDM.h"
#include "UKTranslate.h"
#include "UVLAccountGroup.h"
#include "UVLOrganizationGroup.h"
#include "UVLRefBookRegistry.h"
#include "UVLReportUtil.h"
#include "UVLTransactionRegistry.h"

namespace {
// Constructing this object at program start registers the filter class; nothing else refers to it.
const TCoatedClassRegistrar<TIncomeExpenseByReferenceReportFilter> UVLIncomeExpenseByReferenceReportFilterRegistrar;

// The lookup of the groups: the repository the Parent attribute of the referenced repository points at.
IRepositoryLookupPtr UVLIncomeExpenseByReferenceGroupLookup(TRegistryReferenceType *referenceType)
{
    // Walks from the reference type to its repository, to the Parent attribute, to that
    // attribute's repository. Each step may yield null, and the result is then null instead of a
    // lookup.
    TRegistryItem *repository = referenceType ? referenceType->LookupRepository() : nullptr;
    TRegistryAttr *parent = repository ? repository->FindAttr(QStringLiteral("Parent")) : nullptr;
    auto *parentType = parent ? dynamic_cast<TRegistryReferenceType *>(parent->AttrType()) : nullptr;
    TRegistryItem *groups = parentType ? parentType->LookupRepository() : nullptr;
    return groups ? groups->RepositoryLookup() : nullptr;
}
} // namespace

std::unique_ptr<TIncomeExpenseReportFilter> TIncomeExpenseByReferenceReportData::CreateFilter() const
{
    return std::make_unique<TIncomeExpenseByReferenceReportFilter>();
}

TRegistryReferenceType *TIncomeExpenseByReferenceReportData::GetReferenceType() const
{
    // Null when the listed lines have no attribute of that name or when it is not a reference.
    TRegistryAttr *attr = DataModule<TdmTransferItemInListRegistry>()->riRepository->FindAttr(GetReferenceField());
    return attr ? dynamic_cast<TRegistryReferenceType *>(attr->AttrType()) : nullptr;
}

// With the default filter, commodities are grouped by IsIncome and Comm and sorted by IsIncome
// descending, then Comm.Name. With ForReport set, Comm.Parent.Name and Comm.Parent come between
// those two sort keys, so the items of a group follow each other.
void TIncomeExpenseByReferenceReportData::AfterPrepare()
{
    TIncomeExpenseReportData::AfterPrepare();
    TIncomeExpenseByReferenceReportFilter *f = ReferenceFilter();
    const QString field = GetReferenceField();
    const QString parent = field + QStringLiteral(".Parent");
    const QString parentName = field + QStringLiteral(".Parent.Name");
    AddFields({field, field + QStringLiteral(".Name"), parent, parentName});
    // Rows without a reference bear the name of their group, in print as everywhere.
    SetConversion(field + QStringLiteral(".Name"), std::make_shared<TReferenceNameFieldConversion>());
    if (IsSplitByIncome()) {
        AddGroupField(QStringLiteral("IsIncome"));
        AddSortField(QStringLiteral("IsIncome"), true);
    }
    // Any value other than ierrgGroup counts as listing items, just as any Sorting other than
    // ierrsTotal below counts as by name.
    const bool byField = f->Groupping != ierrgGroup;
    if (byField && ForReport) {
        AddSortField(parentName);
        // The name alone would mix the items of two groups that are called the same; the group
        // itself as second key keeps them apart.
        AddSortField(parent);
    }
    // This conversion and the next must get the same classifier and level, or a row would be
    // grouped under one group and show the name of another.
    SetConversion(parent, std::make_shared<TParentFieldConversion>(GetClassifier(), parent, f->GroupLevel));
    SetConversion(parentName, std::make_shared<TParentNameFieldConversion>(
                                  GetClassifier(), UVLIncomeExpenseByReferenceGroupLookup(GetReferenceType()), parent,
                                  f->GroupLevel));
    const bool byName = f->Sorting != ierrsTotal;
    AddGroupField(byField ? field : parent);
    if (byName)
        AddSortField(byField ? field + QStringLiteral(".Name") : parentName, SortDescending);
    // Called before the sort by amount is added, so that any sort key it adds outranks the amount.
    GroupByMoneyTypeWhenMixed();
    if (!byName)
        AddSortField(IsSplitByIncome() ? QStringLiteral("Total") : QStringLiteral("Balance"), SortDescending);
}

QString TIncomeExpenseByCommReportData::Title()
{
    return KTr("Доходы и расходы по статьям");
}

TIncomeExpenseByOrganizationReportData::TIncomeExpenseByOrganizationReportData()
    : m_classifier(TClassifier::Create(TOrganizationGroup::StaticClass(), nullptr))
{
}

// Defaulted here, where UKClassifier.h is included, because deleting through unique_ptr needs the
// complete TClassifier.
TIncomeExpenseByOrganizationReportData::~TIncomeExpenseByOrganizationReportData() = default;

QString TIncomeExpenseByOrganizationReportData::Title()
{
    return KTr("Доходы и расходы по организациям");
}

TIncomeExpenseByAccountReportData::TIncomeExpenseByAccountReportData()
    : m_classifier(TClassifier::Create(TAccountGroup::StaticClass(), nullptr))
{
}

TIncomeExpenseByAccountReportData::~TIncomeExpenseByAccountReportData() = default;

QString TIncomeExpenseByAccountReportData::Title()
{
    return KTr("Доходы и расходы по счетам");
}

TRegistryReferenceType *TIncomeExpenseByAccountReportData::GetReferenceType() const
{
    // Accounts take their type from the account registry instead of looking the field up among the
    // listed lines, as the base does.
    return DataModule<TdmAccountRegistry>()->rrtAccount.get();
}

QString TIncomeExpenseByUserVLReportData::Title()
{
    return KTr("Доходы и расходы по пользователям");
}

void TIncomeExpenseByUserVLReportData::AfterPrepare()
{
    TIncomeExpenseReportData::AfterPrepare();
    AddGroupField(QStringLiteral("UserVL"));
    AddSortField(QStringLiteral("UserVL.Name"));
    // Sorting by the user after the name keeps rows of namesakes together when one user has
    // several, for instance one per money type.
    AddSortField(QStringLiteral("UserVL"));
    GroupByMoneyTypeWhenMixed();
}
