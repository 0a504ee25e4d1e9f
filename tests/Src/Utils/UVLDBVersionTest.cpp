/*
 * Checks that versions of four signed 32-bit parts are built, formatted, parsed and compared as
 * expected. The tests make their input with one local helper and mostly judge results through the
 * text from FormatVersion4, so the parse tests lean on the formatter as well. The three-part
 * functions leave the build number out, while the four-part ones use it last.
 */
#include "UVLDBVersion.h"

#include <gtest/gtest.h>

namespace {

TDBVersion UVLDBVersionV(std::int32_t Major, std::int32_t Minor, std::int32_t Release, std::int32_t Build = 0)
{
    TDBVersion v;
    v.Major = Major;
    v.Minor = Minor;
    v.Release = Release;
    v.Build = Build;
    return v;
}

TEST(DBVersion, MakeVersionKeepsBuild)
{
    TDBVersion v = UVLDBVersionV(9, 9, 9, 77);
    MakeVersion(v, 1, 4, 22);
    EXPECT_EQ(FormatVersion4(v), QStringLiteral("1.4.22.77"));
}

TEST(DBVersion, Formats)
{
    EXPECT_EQ(FormatVersion3(UVLDBVersionV(1, 5, 6, 120)), QStringLiteral("1.5.6.x"));
    EXPECT_EQ(FormatVersion3(UVLDBVersionV(1, 0, 1)), QStringLiteral("1.0.1.x"));
    EXPECT_EQ(FormatVersion4(UVLDBVersionV(1, 5, 6, 120)), QStringLiteral("1.5.6.120"));
    // The lowest int32 is written as -2147483647 - 1 because 2147483648 does not fit an int
    // literal.
    EXPECT_EQ(FormatVersion4(UVLDBVersionV(-1, 0, 2147483647, -2147483647 - 1)), QStringLiteral("-1.0.2147483647.-2147483648"));
}

TEST(DBVersion, ParsesExactlyFourIntegerParts)
{
    struct TCase { const char *Text; bool Ok; TDBVersion Expected; };
    // Sevens mark the parts the parser did not write: "1.5.x.0" stores 1 and 5, then fails,
    // leaving 1.5.7.7.
    const TDBVersion untouched = UVLDBVersionV(7, 7, 7, 7);
    const TCase cases[] = {
        {"1.5.6.120", true, UVLDBVersionV(1, 5, 6, 120)},
        {"0.0.0.0", true, UVLDBVersionV(0, 0, 0, 0)},
        {"-1.+2.0010.2147483647", true, UVLDBVersionV(-1, 2, 10, 2147483647)},
        {"1.2.3.-2147483648", true, UVLDBVersionV(1, 2, 3, -2147483647 - 1)},
        // Wrong number of parts: nothing is stored.
        {"1.5.6", false, untouched},
        {"1.5.6.1.0", false, untouched},
        {"", false, untouched},
        // A part that does not read stops there; the parts before it are stored.
        {"1.5.x.0", false, UVLDBVersionV(1, 5, 7, 7)},
        {"2.1.3.2147483648", false, UVLDBVersionV(2, 1, 3, 7)},
        {"x.1.2.3", false, untouched},
        {"1..2.3", false, UVLDBVersionV(1, 7, 7, 7)},
        {"1.2. 3.4", false, UVLDBVersionV(1, 2, 7, 7)},
        {"1.2.3.4 ", false, UVLDBVersionV(1, 2, 3, 7)},
        {"1.2.3.-", false, UVLDBVersionV(1, 2, 3, 7)},
        {"1.2.3.99999999999999999999", false, UVLDBVersionV(1, 2, 3, 7)},
    };
    for (const TCase &c : cases) {
        TDBVersion v = untouched;
        EXPECT_EQ(ParseVersion(QString::fromLatin1(c.Text), v), c.Ok) << c.Text;
        // The value is checked on failure too, since partial storing is part of the expected
        // behaviour.
        EXPECT_EQ(FormatVersion4(v), FormatVersion4(c.Expected)) << c.Text;
    }
}

TEST(DBVersion, ComparesPartsAsSignedNumbers)
{
    struct TCase { TDBVersion A, B; int By3, By4; };
    const TCase cases[] = {
        {UVLDBVersionV(1, 4, 9), UVLDBVersionV(1, 4, 10), -1, -1},
        {UVLDBVersionV(1, 2, 10), UVLDBVersionV(1, 3, 0), -1, -1},
        {UVLDBVersionV(2, 0, 0), UVLDBVersionV(1, 99, 99), 1, 1},
        {UVLDBVersionV(1, 5, 6, 1), UVLDBVersionV(1, 5, 6, 2), 0, -1},
        {UVLDBVersionV(1, 5, 6, 3), UVLDBVersionV(1, 5, 6, 3), 0, 0},
        {UVLDBVersionV(1, -1, 0), UVLDBVersionV(1, 0, 0), -1, -1},
        {UVLDBVersionV(1, 0, 0, 0), UVLDBVersionV(1, 0, 0, -1), 0, 1},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(CompareVersion3(c.A, c.B), c.By3) << FormatVersion4(c.A).toStdString() << " vs " << FormatVersion4(c.B).toStdString();
        // Swapping the operands must negate the result, and results are exactly -1, 0 or 1.
        EXPECT_EQ(CompareVersion3(c.B, c.A), -c.By3);
        EXPECT_EQ(CompareVersion4(c.A, c.B), c.By4) << FormatVersion4(c.A).toStdString() << " vs " << FormatVersion4(c.B).toStdString();
        EXPECT_EQ(CompareVersion4(c.B, c.A), -c.By4);
    }
}

} // namespace
