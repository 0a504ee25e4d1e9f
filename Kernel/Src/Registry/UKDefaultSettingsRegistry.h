#pragma once
// Registry module of the default-settings rows.

#include "UKRegistryItemDM.h"

class TdmDefaultSettingsRegistry : public TdmRegistryItem
{
    K_CLASS(TdmDefaultSettingsRegistry, TdmRegistryItem)
public:
    TdmDefaultSettingsRegistry();
};
