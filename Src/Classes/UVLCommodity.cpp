/*
 * Sets the starting values and text lengths of a commodity and registers its class and reference
 * types at start-up.
 */
#include "UVLCommodity.h"

#include "UKAttrInfoTypes.h"
#include "UKCoatedObjectRegistry.h"
#include "UVLRefBookUtil.h"

TCommodity::TCommodity()
{
    // Through the attributes, so that they are the new object's values, not Nulls.
    SetAttrValue(QStringLiteral("RecalcAttr"), qint32(ciraPrice));
    // Differs from the 0 in the field's initialiser: a new commodity starts with a quantity of
    // one.
    SetAttrValue(QStringLiteral("DefaultQty"), 1.0);
}

void TCommodity::InitAttrInfo(TAttrInfo *info)
{
    TNamedObject::InitAttrInfo(info);
    SetStringAttrLengths(info, {QStringLiteral("Name"), QStringLiteral("Remarks")}, {128, 512});
}

namespace {
const bool UVLCommodityRegistered = [] {
    const TCoatedClassRegistrar<TCommodity> reg;
    RegisterReferenceType(TypeInfoOf<pt::TCommodityId>(), TCommodity::StoredClass(),
                          TypeInfoOf<pt::TCommodityIdList>());
    return true;
}();
} // namespace
