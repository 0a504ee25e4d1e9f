/*
 * Registers the base and both kinds of plan default settings during the program's static
 * initialization.
 */
#include "UVLIncomeExpensePlanDefaultSettings.h"

#include "UKCoatedObjectRegistry.h"

namespace {
const TCoatedClassRegistrar<TIncomeExpensePlanDefaultSettings> RegisteredBase;
const TCoatedClassRegistrar<TIncomePlanDefaultSettings> RegisteredIncome;
const TCoatedClassRegistrar<TExpensePlanDefaultSettings> RegisteredExpense;
} // namespace
