/*
 * Sets the text length limits of organizations and registers the class, its id type and its id
 * list type during static initialization, before any explicit call.
 */
#include "UVLOrganization.h"

#include "UKAttrInfoTypes.h"
#include "UKCoatedObjectRegistry.h"
#include "UVLRefBookUtil.h"

void TOrganization::InitAttrInfo(TAttrInfo *info)
{
    TNamedObject::InitAttrInfo(info);
    // Names and lengths pair up by position, Address with 1024 and Email with 64, so insert into
    // both lists at the same place.
    SetStringAttrLengths(info,
                         {QStringLiteral("Name"), QStringLiteral("Address"), QStringLiteral("Email"),
                          QStringLiteral("Fax"), QStringLiteral("FullName"), QStringLiteral("Phone"),
                          QStringLiteral("Remarks"), QStringLiteral("Url")},
                         {128, 1024, 64, 128, 128, 128, 4096, 256});
}

namespace {
const bool UVLOrganizationRegistered = [] {
    const TCoatedClassRegistrar<TOrganization> reg;
    RegisterReferenceType(TypeInfoOf<pt::TOrganizationId>(), TOrganization::StoredClass(),
                          TypeInfoOf<pt::TOrganizationIdList>());
    return true;
}();
} // namespace
