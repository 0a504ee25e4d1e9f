/*
 * Gives new income lines a starting quantity of 1, adjusts which attributes take part in an
 * assignment, and registers incomes during static initialization for references, account changes
 * and price lookups.
 */
#include "UVLIncome.h"

#include "UKCoatedObjectRegistry.h"
#include "UVLAccountAdjust.h"
#include "UVLRefBookUtil.h"

void TIncomeItem::InitNewItem()
{
    TTransferItem::InitNewItem();
    // Not for lines read from the database.
    if (OwnerCollection() && OwnerCollection()->TracksModified())
        SetDerivedAttrValue(QStringLiteral("Qty"), 1.0);
}

void TIncomeItem::BeforeAssignFrom(const TCoatedObject &source, TBitArray &values, TBitArray &collections)
{
    // The base call comes first, so the bits set for Price and Qty below hold whatever it decided
    // about them.
    TTransferItem::BeforeAssignFrom(source, values, collections);
    values.SetBit(AttrIndex(QStringLiteral("Price")), true);
    values.SetBit(AttrIndex(QStringLiteral("Qty")), true);
}

namespace {
const bool UVLIncomeRegistered = [] {
    const TCoatedClassRegistrar<TIncome> doc;
    const TCoatedClassRegistrar<TIncomeItem> line;
    GetParentedObjectRegistry().Register(TIncomeItem::StaticClass(), QStringLiteral("Income"));
    RegisterReferenceType(TypeInfoOf<pt::TIncomeId>(), TIncome::StoredClass());
    // With false, where expenses pass true, the Total is added to the Account.
    GetAccountAdjust().Add(TIncome::StoredClass(), QStringLiteral("Account"), false, {}, {},
                           QStringLiteral("TransferDate"), QStringLiteral("Total"));
    // The common price source is enough here, as incomes have no discount to undo.
    GetCommPriceSourceRegistry().Register(
        std::make_shared<TTransferCommPriceSource>(TIncomeItem::StoredClass(), QStringLiteral("Income")));
    return true;
}();
} // namespace
