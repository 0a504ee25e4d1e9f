#include "UVLIncomePlan.h"

#include "UKCoatedObjectRegistry.h"
#include "UVLRefBookUtil.h"

void TIncomePlanItem::InitNewItem()
{
    TIncomeExpensePlanItem::InitNewItem();
    // Not for lines read from the database.
    if (OwnerCollection() && OwnerCollection()->TracksModified())
        SetDerivedAttrValue(QStringLiteral("Qty"), 1.0);
}

void TIncomePlanItem::AttrEdited(int index)
{
    TIncomeExpensePlanItem::AttrEdited(index);
    if (AttrsInfo().Values.At(index)->Name.compare(QLatin1String("Total"), Qt::CaseInsensitive) != 0)
        return;
    SetDerivedAttrValue(QStringLiteral("Qty"), 1.0);
    SetDerivedAttrValue(QStringLiteral("Price"), Total().ToDouble());
}

namespace {
const bool UVLIncomePlanRegistered = [] {
    const TCoatedClassRegistrar<TIncomePlan> plan;
    const TCoatedClassRegistrar<TIncomePlanItem> line;
    RegisterIncomeExpensePlanClass(TIncomePlan::StoredClass(), TIncomePlanItem::StoredClass(),
                                   QStringLiteral("IncomePlan"));
    RegisterReferenceType(TypeInfoOf<pt::TIncomePlanId>(), TIncomePlan::StoredClass(),
                          TypeInfoOf<pt::TIncomePlanIdList>());
    return true;
}();
} // namespace
