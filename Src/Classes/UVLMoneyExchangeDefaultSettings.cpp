#include "UVLMoneyExchangeDefaultSettings.h"

#include "UKCoatedObjectRegistry.h"

namespace {
const TCoatedClassRegistrar<TMoneyExchangeDefaultSettings> Registered;
} // namespace
