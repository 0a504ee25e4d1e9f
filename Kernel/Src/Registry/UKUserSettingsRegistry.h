#pragma once
// Registry module of the user settings rows.

#include "UKRegistryItemDM.h"

class TdmUserSettingsRegistry : public TdmRegistryItem
{
    K_CLASS(TdmUserSettingsRegistry, TdmRegistryItem)
public:
    TdmUserSettingsRegistry();
};
