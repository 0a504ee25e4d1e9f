#include "UKDeclension.h"

int GetDeclensionIndex(qint64 count)
{
    // Through the unsigned magnitude: the lowest 64-bit count has no positive twin.
    const quint64 n = count < 0 ? 0 - quint64(count) : quint64(count);
    const quint64 lastTwo = n % 100;
    if (lastTwo >= 11 && lastTwo <= 19)
        return 2;
    const quint64 last = n % 10;
    if (last == 1)
        return 0;
    if (last >= 2 && last <= 4)
        return 1;
    return 2;
}
