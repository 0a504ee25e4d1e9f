/*
 * Registers the common credit settings class and its borrowing and lending nodes through static
 * objects.
 */
#include "UVLCreditDefaultSettings.h"

#include "UKCoatedObjectRegistry.h"

namespace {
const TCoatedClassRegistrar<TCreditDefaultSettings> UVLCreditDefaultSettingsBase;
const TCoatedClassRegistrar<TBorrowingDefaultSettings> UVLCreditDefaultSettingsBorrowing;
const TCoatedClassRegistrar<TLendingDefaultSettings> UVLCreditDefaultSettingsLending;
} // namespace
