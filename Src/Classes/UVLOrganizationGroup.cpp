#include "UVLOrganizationGroup.h"

#include "UKCoatedObjectRegistry.h"
#include "UVLRefBookUtil.h"

namespace {
const bool Registered = [] {
    const TCoatedClassRegistrar<TOrganizationGroup> reg;
    RegisterReferenceType(TypeInfoOf<pt::TOrganizationGroupId>(), TOrganizationGroup::StoredClass());
    return true;
}();
} // namespace
