/*
 * Keeps one instance of each shared attribute type, so that modules using the same type can point
 * to one object. A module gets them through dmRegistryTypes, which creates this module first if it
 * does not exist yet.
 */
#pragma once
// Attribute types shared by the registry data modules.

#include "UKRegistryItemDM.h"

class TdmRegistryTypes : public TRegistryDataModule
{
    K_CLASS(TdmRegistryTypes, TRegistryDataModule)
public:
    const std::shared_ptr<TRegistryFloat> rfMoney = std::make_shared<TRegistryFloat>(2);
    const std::shared_ptr<TRegistryFloat> rfMoneyWhole = std::make_shared<TRegistryFloat>(0);
    const std::shared_ptr<TRegistryFloat> rfRatio4Digits = std::make_shared<TRegistryFloat>(4);
    const std::shared_ptr<TRegistryFloat> rfRatio2Digits = std::make_shared<TRegistryFloat>(2);
    const std::shared_ptr<TRegistryTime> rtGeneric = std::make_shared<TRegistryTime>(QStringLiteral("hh:nn:ss"));
};

TdmRegistryTypes *dmRegistryTypes();
