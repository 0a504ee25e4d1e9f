#include "UKSysClock.h"

#include <QMutex>

#include <atomic>

namespace {
// Read from any thread; the flag spares the lock while the system clock is in use.
std::atomic<bool> UKSysClockPinned{false};
QMutex UKSysClockLock;
TSystemClock UKSysClockPinnedClock;
} // namespace

void SetSystemClock(const TSystemClock &clock)
{
    const QMutexLocker lock(&UKSysClockLock);
    UKSysClockPinnedClock = clock;
    UKSysClockPinned = bool(clock);
}

bool ReadPinnedSystemClock(TDateTime &now)
{
    if (!UKSysClockPinned)
        return false;
    const QMutexLocker lock(&UKSysClockLock);
    if (!UKSysClockPinnedClock)
        return false;
    now = UKSysClockPinnedClock();
    return true;
}
