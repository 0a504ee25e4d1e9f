#pragma once
// Base module of the named classes: shown by their Name, which compares
// without regard to case (so it gets an upper-case mirror column).

#include "UKVersionedObjectRegistry.h"

class TdmNamedObjectRegistry : public TdmVersionedObjectRegistry
{
    K_CLASS(TdmNamedObjectRegistry, TdmVersionedObjectRegistry)
public:
    TdmNamedObjectRegistry();
    const std::shared_ptr<TRegistryString> rsName = std::make_shared<TRegistryString>(false);
    TRegistryAttr *const Name;
};
