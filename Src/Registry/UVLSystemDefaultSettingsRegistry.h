#pragma once
// The description of the "System" default-settings node.

#include "UKDefaultSettingsNodeRegistry.h"

class TdmSystemDefaultSettingsRegistry : public TdmDefaultSettingsNodeRegistry
{
    K_CLASS(TdmSystemDefaultSettingsRegistry, TdmDefaultSettingsNodeRegistry)
public:
    TdmSystemDefaultSettingsRegistry();
};
