/*
 * Checks which of three Russian plural forms a count takes, negative counts included.
 */
#include "UKDeclension.h"

#include <gtest/gtest.h>

#include <limits>

TEST(Declension, CountsTakeTheirRussianPluralForm)
{
    // The last two digits decide for 11 to 14, so 1011 gives 2 but 1001 gives 0.
    const struct
    {
        qint64 Count;
        int Index;
    } cases[] = {
        {1, 0},   {21, 0},  {-101, 0}, {2, 1},   {3, 1},   {4, 1},   {22, 1},   {104, 1},  {-3, 1},
        {0, 2},   {5, 2},   {11, 2},   {12, 2},  {14, 2},  {19, 2},  {25, 2},   {111, 2},  {112, 2},
        {1011, 2}, {1001, 0}, {std::numeric_limits<qint64>::min(), 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetDeclensionIndex(c.Count), c.Index) << c.Count;
}
