/*
 * Registers the money transfer defaults' class during static initialisation, before main runs.
 */
#include "UVLMoneyTransferDefaultSettings.h"

#include "UKCoatedObjectRegistry.h"

namespace {
const TCoatedClassRegistrar<TMoneyTransferDefaultSettings> UVLMoneyTransferDefaultSettingsRegistered;
} // namespace
