/*
 * Exercises rows of typed values stored in slots that a column description lays out. The
 * description turns a list of types into offsets and a total size, and a row built on it converts
 * a value to the column's type on writing and returns it as a variant or a double. Null is a state
 * of its own beside the value. Copying comes in two forms: Clone makes an independent row, while
 * Assign demands that both rows share one description object.
 */
#include "UKAttrList.h"
#include "UKException.h"
#include "UKSysUtils.h"
#include "UKUtil.h"

#include <gtest/gtest.h>

namespace {
// The tests address columns by their position in this list, for example 3 for the string and 6 for
// the currency, so reordering it breaks their indexes and the expected offsets.
const QList<TAttrType> AllTypes{atInteger, atInt64, atBoolean, atString, atFloat, atDateTime, atCurrency, atBlob};

// Builds a new object on every call; two results are equal in content but are not the same
// description.
IAttrListDescriptionPtr AllTypesDescription()
{
    return std::make_shared<TAttrListDescription>(AllTypes);
}
} // namespace

// The slots take 4, 8, 4, 4, 8, 8, 8 and 4 bytes with no padding: the Int64 starts at 4, and the
// last slot at 44 ends at 48. String and blob slots have four bytes, too few for the text itself.
TEST(AttrListTest, SlotsFollowEachOtherSizedByType)
{
    const auto d = AllTypesDescription();
    QList<int> offsets;
    for (int i = 0; i < d->GetCount(); ++i)
        offsets << d->GetOffset(i);
    EXPECT_EQ(offsets, QList<int>({0, 4, 12, 16, 20, 28, 36, 44}));
    EXPECT_EQ(d->GetDataSize(), 48);
    EXPECT_EQ(d->GetAttrType(6), atCurrency);
}

TEST(AttrListTest, ANewRowReadsNullEverywhere)
{
    TAttrList row(AllTypesDescription());
    for (int i = 0; i < row.Count(); ++i)
        EXPECT_TRUE(row.GetValue(i).IsNull()) << i;
    // Eight columns have the indexes 0 to 7, so 8 is the first one out of range.
    EXPECT_THROW(row.GetValue(8), ECheckIndexException);
}

TEST(AttrListTest, ValuesRoundTripConvertedToTheColumnType)
{
    // The fraction 0.75 is 18:00; it must come back along with the day.
    const TDateTime moment = EncodeDate(2024, 3, 5) + 0.75;
    struct Case
    {
        int column;
        TVariant given;
        TVariant read;
        TVarType readType;
    } cases[] = {
        {0, QStringLiteral("42"), 42, TVarType::Integer},
        {1, qint64(1) << 40, qint64(1) << 40, TVarType::Int64},
        {2, 1, true, TVarType::Boolean},
        {3, 12, QStringLiteral("12"), TVarType::String},
        {4, 2.5, 2.5, TVarType::Double},
        {5, moment, moment, TVarType::DateTime},
        {6, TCurrency::FromRaw(123456789), TCurrency::FromRaw(123456789), TVarType::Currency},
        {7, QStringLiteral("<Objects/>"), QStringLiteral("<Objects/>"), TVarType::String},
    };
    TAttrList row(AllTypesDescription());
    // All columns are written before the first one is read, so a write that spilled into a
    // neighbouring slot would show up below.
    for (const Case &c : cases)
        row.SetValue(c.column, c.given);
    for (const Case &c : cases) {
        const TVariant v = row.GetValue(c.column);
        // The type is checked apart from the value: the text "42" must come back as an integer,
        // the number 12 as a string.
        EXPECT_EQ(v.Type(), c.readType) << c.column;
        EXPECT_TRUE(v == c.read) << c.column << " " << v.AsString().toStdString();
    }
    EXPECT_DOUBLE_EQ(row.GetValue(5).AsDateTime().Value - DateOf(moment).Value, 0.75);
}

// True reads as -1, not 1, and a currency as its raw number divided by 10000, so 123456789 gives
// 12345.6789.
TEST(AttrListTest, ColumnsReadAsDoublesNullAsZero)
{
    const TDateTime moment = EncodeDate(2024, 3, 5) + 0.75;
    const struct
    {
        int column;
        TVariant given;
        double read;
    } cases[] = {
        {0, -42, -42.0},
        {1, qint64(1) << 40, 1099511627776.0},
        {2, true, -1.0},
        {3, QStringLiteral("12"), 12.0},
        {4, 2.5, 2.5},
        {5, moment, moment.Value},
        {6, TCurrency::FromRaw(123456789), 12345.6789},
    };
    TAttrList row(AllTypesDescription());
    for (const auto &c : cases) {
        // Read before anything is set: Null gives 0.0, so callers who must tell Null from zero
        // need GetValue.
        EXPECT_EQ(row.GetDouble(c.column), 0.0) << c.column;
        row.SetValue(c.column, c.given);
        EXPECT_DOUBLE_EQ(row.GetDouble(c.column), c.read) << c.column;
    }
    EXPECT_THROW(row.GetDouble(8), ECheckIndexException);
}

TEST(AttrListTest, NullKeepsTheOldTextUntilAValueReplacesIt)
{
    TAttrList row(AllTypesDescription());
    row.SetValue(3, QStringLiteral("старый"));
    row.SetValue(3, TVariant::Null());
    EXPECT_TRUE(row.GetValue(3).IsNull());
    row.SetValue(3, QStringLiteral("новый"));
    EXPECT_EQ(row.GetValue(3).AsString(), "новый");
}

// The two integer types fail differently: Int64 raises an exception whose message is the offending
// text, Integer raises EVariantError.
TEST(AttrListTest, AnInt64ThatCannotBeConvertedRaisesItsText)
{
    TAttrList row(AllTypesDescription());
    try {
        row.SetValue(1, QStringLiteral("не число"));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "не число");
    }
    // The failed write leaves the column Null, as it was.
    EXPECT_TRUE(row.GetValue(1).IsNull());
    EXPECT_THROW(row.SetValue(0, QStringLiteral("x")), EVariantError);
}

TEST(AttrListTest, ClonesKeepTheirTextsAfterTheSourceIsGone)
{
    auto source = std::make_unique<TAttrList>(AllTypesDescription());
    source->SetValue(3, QStringLiteral("Наличные"));
    source->SetValue(6, TCurrency::FromRaw(5));
    const std::unique_ptr<TAttrList> copy = source->Clone();
    // The source goes before the copy is read, so a clone that merely shared the text would be
    // left pointing at freed memory.
    source.reset();
    EXPECT_EQ(copy->GetValue(3).AsString(), "Наличные");
    EXPECT_TRUE(copy->GetValue(6) == TVariant(TCurrency::FromRaw(5)));
    EXPECT_TRUE(copy->GetValue(0).IsNull());
}

// The check is on identity, not on content: the third row has the same eight types but its own
// description, and is refused without being changed.
TEST(AttrListTest, OnlyRowsOfTheVerySameDescriptionCanBeAssigned)
{
    const auto d = AllTypesDescription();
    TAttrList a(d), b(d), other(AllTypesDescription());
    a.SetValue(0, 7);
    b.Assign(a);
    EXPECT_EQ(b.GetValue(0).AsInteger(), 7);
    EXPECT_THROW(other.Assign(a), EConvertError);
    EXPECT_TRUE(other.GetValue(0).IsNull());
}

// The variant comparison is the yardstick: comparing slots directly must give the same result for
// each pair, in both directions and for a value with itself. Four values make 16 pairs. The year
// 1899 date lies before day zero of TDateTime, 30 December 1899, and so is stored as a negative
// number.
TEST(AttrListTest, ColumnsCompareAsTheirVariantsDo)
{
    const QList<TAttrType> types = {atInteger, atInt64, atBoolean, atFloat, atDateTime, atCurrency, atString};
    auto d = std::make_shared<TAttrListDescription>(types);
    // Per column: Null and values in ascending order, negatives included.
    const TVariantDynArray values[] = {
        {TVariant::Null(), -5, 0, 7},
        {TVariant::Null(), qint64(-1) << 40, qint64(3), qint64(1) << 40},
        {TVariant::Null(), false, true},
        {TVariant::Null(), -0.5, 0.25, 1e9},
        {TVariant::Null(), EncodeDate(1899, 1, 1), EncodeDate(2024, 5, 1) + 0.25, EncodeDate(2024, 5, 1) + 0.5},
        {TVariant::Null(), TCurrency::FromRaw(-12345), TCurrency::FromRaw(1), TCurrency::FromRaw(99999)},
        {TVariant::Null(), "", "A", "a", "b"},
    };
    for (int c = 0; c < types.size(); ++c) {
        for (const TVariant &x : values[c])
            for (const TVariant &y : values[c]) {
                // Fresh rows for each pair, so nothing is left over from the previous comparison.
                TAttrList a(d), b(d);
                a.SetValue(c, x);
                b.SetValue(c, y);
                SCOPED_TRACE(QString("column %1: %2 vs %3").arg(c).arg(x.AsString(), y.AsString()).toStdString());
                EXPECT_EQ(a.CompareValues(c, b), CompareVariants(a.GetValue(c), b.GetValue(c)));
            }
    }
}
