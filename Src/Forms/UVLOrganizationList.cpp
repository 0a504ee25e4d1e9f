/*
 * Registers the classified list of organizations with its group class and both card forms, and
 * adds the action that merges organizations. Both registrations run during static initialisation.
 * The merge action fixes its record class and names one reference to leave out.
 */
#include "UVLOrganizationList.h"

#include "UVLOrganization.h"
#include "UVLOrganizationGroup.h"

void RegisterOrganizationList(TFormManager &manager)
{
    TListClassifiedRegInfo reg;
    reg.Id = QStringLiteral("OrganizationList");
    reg.FormClass = FormClassOf<TfrmNamedObjectListClassified>();
    reg.ItemClass = TOrganization::StoredClass();
    reg.GroupClass = TOrganizationGroup::StoredClass();
    reg.CardFormId = QStringLiteral("OrganizationCard");
    reg.GroupCardFormId = QStringLiteral("OrganizationGroupCard");
    reg.OrderBy = QStringLiteral("Name_mir");
    reg.DefaultColumnsOrder = QStringLiteral("Name;FullName;Phone;Fax;Url;Email;Address;Remarks;ExchangeFee");
    reg.RegisterWithPickLists(manager);
}

TOrganizationMergeAction::TOrganizationMergeAction(QObject *owner)
    : TMergeAction(owner, MergedClass())
{
}

// Static because the constructor passes the result to its base before the action itself exists.
const TStoredRecordClass *TOrganizationMergeAction::MergedClass()
{
    return TOrganization::StoredClass();
}

// Table and column must both match: TradePlace in another table, or another column of CommPrice,
// is not excluded.
bool TOrganizationMergeAction::IsReferenceExcluded(const QString &tableName, const QString &attrName) const
{
    return (SameName(tableName, QStringLiteral("CommPrice")) && SameName(attrName, QStringLiteral("TradePlace")));
}

namespace {
const bool UVLOrganizationListRegistered = (RegisterOrganizationList(GetFormManager()), RegisterMergeAction<TOrganizationMergeAction>(), true);
} // namespace

#include "moc_UVLOrganizationList.cpp"
