#pragma once
// Registry data modules of the income and expense documents, their lines and
// the commodity price cache. The base modules describe the attributes the
// documents and lines share; only the concrete ones are registered.

#include "UKRegistryTypes.h"
#include "UKVersionedObjectRegistry.h"

class TdmContentItemRegistry : public TdmRegistryItem
{
    K_CLASS(TdmContentItemRegistry, TdmRegistryItem)
public:
    TdmContentItemRegistry();
};

class TdmEarnSpendItemRegistry : public TdmContentItemRegistry
{
    K_CLASS(TdmEarnSpendItemRegistry, TdmContentItemRegistry)
public:
    // TradePlaceCaption: what the trade place is for this kind of line.
    explicit TdmEarnSpendItemRegistry(const QString &tradePlaceCaption);
};

class TdmEarnSpendRegistry : public TdmVersionedObjectRegistry
{
    K_CLASS(TdmEarnSpendRegistry, TdmVersionedObjectRegistry)
public:
    explicit TdmEarnSpendRegistry(const QString &tradePlaceCaption);
};

class TdmTransferRegistry : public TdmEarnSpendRegistry
{
    K_CLASS(TdmTransferRegistry, TdmEarnSpendRegistry)
public:
    explicit TdmTransferRegistry(const QString &tradePlaceCaption);
    const std::shared_ptr<TRegistryReferenceType> rrtTransfer;
};

class TdmIncomeRegistry : public TdmTransferRegistry
{
    K_CLASS(TdmIncomeRegistry, TdmTransferRegistry)
public:
    TdmIncomeRegistry();
};

class TdmExpenseRegistry : public TdmTransferRegistry
{
    K_CLASS(TdmExpenseRegistry, TdmTransferRegistry)
public:
    TdmExpenseRegistry();
};

class TdmIncomeItemRegistry : public TdmEarnSpendItemRegistry
{
    K_CLASS(TdmIncomeItemRegistry, TdmEarnSpendItemRegistry)
public:
    TdmIncomeItemRegistry();
};

class TdmExpenseItemRegistry : public TdmEarnSpendItemRegistry
{
    K_CLASS(TdmExpenseItemRegistry, TdmEarnSpendItemRegistry)
public:
    TdmExpenseItemRegistry();
};

class TdmCommPriceRegistry : public TdmRegistryItem
{
    K_CLASS(TdmCommPriceRegistry, TdmRegistryItem)
public:
    TdmCommPriceRegistry();
};
