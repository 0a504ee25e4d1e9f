#include "UVLStoredReportGroup.h"

#include "UKCoatedObjectRegistry.h"
#include "UVLRefBookUtil.h"

namespace {
const bool UVLStoredReportGroupRegistered = [] {
    const TCoatedClassRegistrar<TStoredReportGroup> reg;
    RegisterReferenceType(TypeInfoOf<pt::TStoredReportGroupId>(), TStoredReportGroup::StoredClass());
    return true;
}();
} // namespace
