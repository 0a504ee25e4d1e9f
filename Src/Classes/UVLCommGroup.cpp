#include "UVLCommGroup.h"

#include "UKCoatedObjectRegistry.h"
#include "UVLCommodity.h"
#include "UVLRefBookUtil.h"

namespace {
const bool Registered = [] {
    const TCoatedClassRegistrar<TCommGroup> reg;
    RegisterReferenceType(TypeInfoOf<pt::TCommGroupId>(), TCommGroup::StoredClass());
    GetClassifierRegistry().Register(TCommodity::StaticClass(), QStringLiteral("Parent"), TCommGroup::StaticClass());
    return true;
}();
} // namespace
