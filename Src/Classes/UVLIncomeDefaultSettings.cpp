/*
 * Registers the class of income default settings during static initialization.
 */
#include "UVLIncomeDefaultSettings.h"

#include "UKCoatedObjectRegistry.h"

namespace {
const TCoatedClassRegistrar<TIncomeDefaultSettings> UVLIncomeDefaultSettingsRegistered;
} // namespace
