/*
 * Keeps one callback in a function-local static: setting swaps it and returns the old one, showing
 * calls it or gives null.
 */
#include "UKBusyIndicator.h"

namespace {
TBusyIndicator &UKBusyIndicatorCurrent()
{
    static TBusyIndicator indicator;
    return indicator;
}
} // namespace

TBusyIndicator SetBusyIndicator(TBusyIndicator indicator)
{
    std::swap(UKBusyIndicatorCurrent(), indicator);
    return indicator;
}

IInterfacePtr ShowBusyIndicator()
{
    const TBusyIndicator &indicator = UKBusyIndicatorCurrent();
    return indicator ? indicator() : nullptr;
}
