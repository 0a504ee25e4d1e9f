/*
 * Registers TAccountDefaultSettings in the class registry through a namespace-scope object.
 */
#include "UVLAccountDefaultSettings.h"

#include "UKCoatedObjectRegistry.h"

namespace {
const TCoatedClassRegistrar<TAccountDefaultSettings> UVLAccountDefaultSettingsRegistered;
} // namespace
