/*
 * Registers the class of expense default settings during static initialization.
 */
#include "UVLExpenseDefaultSettings.h"

#include "UKCoatedObjectRegistry.h"

namespace {
const TCoatedClassRegistrar<TExpenseDefaultSettings> UVLExpenseDefaultSettingsRegistered;
} // namespace
