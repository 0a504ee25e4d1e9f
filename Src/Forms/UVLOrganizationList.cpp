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

namespace {
const bool Registered = (RegisterOrganizationList(GetFormManager()), true);
} // namespace
