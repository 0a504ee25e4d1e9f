#pragma once
// Registry data modules of exchange rates and of account totals by date.

#include "UKRegistryItemDM.h"
#include "UKVersionedObjectRegistry.h"

class TdmMoneyTypeRateRegistry : public TdmVersionedObjectRegistry
{
    K_CLASS(TdmMoneyTypeRateRegistry, TdmVersionedObjectRegistry)
public:
    TdmMoneyTypeRateRegistry();
};

class TdmAccountTotalByDateRegistry : public TdmRegistryItem
{
    K_CLASS(TdmAccountTotalByDateRegistry, TdmRegistryItem)
public:
    TdmAccountTotalByDateRegistry();
};
