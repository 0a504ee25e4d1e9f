/*
 * Registers the money type defaults' class during static initialisation, before main runs.
 */
#include "UVLMoneyTypeDefaultSettings.h"

#include "UKCoatedObjectRegistry.h"

namespace {
const TCoatedClassRegistrar<TMoneyTypeDefaultSettings> UVLMoneyTypeDefaultSettingsRegistered;
} // namespace
