#pragma once
// The default-settings node registry, separate from the repository registry,
// and the base module of the node descriptions bound into it.

#include "UKRegistryItemDM.h"

TRegistry &GetDefaultSettingsNodeRegistry();

class TdmDefaultSettingsNodeRegistry : public TRegistryDataModule
{
    K_CLASS(TdmDefaultSettingsNodeRegistry, TRegistryDataModule)
public:
    TdmDefaultSettingsNodeRegistry();
    ~TdmDefaultSettingsNodeRegistry() override;

    const TRegistryItemPtr riNode;

    void AfterConstruction() override;
};
