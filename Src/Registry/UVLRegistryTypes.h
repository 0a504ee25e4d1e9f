#pragma once
// Display types shared by the finance modules.

#include "UKRegistryItemDM.h"

// A float shown with two decimals and a trailing percent sign.
class TRegistryPercentage : public TRegistryFloat
{
    K_CLASS(TRegistryPercentage, TRegistryFloat)
public:
    TRegistryPercentage()
        : TRegistryFloat(2)
    {
    }
    QString GetDisplayFormat() const override { return TRegistryFloat::GetDisplayFormat() + QStringLiteral("%"); }
};

class TdmVLRegistryTypes : public TRegistryDataModule
{
    K_CLASS(TdmVLRegistryTypes, TRegistryDataModule)
public:
    TdmVLRegistryTypes();
    const std::shared_ptr<TRegistryEnumType> retFeeType = std::make_shared<TRegistryEnumType>();
    const std::shared_ptr<TRegistryEnumType> retRecalcAttr = std::make_shared<TRegistryEnumType>();
    const std::shared_ptr<TRegistryPercentage> Percentage = std::make_shared<TRegistryPercentage>();
};

TdmVLRegistryTypes *dmVLRegistryTypes();
