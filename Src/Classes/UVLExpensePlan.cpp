/*
 * Registers expense plans and their lines during static initialization and lets a plan line choose
 * between recomputing price or quantity.
 */
#include "UVLExpensePlan.h"

#include "UKCoatedObjectRegistry.h"
#include "UVLExpense.h"
#include "UVLRefBookUtil.h"

bool TExpensePlanItem::GetRecalcPrice() const
{
    // Uses the same rule as an expense line, so both react alike to a typed total.
    return CommodityRecalcsPrice(Storage(), Comm);
}

namespace {
const bool UVLExpensePlanRegistered = [] {
    const TCoatedClassRegistrar<TExpensePlan> plan;
    const TCoatedClassRegistrar<TExpensePlanItem> line;
    RegisterIncomeExpensePlanClass(TExpensePlan::StoredClass(), TExpensePlanItem::StoredClass(),
                                   QStringLiteral("ExpensePlan"));
    RegisterReferenceType(TypeInfoOf<pt::TExpensePlanId>(), TExpensePlan::StoredClass(),
                          TypeInfoOf<pt::TExpensePlanIdList>());
    return true;
}();
} // namespace
