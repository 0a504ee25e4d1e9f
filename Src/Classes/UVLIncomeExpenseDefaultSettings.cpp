/*
 * Registers the default settings class for new incomes and expenses at program start.
 */
#include "UVLIncomeExpenseDefaultSettings.h"

#include "UKCoatedObjectRegistry.h"

namespace {
const TCoatedClassRegistrar<TIncomeExpenseDefaultSettings> UVLIncomeExpenseDefaultSettingsRegistered;
} // namespace
