/*
 * Limits a plan's name to 128 characters and registers the class with its reference types. The fee
 * arithmetic, the account rules and the save check are inherited from the base unchanged.
 */
#include "UVLMoneyTransferPlan.h"

#include "UKAttrInfoTypes.h"
#include "UKCoatedObjectRegistry.h"
#include "UVLRefBookUtil.h"

void TMoneyTransferPlan::InitAttrInfo(TAttrInfo *info)
{
    TMoneyTransferBase::InitAttrInfo(info);
    SetStringAttrLengths(info, {QStringLiteral("Name")}, {128});
}

namespace {
const bool UVLMoneyTransferPlanRegistered = [] {
    const TCoatedClassRegistrar<TMoneyTransferPlan> reg;
    RegisterReferenceType(TypeInfoOf<pt::TMoneyTransferPlanId>(), TMoneyTransferPlan::StoredClass(),
                          TypeInfoOf<pt::TMoneyTransferPlanIdList>());
    return true;
}();
} // namespace
