#pragma once
// The process-wide clock that Now and Date (UKSysUtils.h) read: the system's
// unless a test pins it.

#include "UKSysTypes.h"

#include <functional>

using TSystemClock = std::function<TDateTime()>;
// Pins the clock; an empty one restores the system clock.
void SetSystemClock(const TSystemClock &clock);
// The pinned clock's moment; false while the system clock is in use.
bool ReadPinnedSystemClock(TDateTime &now);
