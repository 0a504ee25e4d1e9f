/*
 * Registers the shared attribute types module and creates it on first use.
 */
#include "UKRegistryTypes.h"

TdmRegistryTypes *dmRegistryTypes()
{
    return DataModule<TdmRegistryTypes>();
}

namespace {
const bool UKRegistryTypesRegistered = (RegisterDataModule<TdmRegistryTypes>(), true);
} // namespace
