#include "UVLAccountGroup.h"

#include "UKCoatedObjectRegistry.h"
#include "UVLRefBookUtil.h"

namespace {
const bool Registered = [] {
    const TCoatedClassRegistrar<TAccountGroup> reg;
    RegisterReferenceType(TypeInfoOf<pt::TAccountGroupId>(), TAccountGroup::StoredClass());
    return true;
}();
} // namespace
