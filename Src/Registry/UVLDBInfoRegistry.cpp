/*
 * Makes the database information record's module known to the registry during static
 * initialization.
 */
#include "UVLDBInfoRegistry.h"

namespace {
const bool UVLDBInfoRegistryRegistered = (RegisterDataModule<TdmDBInfoRegistry>(), true);
} // namespace
