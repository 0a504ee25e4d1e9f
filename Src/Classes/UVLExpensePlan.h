/*
 * Ties together an expense plan, its collection of lines and the line class, each built on a base
 * shared with other documents. Code that works on the base document reaches the lines through
 * Lines().
 */
#pragma once
// Expense plans: lines behave as the lines of expenses.

#include "UVLIncomeExpensePlan.h"

class TExpensePlanItem : public TIncomeExpensePlanItem
{
    K_STORED_RECORD(TExpensePlanItem, TIncomeExpensePlanItem)
public:
    // Per the commodity's RecalcAttr; no commodity: the quantity.
    bool GetRecalcPrice() const override;
    static QString GetTableName() { return QStringLiteral("ExpensePlanItem"); }
};

class TExpensePlanItems : public TEarnSpendContent
{
    K_COATED_COLLECTION(TExpensePlanItems, TEarnSpendContent, TExpensePlanItem)
};

class TExpensePlan : public TIncomeExpensePlan
{
    K_STORED_RECORD(TExpensePlan, TIncomeExpensePlan)
public:
    // The plan owns the collection and passes itself as its owner; Lines() hands out a plain
    // pointer that is valid while the plan lives.
    std::unique_ptr<TExpensePlanItems> Items = std::make_unique<TExpensePlanItems>(this);

    TEarnSpendContent *Lines() const override { return Items.get(); }

    static void Published(TPublisher<TExpensePlan> &p) { p.Field("Items", &TExpensePlan::Items); }
    static QString GetTableName() { return QStringLiteral("ExpensePlan"); }
};
