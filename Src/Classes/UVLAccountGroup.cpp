/*
 * Registers the account group class during static initialization, with its reference type and its
 * role as classifier of TAccount through Parent.
 */
#include "UVLAccountGroup.h"

#include "UKCoatedObjectRegistry.h"
#include "UVLAccount.h"
#include "UVLRefBookUtil.h"

namespace {
const bool UVLAccountGroupRegistered = [] {
    const TCoatedClassRegistrar<TAccountGroup> reg;
    RegisterReferenceType(TypeInfoOf<pt::TAccountGroupId>(), TAccountGroup::StoredClass());
    GetClassifierRegistry().Register(TAccount::StaticClass(), QStringLiteral("Parent"), TAccountGroup::StaticClass());
    return true;
}();
} // namespace
