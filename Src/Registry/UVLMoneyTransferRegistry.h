/*
 * Both concrete modules inherit the transfer attributes and the two enum types from one base, and
 * each instance creates its own enum objects. Each also offers a reference type pointing back at
 * its own item, for attributes that refer to a transfer or a template.
 */
#pragma once
// Registry data modules of money transfers and transfer templates.

#include "UKRegistryItemDM.h"

class TdmMoneyTransferBaseRegistry : public TdmRegistryItem
{
    K_CLASS(TdmMoneyTransferBaseRegistry, TdmRegistryItem)
public:
    TdmMoneyTransferBaseRegistry();
    const std::shared_ptr<TRegistryEnumType> retFeeType = std::make_shared<TRegistryEnumType>();
    const std::shared_ptr<TRegistryEnumType> retMoneyTransferCalcField = std::make_shared<TRegistryEnumType>();
};

class TdmMoneyTransferRegistry : public TdmMoneyTransferBaseRegistry
{
    K_CLASS(TdmMoneyTransferRegistry, TdmMoneyTransferBaseRegistry)
public:
    TdmMoneyTransferRegistry();
    // Const, so it has to be set in the constructor's initializer list.
    const std::shared_ptr<TRegistryReferenceType> rrtMoneyTransfer;
};

class TdmMoneyTransferPlanRegistry : public TdmMoneyTransferBaseRegistry
{
    K_CLASS(TdmMoneyTransferPlanRegistry, TdmMoneyTransferBaseRegistry)
public:
    TdmMoneyTransferPlanRegistry();
    const std::shared_ptr<TRegistryString> rsName = std::make_shared<TRegistryString>(false);
    const std::shared_ptr<TRegistryReferenceType> rrtMoneyTransferPlan;
};
