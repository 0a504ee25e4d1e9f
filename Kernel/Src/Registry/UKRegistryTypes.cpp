#include "UKRegistryTypes.h"

TdmRegistryTypes *dmRegistryTypes()
{
    return DataModule<TdmRegistryTypes>();
}

namespace {
const bool Registered = (RegisterDataModule<TdmRegistryTypes>(), true);
} // namespace
