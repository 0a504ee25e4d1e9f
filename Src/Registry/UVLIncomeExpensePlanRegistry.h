/*
 * Plans derive from TdmEarnSpendRegistry and not from TdmTransferRegistry, so they have no
 * transfer date or user and add their own account, sum and currency. Their lines derive straight
 * from the document line base.
 */
#pragma once
// Registry data modules of income and expense plans and their lines.

#include "UVLDocumentRegistry.h"

class TdmIncomeExpensePlanRegistry : public TdmEarnSpendRegistry
{
    K_CLASS(TdmIncomeExpensePlanRegistry, TdmEarnSpendRegistry)
public:
    TdmIncomeExpensePlanRegistry(const QString &tradePlaceCaption, const QString &updatePricesCaption);
    // Type of the Name attribute, created before the constructor body uses it.
    const std::shared_ptr<TRegistryString> rsName = std::make_shared<TRegistryString>(false);
};

class TdmIncomePlanRegistry : public TdmIncomeExpensePlanRegistry
{
    K_CLASS(TdmIncomePlanRegistry, TdmIncomeExpensePlanRegistry)
public:
    TdmIncomePlanRegistry();
    // Lets other descriptions refer to an income plan by its name.
    const std::shared_ptr<TRegistryReferenceType> rrtIncomePlan;
};

class TdmExpensePlanRegistry : public TdmIncomeExpensePlanRegistry
{
    K_CLASS(TdmExpensePlanRegistry, TdmIncomeExpensePlanRegistry)
public:
    TdmExpensePlanRegistry();
    // The same for expense plans.
    const std::shared_ptr<TRegistryReferenceType> rrtExpensePlan;
};

class TdmIncomePlanItemRegistry : public TdmEarnSpendItemRegistry
{
    K_CLASS(TdmIncomePlanItemRegistry, TdmEarnSpendItemRegistry)
public:
    TdmIncomePlanItemRegistry();
};

class TdmExpensePlanItemRegistry : public TdmEarnSpendItemRegistry
{
    K_CLASS(TdmExpensePlanItemRegistry, TdmEarnSpendItemRegistry)
public:
    TdmExpensePlanItemRegistry();
};
