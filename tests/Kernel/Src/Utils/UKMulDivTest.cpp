/*
 * Pins how MulDiv rounds halves away from zero, answers -1 for a zero divisor and survives
 * products beyond 32 bits.
 */
#include "UKMulDiv.h"

#include <gtest/gtest.h>

TEST(MulDivTest, RoundsHalfAwayFromZeroLikeWindows)
{
    EXPECT_EQ(MulDiv(-255, 13, 25), -133);
    EXPECT_EQ(MulDiv(255, 13, 25), 133);
    EXPECT_EQ(MulDiv(5, 1, 2), 3);
    EXPECT_EQ(MulDiv(-5, 1, 2), -3);
    EXPECT_EQ(MulDiv(7, 3, 0), -1);
    EXPECT_EQ(MulDiv(5, 1, -2), -3);
    EXPECT_EQ(MulDiv(2000000000, 3, 4), 1500000000);
}
