/*
 * Registers the money exchange defaults' class during static initialisation, before main runs.
 */
#include "UVLMoneyExchangeDefaultSettings.h"

#include "UKCoatedObjectRegistry.h"

namespace {
const TCoatedClassRegistrar<TMoneyExchangeDefaultSettings> UVLMoneyExchangeDefaultSettingsRegistered;
} // namespace
