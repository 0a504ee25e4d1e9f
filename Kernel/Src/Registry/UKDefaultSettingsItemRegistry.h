#pragma once
// Registry module of the items of default settings.

#include "UKRegistryItemDM.h"

class TdmDefaultSettingsItemRegistry : public TdmRegistryItem
{
    K_CLASS(TdmDefaultSettingsItemRegistry, TdmRegistryItem)
public:
    TdmDefaultSettingsItemRegistry();
};
