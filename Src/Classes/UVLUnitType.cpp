#include "UVLUnitType.h"

#include "UKAttrInfoTypes.h"
#include "UKCoatedObjectRegistry.h"
#include "UVLRefBookUtil.h"

TUnitType::TUnitType()
{
    // Through the attribute, so that a new unit stores it (the column is NOT NULL).
    SetAttrValue(QStringLiteral("RecalcAttr"), qint32(ciraQty));
}

void TUnitType::InitAttrInfo(TAttrInfo *info)
{
    TNamedObject::InitAttrInfo(info);
    SetStringAttrLengths(info, {QStringLiteral("Name"), QStringLiteral("ShortName")}, {32, 8});
}

namespace {
const bool UVLUnitTypeRegistered = [] {
    const TCoatedClassRegistrar<TUnitType> reg;
    RegisterReferenceType(TypeInfoOf<pt::TUnitTypeId>(), TUnitType::StoredClass());
    return true;
}();
} // namespace
