/*
 * Checks an array of bits whose size can change after construction. Many sizes and indexes lie
 * next to 32 and 64, where storage in machine words would show its errors. Bits gained by growing
 * must be clear, a copy must be independent of its source, and a refused call must throw
 * EBitArrayError with its exact text.
 */
#include "UKBitArray.h"
#include "UKException.h"

#include <gtest/gtest.h>

#include <functional>

TEST(BitArray, CreateSetsEveryBitAndGrowingAddsClearBits)
{
    TBitArray bits(70, true);
    EXPECT_EQ(bits.Size(), 70);
    for (int i = 0; i < 70; ++i)
        ASSERT_TRUE(bits.GetBit(i)) << i;
    bits.SetSize(100);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(bits.GetBit(i), i < 70) << i;

    // Shrinking and growing again does not bring old bits back.
    bits.SetSize(10);
    bits.SetSize(64);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(bits.GetBit(i), i < 10) << i;

    // All 64 bits are set here, so bit 64 is the first one that the next SetSize adds, and it must
    // be clear even though its neighbour 63 is set.
    bits.SetAll(true);
    bits.SetSize(65);
    EXPECT_TRUE(bits.GetBit(63));
    EXPECT_FALSE(bits.GetBit(64));
    bits.SetAll(false);
    for (int i = 0; i < 65; ++i)
        ASSERT_FALSE(bits.GetBit(i)) << i;
}

TEST(BitArray, SetBitChangesOnlyThatBit)
{
    TBitArray bits(40);
    bits.SetBit(0, true);
    bits.SetBit(31, true);
    bits.SetBit(32, true);
    bits.SetBit(39, true);
    bits.SetBit(31, false);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(bits.GetBit(i), i == 0 || i == 32 || i == 39) << i;
}

TEST(BitArray, AssignAndOrWith)
{
    TBitArray a(33), b(33);
    a.SetBit(1, true);
    b.SetBit(32, true);
    b.SetBit(1, true);
    b.SetBit(5, true);
    // Bit 1 is set in both arrays, 5 and 32 only in b, so the union is 1, 5 and 32.
    a.OrWith(b);
    for (int i = 0; i < 33; ++i)
        EXPECT_EQ(a.GetBit(i), i == 1 || i == 5 || i == 32) << i;

    // This array starts smaller and fully set, so Assign has to replace both the size and the old
    // bits: bit 2 was set here and is clear in a.
    TBitArray c(3, true);
    c.Assign(a);
    EXPECT_EQ(c.Size(), 33);
    EXPECT_TRUE(c.GetBit(32));
    EXPECT_FALSE(c.GetBit(2));
    // Changing the copy and then reading the source shows that they share no storage.
    c.SetBit(2, true);
    EXPECT_FALSE(a.GetBit(2));
}

TEST(BitArray, ErrorsCarryTheirExactMessages)
{
    const QString range = QStringLiteral("Номер бита вне диапазона допустимых значений.");
    // Valid indexes are 0 to 7, so 8 is the first one refused.
    TBitArray bits(8);
    TBitArray other(9);
    TBitArray empty;
    const struct
    {
        const char *What;
        std::function<void()> Act;
        QString Message;
    } cases[] = {
        {"GetBit(-1)", [&] { bits.GetBit(-1); }, range},
        {"GetBit(Size)", [&] { bits.GetBit(8); }, range},
        {"SetBit(Size)", [&] { bits.SetBit(8, true); }, range},
        {"SetBit(-1)", [&] { bits.SetBit(-1, false); }, range},
        {"empty GetBit(0)", [&] { empty.GetBit(0); }, range},
        {"Create(-1)", [&] { TBitArray negative(-1); }, range},
        {"SetSize(-1)", [&] { bits.SetSize(-1); }, range},
        {"OrWith sizes", [&] { bits.OrWith(other); }, QStringLiteral("Размеры битовых массивов различаются")},
    };
    for (const auto &c : cases) {
        try {
            c.Act();
            ADD_FAILURE() << c.What << ": no exception";
        } catch (const EBitArrayError &e) {
            EXPECT_EQ(e.Message(), c.Message) << c.What;
        }
    }
    EXPECT_EQ(bits.Size(), 8); // a refused SetSize changes nothing
}
