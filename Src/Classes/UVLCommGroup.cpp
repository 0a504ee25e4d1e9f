#include "UVLCommGroup.h"

#include "UKCoatedObjectRegistry.h"
#include "UVLRefBookUtil.h"

namespace {
const bool Registered = [] {
    const TCoatedClassRegistrar<TCommGroup> reg;
    RegisterReferenceType(TypeInfoOf<pt::TCommGroupId>(), TCommGroup::StoredClass());
    return true;
}();
} // namespace
