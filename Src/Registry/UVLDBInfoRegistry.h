#pragma once
// The database information record's module: it describes nothing to the
// user, the record being the program's own bookkeeping.

#include "UKRegistryItemDM.h"

class TdmDBInfoRegistry : public TRegistryDataModule
{
    K_CLASS(TdmDBInfoRegistry, TRegistryDataModule)
};
