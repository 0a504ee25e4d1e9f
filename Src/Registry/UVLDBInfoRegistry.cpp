#include "UVLDBInfoRegistry.h"

namespace {
const bool Registered = (RegisterDataModule<TdmDBInfoRegistry>(), true);
} // namespace
