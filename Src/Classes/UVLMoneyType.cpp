#include "UVLMoneyType.h"

#include "UKAttrInfoTypes.h"
#include "UKCoatedObjectRegistry.h"
#include "UVLRefBookUtil.h"

void TMoneyType::InitAttrInfo(TAttrInfo *info)
{
    TNamedObject::InitAttrInfo(info);
    SetStringAttrLengths(info, {QStringLiteral("Name"), QStringLiteral("Code"), QStringLiteral("Sign")},
                         {32, 16, 16});
}

namespace {
const bool Registered = [] {
    const TCoatedClassRegistrar<TMoneyType> reg;
    RegisterReferenceType(TypeInfoOf<pt::TMoneyTypeId>(), TMoneyType::StoredClass(),
                          TypeInfoOf<pt::TMoneyTypeIdList>());
    return true;
}();
} // namespace
