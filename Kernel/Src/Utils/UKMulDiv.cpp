/*
 * Multiplies first, then divides, rounding by magnitude.
 */
#include "UKMulDiv.h"

#include <QtGlobal>

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const qint64 p = qint64(a) * b;
    const qint64 q = c < 0 ? -qint64(c) : qint64(c);
    const qint64 n = c < 0 ? -p : p;
    // MulDiv(-7, 1, 2) gives -((14 + 2) / 4) = -4.
    return int(n >= 0 ? (2 * n + q) / (2 * q) : -((-2 * n + q) / (2 * q)));
}
