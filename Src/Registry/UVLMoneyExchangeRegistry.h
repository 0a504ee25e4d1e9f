/*
 * Declares a registry data module that owns one enum type, created with the module itself, and
 * overrides AfterConstruction.
 */
#pragma once
// Registry data module of currency exchanges.

#include "UKRegistryItemDM.h"

class TdmMoneyExchangeRegistry : public TdmRegistryItem
{
    K_CLASS(TdmMoneyExchangeRegistry, TdmRegistryItem)
public:
    TdmMoneyExchangeRegistry();
    void AfterConstruction() override;
    const std::shared_ptr<TRegistryEnumType> retMoneyExchangeCalcField = std::make_shared<TRegistryEnumType>();
};
