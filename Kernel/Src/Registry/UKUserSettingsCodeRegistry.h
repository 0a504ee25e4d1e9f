#pragma once
// Registry module of the classes used in user settings.

#include "UKRegistryItemDM.h"

class TdmUserSettingsCodeRegistry : public TdmRegistryItem
{
    K_CLASS(TdmUserSettingsCodeRegistry, TdmRegistryItem)
public:
    TdmUserSettingsCodeRegistry();
};
