/*
 * Makes the commodity group class known to the program at start-up, including as the class that
 * commodities name as their parent.
 */
#include "UVLCommGroup.h"

#include "UKCoatedObjectRegistry.h"
#include "UVLCommodity.h"
#include "UVLRefBookUtil.h"

namespace {
const bool UVLCommGroupRegistered = [] {
    const TCoatedClassRegistrar<TCommGroup> reg;
    RegisterReferenceType(TypeInfoOf<pt::TCommGroupId>(), TCommGroup::StoredClass());
    GetClassifierRegistry().Register(TCommodity::StaticClass(), QStringLiteral("Parent"), TCommGroup::StaticClass());
    return true;
}();
} // namespace
