/*
 * Tells the attribute-type registry, during static initialization, how to treat the finance
 * attribute types. Each amount type gets a numeric initializer tied to a base type, while id and
 * id-list types become aliases of the kernel's pt::TId and pt::TIdList. Binding an id type to its
 * target class is left to the unit of that class, which adds a reference initializer on top of the
 * alias.
 */
#include "UVLType.h"

#include "UKAttrInfoTypeRegistry.h"
#include "UKAttrInfoTypes.h"
#include "UKStoredObject.h"

namespace {

// Both bounds are passed as 0.0 and count only where flags says so: with 0 they limit nothing,
// with afHasMin the first becomes the minimum. A negative digits counts decimal places, so -2
// rounds 12.344 to 12.34.
void RegisterAmount(const TTypeInfo *type, const TTypeInfo *base, quint8 flags, int digits, bool roundOnSet)
{
    GetAttrInfoTypeRegistry().RegisterInitializer(
        type, TObject::StaticClass(), std::make_shared<TNumericAttrInfoInitializer>(0.0, 0.0, flags, digits, roundOnSet),
        base);
}

const bool UVLTypeRegistered = [] {
    const TTypeInfo *dbl = TypeInfoOf<double>();
    RegisterAmount(TypeInfoOf<pt::TSum>(), TypeInfoOf<TCurrency>(), 0, -2, true);
    // Runs after the TSum initializer (base before alias) and so replaces it: no rounding, no bound.
    RegisterAmount(TypeInfoOf<pt::TSumNonNeg>(), TypeInfoOf<pt::TSum>(), 0, 0, false);
    RegisterAmount(TypeInfoOf<pt::TQty>(), dbl, 0, -4, true);
    RegisterAmount(TypeInfoOf<pt::TPrice>(), dbl, 0, -4, true);
    RegisterAmount(TypeInfoOf<pt::TPercent>(), dbl, 0, -2, true);
    // The one amount here with a flag: afHasMin turns the 0.0 bound into a real minimum.
    RegisterAmount(TypeInfoOf<pt::TInterestRate>(), dbl, afHasMin, -4, true);

    // Id and id-list types are the kernel's TId and TIdList; the unit of each
    // target class binds them to its class with a TReferenceAttrInfoInitializer.
    TAttrInfoTypeRegistry &r = GetAttrInfoTypeRegistry();
    // An id type added to UVLType.h needs an entry here too, or it has no link to the kernel's id
    // handling.
    for (const TTypeInfo *t : {
             TypeInfoOf<pt::TAccountId>(),          TypeInfoOf<pt::TAccountGroupId>(),
             TypeInfoOf<pt::TCommodityId>(),        TypeInfoOf<pt::TCommGroupId>(),
             TypeInfoOf<pt::TOrganizationId>(),     TypeInfoOf<pt::TOrganizationGroupId>(),
             TypeInfoOf<pt::TMoneyTypeId>(),        TypeInfoOf<pt::TUserVLId>(),
             TypeInfoOf<pt::TUnitTypeId>(),         TypeInfoOf<pt::TCalendarLabelId>(),
             TypeInfoOf<pt::TStoredReportGroupId>(), TypeInfoOf<pt::TMoneyTypeRateSourceId>(),
             TypeInfoOf<pt::TIncomePlanId>(),       TypeInfoOf<pt::TExpensePlanId>(),
             TypeInfoOf<pt::TMoneyTransferPlanId>(), TypeInfoOf<pt::TMoneyTransferId>(),
             TypeInfoOf<pt::TIncomeId>(),           TypeInfoOf<pt::TExpenseId>(),
             TypeInfoOf<pt::TCalendarEventId>(),    TypeInfoOf<pt::TCalendarRemindId>(),
             TypeInfoOf<pt::TBudgetNodeId>(),
         })
        r.RegisterAlias(t, TypeInfoOf<pt::TId>());
    for (const TTypeInfo *t : {
             TypeInfoOf<pt::TAccountIdList>(),       TypeInfoOf<pt::TAccountGroupIdList>(),
             TypeInfoOf<pt::TCommodityIdList>(),     TypeInfoOf<pt::TCommGroupIdList>(),
             TypeInfoOf<pt::TOrganizationIdList>(),  TypeInfoOf<pt::TMoneyTypeIdList>(),
             TypeInfoOf<pt::TUserVLIdList>(),        TypeInfoOf<pt::TIncomePlanIdList>(),
             TypeInfoOf<pt::TExpensePlanIdList>(),   TypeInfoOf<pt::TMoneyTransferPlanIdList>(),
             TypeInfoOf<pt::TBorrowingIdList>(),     TypeInfoOf<pt::TLendingIdList>(),
         })
        r.RegisterAlias(t, TypeInfoOf<pt::TIdList>());
    return true;
}();

} // namespace
