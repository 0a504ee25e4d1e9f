#pragma once
// Income plans: a line's typed total is its price for one unit.

#include "UVLIncomeExpensePlan.h"

class TIncomePlanItem : public TIncomeExpensePlanItem
{
    K_STORED_RECORD(TIncomePlanItem, TIncomeExpensePlanItem)
public:
    bool UseDefaultQty() const override { return false; }
    void InitNewItem() override;
    void AttrEdited(int index) override;
    static QString GetTableName() { return QStringLiteral("IncomePlanItem"); }
};

class TIncomePlanItems : public TEarnSpendContent
{
    K_COATED_COLLECTION(TIncomePlanItems, TEarnSpendContent, TIncomePlanItem)
};

class TIncomePlan : public TIncomeExpensePlan
{
    K_STORED_RECORD(TIncomePlan, TIncomeExpensePlan)
public:
    std::unique_ptr<TIncomePlanItems> Items = std::make_unique<TIncomePlanItems>(this);

    TEarnSpendContent *Lines() const override { return Items.get(); }

    static void Published(TPublisher<TIncomePlan> &p) { p.Field("Items", &TIncomePlan::Items); }
    static QString GetTableName() { return QStringLiteral("IncomePlan"); }
};
