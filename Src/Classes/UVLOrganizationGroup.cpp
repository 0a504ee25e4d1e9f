/*
 * Registers the group class and its id type at static initialization, then ties organizations to
 * their groups.
 */
#include "UVLOrganizationGroup.h"

#include "UKCoatedObjectRegistry.h"
#include "UVLOrganization.h"
#include "UVLRefBookUtil.h"

namespace {
const bool UVLOrganizationGroupRegistered = [] {
    const TCoatedClassRegistrar<TOrganizationGroup> reg;
    RegisterReferenceType(TypeInfoOf<pt::TOrganizationGroupId>(), TOrganizationGroup::StoredClass());
    // Names the Parent attribute of TOrganization as the one holding the group.
    GetClassifierRegistry().Register(TOrganization::StaticClass(), QStringLiteral("Parent"), TOrganizationGroup::StaticClass());
    return true;
}();
} // namespace
