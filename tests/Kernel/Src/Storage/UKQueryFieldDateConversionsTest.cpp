/*
 * Checks the conversions that move a date to the start of its week, month or year, and those that
 * turn a date column into a caption. The first test calls the date conversions directly with a
 * value. The DateGroupingTest cases run them through TQueryBuilder over a small Firebird table,
 * where a converted date and its caption together form the group key. Caption conversions read the
 * date from another column of the row, so they need Prepare with the builder before Convert.
 */
#include "FirebirdTestDb.h"
#include "UKAttrList.h"
#include "UKQueryBuilder.h"
#include "UKQueryFieldDateConversions.h"
#include "UKStorageException.h"
#include "UKSysUtils.h"

#include <gtest/gtest.h>

namespace {

TDateTime D(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

// The row has no columns at all, so this helper suits only conversions that work from the value
// alone. Null is given a visible text so that it can be compared like a date.
QString Converted(IQueryFieldConversion &conversion, const TVariant &value)
{
    TAttrList row(std::make_shared<TAttrListDescription>(QList<TAttrType>{}));
    TVariant result;
    conversion.Convert(value, row, result);
    return result.IsNull() ? QStringLiteral("<null>") : DateToStr(result.AsDateTime());
}

} // namespace

TEST(QueryFieldDateConversions, DatesGoToTheStartOfTheirPeriod)
{
    TQueryFieldWeekConversion week;
    TQueryFieldMonthConversion month;
    TQueryFieldYearConversion year;
    // A Wednesday at 19:12, since 0.8 of a day is 19.2 hours. The time part shows whether a
    // conversion drops it.
    const TDateTime wednesdayEvening = D(2009, 3, 18) + 0.8;
    EXPECT_EQ(Converted(week, wednesdayEvening), "16.03.2009");
    EXPECT_EQ(Converted(month, wednesdayEvening), "01.03.2009");
    EXPECT_EQ(Converted(year, wednesdayEvening), "01.01.2009");
    EXPECT_EQ(Converted(week, D(2009, 3, 22)), "16.03.2009") << "Sunday ends the week";
    // 1 January 2009 is a Thursday, so its week starts on a Monday of the previous year.
    EXPECT_EQ(Converted(week, D(2009, 1, 1)), "29.12.2008");
    TVariant result;
    TAttrList row(std::make_shared<TAttrListDescription>(QList<TAttrType>{}));
    week.Convert(wednesdayEvening, row, result);
    // Converted prints the day without the time, so only the raw value can show a leftover
    // fraction.
    EXPECT_EQ(result.AsDateTime().Value, D(2009, 3, 16).Value) << "midnight, not the time of the date";
    for (IQueryFieldConversion *c : std::initializer_list<IQueryFieldConversion *>{&week, &month, &year})
        EXPECT_EQ(Converted(*c, TVariant::Null()), "<null>");
}

namespace {

class DateGroupingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The old default must be read before it is replaced, because TearDown puts it back. The
        // builders in these tests are given no storage of their own.
        m_oldStorage = DefaultStorage();
        SetDefaultStorage(Db.Storage);
        // SetUp runs before each test of the fixture, so Db has to start without this table.
        Db.Exec("CREATE TABLE DGLine (Id INTEGER NOT NULL PRIMARY KEY, LineDate DATE, Total DOUBLE PRECISION)");
        // The 18th and 22nd share a week, the 23rd is the Monday after it, and the last row has no
        // date. Each amount is double the one before, so a sum tells exactly which rows went into
        // it: 30 can only be 10 + 20.
        const TVariantDynArray rows[] = {
            {1, D(2009, 3, 18), 10.0},
            {2, D(2009, 3, 22), 20.0},
            {3, D(2009, 3, 23), 40.0},
            {4, TVariant::Null(), 80.0},
        };
        for (const auto &r : rows)
            Db.Exec("INSERT INTO DGLine VALUES (?, ?, ?)", r);
    }
    void TearDown() override { SetDefaultStorage(m_oldStorage); }

    // A builder over the table's rows.
    static void ApplyLines(TQueryBuilder &b)
    {
        TQueryParts parts;
        TQueryPart *part = parts.AddPart();
        part->Rec.Fields = QStringLiteral("Id");
        part->Rec.From = QStringLiteral("DGLine");
        b.ApplyParts(parts);
    }
    // Rows grouped by the converted date column with a caption column beside it.
    QStringList Grouped(const IQueryFieldConversionPtr &date, const IQueryFieldConversionPtr &caption)
    {
        TQueryBuilder b;
        ApplyLines(b);
        b.AddField("Total");
        // Caption has no column in the table; its value comes entirely from the conversion set
        // below.
        b.AddCalcField("Caption", atString);
        b.SetConversion("LineDate", date);
        b.SetConversion("Caption", caption);
        b.AddGroupField("LineDate");
        // The caption is the same for all dates of one period, so as a second key it splits no
        // group. Both the 18th and the 22nd give "16.03.09-22.03.09".
        b.AddGroupField("Caption");
        b.AddAggregate("Total", std::make_shared<TQuerySumAggregate>());
        b.Execute();
        QStringList out;
        for (int i = 0; i < b.RowCount(); ++i)
        {
            const TAttrList *row = b.GetRow(i);
            const TVariant caption = row->GetValue(b.FieldIndex("Caption"));
            out << (caption.IsNull() ? QStringLiteral("<null>") : caption.AsString()) + u'=' +
                       QString::number(row->GetValue(b.FieldIndex("Total")).AsDouble());
        }
        return out;
    }

    TTestDatabase Db;

private:
    IStoragePtr m_oldStorage;
};

} // namespace

TEST_F(DateGroupingTest, WeeksMonthsAndYearsWithTheirCaptions)
{
    EXPECT_EQ(Grouped(std::make_shared<TQueryFieldWeekConversion>(),
                      std::make_shared<TQueryFieldWeekDisplayConversion>("LineDate")),
              QStringList({"<null>=80", "16.03.09-22.03.09=30", "23.03.09-29.03.09=40"}));
    // All three dates fall in March 2009, so 10 + 20 + 40 = 70. The row without a date keeps its
    // own group and a Null caption.
    EXPECT_EQ(Grouped(std::make_shared<TQueryFieldMonthConversion>(),
                      std::make_shared<TQueryFieldMonthDisplayConversion>("LineDate")),
              QStringList({"<null>=80", "Март 09=70"}));
    EXPECT_EQ(Grouped(std::make_shared<TQueryFieldYearConversion>(),
                      std::make_shared<TQueryFieldYearDisplayConversion>("LineDate")),
              QStringList({"<null>=80", "2009=70"}));
}

TEST_F(DateGroupingTest, CaptionsOfSingleDatesAndUnknownColumn)
{
    TQueryBuilder b;
    ApplyLines(b);
    b.AddField("LineDate");
    b.AddCalcField("Day", atString);
    b.AddCalcField("Week", atString);
    b.SetConversion("Day", std::make_shared<TQueryFieldDayDisplayConversion>("LineDate"));
    // The column name is written in another case on purpose; it must still find LineDate.
    b.SetConversion("Week", std::make_shared<TQueryFieldWeekDisplayConversion>("LINEDATE"));
    // Rows are read by index below, so the order must be fixed: row 0 is Id 1 and row 3 is Id 4,
    // the one without a date.
    b.AddSortField("Id");
    b.Execute();
    ASSERT_EQ(b.RowCount(), 4);
    EXPECT_EQ(b.GetRow(0)->GetValue(b.FieldIndex("Day")).AsString(), "18.03.2009");
    EXPECT_EQ(b.GetRow(0)->GetValue(b.FieldIndex("Week")).AsString(), "16.03.09-22.03.09");
    EXPECT_TRUE(b.GetRow(3)->IsNull(b.FieldIndex("Day")));

    TQueryBuilder bad;
    ApplyLines(bad);
    bad.AddField("LineDate");
    bad.AddCalcField("Caption", atString);
    bad.SetConversion("Caption", std::make_shared<TQueryFieldMonthDisplayConversion>("NoSuchDate"));
    // The wrong column name is accepted when the conversion is created and set; it raises when the
    // query is executed.
    EXPECT_THROW(bad.Execute(), EUnknownFieldName);

    TQueryFieldWeekDisplayConversion crossing("LineDate");
    TQueryFieldMonthDisplayConversion month("LineDate");
    // The row takes the layout of the executed builder b, so indexes from b.FieldIndex fit it.
    TAttrList row(b.RowDescription());
    row.SetValue(b.FieldIndex("LineDate"), D(2009, 1, 1));
    // Prepare has to come before Convert, as it gives the conversion the builder whose columns
    // include LineDate.
    crossing.Prepare(&b);
    month.Prepare(&b);
    TVariant text;
    // The value passed in is empty: the caption is made from LineDate in the row. Thursday 1
    // January belongs to the week from Monday 29 December to Sunday 4 January.
    crossing.Convert(TVariant(), row, text);
    EXPECT_EQ(text.AsString(), "29.12.08-04.01.09") << "a week across the new year shows both years";
}
