#include "UKException.h"
#include "UKSysUtils.h"
#include "UKUtil.h"
#include "UKVariant.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <random>

TEST(Variant, NullAndUnassignedStayApartButConvertLeniently)
{
    const TVariant empty, null = TVariant::Null();
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_FALSE(empty.IsNull());
    EXPECT_TRUE(null.IsNull());
    EXPECT_FALSE(null.IsEmpty());
    EXPECT_FALSE(empty == null);
    EXPECT_TRUE(null == TVariant::Null());
    for (const TVariant &v : {empty, null}) {
        EXPECT_EQ(v.AsInteger(), 0);
        EXPECT_EQ(v.AsDouble(), 0.0);
        EXPECT_FALSE(v.AsBoolean());
        EXPECT_EQ(v.AsString(), QString());
        EXPECT_EQ(v.AsCurrency(), TCurrency());
    }
}

TEST(Variant, IntegralTypesPickTheirKind)
{
    EXPECT_EQ(TVariant(5).Type(), TVarType::Integer);
    EXPECT_EQ(TVariant(qint64(5)).Type(), TVarType::Int64);
    EXPECT_EQ(TVariant(5L).Type(), TVarType::Int64);
    EXPECT_EQ(TVariant(short(5)).Type(), TVarType::Integer);
    EXPECT_EQ(TVariant(5u).Type(), TVarType::Int64);
    EXPECT_EQ(TVariant(true).Type(), TVarType::Boolean);
    EXPECT_EQ(TVariant("текст").AsString(), QStringLiteral("текст"));
    EXPECT_EQ(TVariant(EncodeDate(2026, 1, 2)).Type(), TVarType::DateTime);
}

TEST(Variant, Conversions)
{
    EXPECT_EQ(TVariant(QStringLiteral("12")).AsInteger(), 12);
    EXPECT_DOUBLE_EQ(TVariant(QStringLiteral("1,25")).AsDouble(), 1.25);
    EXPECT_EQ(TVariant(2.5).AsInteger(), 2); // ties to even, as the FPU did
    EXPECT_EQ(TVariant(3.5).AsInteger(), 4);
    EXPECT_EQ(TVariant(true).AsInteger(), -1);
    EXPECT_EQ(TVariant(1.5).AsString(), QStringLiteral("1,5"));
    EXPECT_EQ(TVariant(TCurrency::FromDouble(12.3456)).AsString(), QStringLiteral("12,3456"));
    EXPECT_EQ(TVariant(QStringLiteral("08.03.2026")).AsDateTime(), EncodeDate(2026, 3, 8));
    EXPECT_EQ(TVariant(qint64(5000000000LL)).AsInt64(), 5000000000LL);
    EXPECT_THROW(TVariant(qint64(5000000000LL)).AsInteger(), EVariantError);
    EXPECT_THROW(TVariant(QStringLiteral("abc")).AsInteger(), EVariantError);
    EXPECT_EQ(TCurrency::FromDouble(1.23456).Raw, 12346);
    EXPECT_THROW(TCurrency::FromDouble(1e300), EConvertError);
}

// A stored double is rounded from its exact value: scaled in double precision, sums from about 10^12
// up came back with other ten-thousandths, and from 3*10^13 a kopeck off.
TEST(Variant, ACurrencyFromADoubleRoundsItsExactValue)
{
    struct TCase
    {
        double Value;
        qint64 Raw;
    };
    const TCase cases[] = {
        {0.00005, 1},        // the double lies 2.4e-20 above the half
        {0.03125, 312},      // 312.5 exactly: ties go to even
        {0.09375, 938},      // 937.5
        {-0.03125, -312},
        {1.23456, 12346},
        {12345678901234.56, 123456789012345605},   // ...234,560546875
        {37037876895747.59, 370378768957475938},   // ...747,59375: 5937.5 goes to even
        {-37037876895747.59, -370378768957475938},
        {54816926227803.77, 548169262278037734},   // ...803,7734375
        {70368744177663.99, 703687441776639922},   // ...663,9921875
        {110000000001260.60, 1100000000012605938}, // ...260,59375
        {546191254658732.06, 5461912546587320625}, // ...732,0625
        {922337203685477.5, 9223372036854775000},  // the largest double inside the range
        {-922337203685477.5, -9223372036854775000},
        {922337203685477.625, 9223372036854775800}, // the next one, the nearest to the range's end, is the end
        {-922337203685477.625, -9223372036854775800},
        {5e-324, 0},
        {0.0, 0},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(TCurrency::FromDouble(c.Value).Raw, c.Raw) << std::to_string(c.Value);

    // Below 2^46 the double nearest to a kopeck lies within 1/256 of it: every kopeck comes back.
    std::mt19937_64 random(20261217);
    std::uniform_int_distribution<qint64> kopecks(100000000000000, 7036874417766399);
    for (int i = 0; i < 200000; ++i) {
        const qint64 k = kopecks(random) * (i % 2 ? -1 : 1);
        ASSERT_EQ(RoundToDigits(TCurrency::FromDouble(double(k) / 100), -2).Raw, k * 100) << k;
    }
    // Up to the range's end, against the 64-bit product that holds the scaled double exactly.
    if constexpr (std::numeric_limits<long double>::digits >= 64) {
        std::uniform_real_distribution<double> doubles(1e12, 922337203685477.5);
        for (int i = 0; i < 200000; ++i) {
            const double v = doubles(random) * (i % 2 ? -1 : 1);
            ASSERT_EQ(TCurrency::FromDouble(v).Raw, qint64(std::nearbyintl(static_cast<long double>(v) * 10000.0L)))
                << std::to_string(v);
        }
    }
}

// A currency goes to a DOUBLE column and to doubles as the nearest double to its figure, which the
// C library's reading of the figure's text gives independently.
TEST(Variant, CurrencyToDoubleIsTheNearestDouble)
{
    const struct {
        qint64 Raw;
        double Nearest;
    } cases[] = {
        {657878930472325100, 65787893047232.51}, // came out ...232,515625, shown ,52
        {370378768957475900, 37037876895747.59},
        {-123456789012345600, -12345678901234.56},
        {1100000000012606000, 110000000001260.60},
        {9223372036854775800, 922337203685477.58}, // the range's end
        {12345, 1.2345},
        {0, 0.0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TCurrency::FromRaw(c.Raw).ToDouble(), c.Nearest) << c.Raw;

    std::mt19937_64 random(20261218);
    std::uniform_int_distribution<qint64> raws(-9223372036854775807, 9223372036854775807);
    for (int i = 0; i < 100000; ++i) {
        const qint64 raw = raws(random);
        const QByteArray text = QByteArray::number(raw / 10000) + '.' +
                                QByteArray::number(std::abs(raw % 10000) + 10000).mid(1);
        const double nearest = std::strtod((raw < 0 && raw > -10000 ? "-" + text : text).constData(), nullptr);
        ASSERT_EQ(TCurrency::FromRaw(raw).ToDouble(), nearest) << raw;
    }
}

TEST(Variant, ComparisonSortsNullFirst)
{
    EXPECT_EQ(VarCompareValue(TVariant::Null(), 0), -1);
    EXPECT_EQ(VarCompareValue(0, TVariant::Null()), 1);
    EXPECT_EQ(VarCompareValue(TVariant::Null(), TVariant::Null()), 0);
    EXPECT_EQ(VarCompareValue(2, 1.5), 1);
    EXPECT_EQ(VarCompareValue(qint64(1) << 62, (qint64(1) << 62) + 1), -1); // no loss through double
    EXPECT_EQ(VarCompareValue(QStringLiteral("а"), QStringLiteral("б")), -1);
    EXPECT_TRUE(TVariant(1) == TVariant(1.0));
    EXPECT_TRUE(TVariant(QStringLiteral("1")) == TVariant(1));
    EXPECT_FALSE(TVariant(QStringLiteral("x")) == TVariant(1));
    EXPECT_FALSE(TVariant(0) == TVariant::Null());
}
