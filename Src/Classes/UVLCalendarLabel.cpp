#include "UVLCalendarLabel.h"

#include "UKAttrInfoTypes.h"
#include "UKCoatedObjectRegistry.h"
#include "UVLRefBookUtil.h"

void TCalendarLabel::InitAttrInfo(TAttrInfo *info)
{
    TNamedObject::InitAttrInfo(info);
    SetStringAttrLengths(info, {QStringLiteral("Name")}, {128});
}

namespace {
const bool UVLCalendarLabelRegistered = [] {
    const TCoatedClassRegistrar<TCalendarLabel> reg;
    RegisterReferenceType(TypeInfoOf<pt::TCalendarLabelId>(), TCalendarLabel::StoredClass());
    return true;
}();
} // namespace
