/*
 * Registers the class of commodity defaults when the program starts.
 */
#include "UVLCommodityDefaultSettings.h"

#include "UKCoatedObjectRegistry.h"

namespace {
const TCoatedClassRegistrar<TCommodityDefaultSettings> UVLCommodityDefaultSettingsRegistered;
} // namespace
