/*
 * Registers the report folder class at start-up, ties its id type to it as a reference, and makes
 * Parent the attribute that places a stored report in a folder.
 */
#include "UVLStoredReportGroup.h"

#include "UKCoatedObjectRegistry.h"
#include "UVLStoredReport.h"
#include "UVLRefBookUtil.h"

namespace {
// A single initializer keeps the three steps in this order.
const bool UVLStoredReportGroupRegistered = [] {
    const TCoatedClassRegistrar<TStoredReportGroup> reg;
    RegisterReferenceType(TypeInfoOf<pt::TStoredReportGroupId>(), TStoredReportGroup::StoredClass());
    GetClassifierRegistry().Register(TStoredReport::StaticClass(), QStringLiteral("Parent"),
                                     TStoredReportGroup::StaticClass());
    return true;
}();
} // namespace
