#include "UKException.h"
#include "UKSysUtils.h"
#include "UKVariant.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(TCurrency::FromDouble(0.00005).Raw, 0); // ties to even
    EXPECT_EQ(TCurrency::FromDouble(1.23456).Raw, 12346);
    EXPECT_THROW(TCurrency::FromDouble(1e300), EConvertError);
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
