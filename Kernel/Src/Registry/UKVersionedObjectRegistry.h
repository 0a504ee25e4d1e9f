#pragma once
// Base module of the versioned classes: the hidden ObjVersion attribute that
// a copy leaves alone.

#include "UKRegistryItemDM.h"

class TdmVersionedObjectRegistry : public TdmRegistryItem
{
    K_CLASS(TdmVersionedObjectRegistry, TdmRegistryItem)
public:
    TdmVersionedObjectRegistry();
    TRegistryAttr *const ObjVersion;
};
