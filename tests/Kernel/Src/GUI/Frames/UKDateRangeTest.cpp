/*
 * Checks how a date range turns a type and an offset from today into bounds, a display text and an
 * SQL condition, and how the filter options change such a range. Bounds depend on the current day,
 * so the tests that look at them pin the clock first and keep it pinned while the range is read.
 * Table rows each get a fresh range, so no state carries over between cases. For the options, fake
 * pickers record the date they open with and then answer or abort, while a counter in OnChange
 * shows how many notifications a listener gets.
 */
#include "UKDateRange.h"
#include "UKException.h"
#include "UKObjectAsString.h"
#include "UKSysUtils.h"

#include <gtest/gtest.h>

namespace {

// Pins today for one test.
class TPinnedToday
{
public:
    explicit TPinnedToday(TDateTime today)
    {
        // The day is captured by value, since the clock is called long after this constructor's
        // argument is gone.
        SetDateRangeClock([today] { return today; });
    }
    // Runs on an early return from a failed ASSERT too, so a pinned day cannot leak into the next
    // test.
    ~TPinnedToday() { SetDateRangeClock({}); }
};

TDateTime D(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

// The inclusive end of a week, month or year: one millisecond before the next midnight. Day and
// custom ranges end at plain midnight of their last day instead.
TDateTime LastMoment(int y, int m, int d)
{
    return D(y, m, d) + EncodeTime(23, 59, 59, 999).Value;
}

// Bounds are compared as text to the millisecond, so that Null can be compared like a date and a
// failure prints something readable.
QString BoundText(const TVariant &v)
{
    return v.IsNull() ? QStringLiteral("<null>") : FormatDateTime(u"yyyy-mm-dd hh:nn:ss.zzz", v.AsDateTime());
}

struct TRangeCase
{
    const char *Name;
    TDateTime Today;
    TDateRangeType Type;
    // Counted in units of Type, so -1 is yesterday for a day and last month for a month. The rows
    // for all dates and for a custom range carry 3 and 5 to show that the offset has no effect
    // there.
    int Offset;
    TVariant CustomBegin;
    TVariant CustomEnd;
    // Null in an expected bound means that the range is open on that side.
    TVariant Begin;
    TVariant End;
    const char *Text;
    // Empty when the range restricts nothing. The condition holds dates without a time, even where
    // the bound is the last moment of a day.
    const char *Sql;
};

} // namespace

TEST(DateRange, BoundsTextAndConditionPerTypeAndOffset)
{
    const TVariant null = TVariant::Null();
    // Weeks run from Monday to Sunday: 25.12.2024 plus one week is 01.01.2025, whose week is 30.12
    // to 05.01. Months move as whole months, so 31 January plus one gives 1 to 29 February and
    // does not spill into March. Two bounds on the same day shrink to a single "=" in the
    // condition, while a custom range still shows both dates in its text.
    const TRangeCase cases[] = {
        {"all dates", D(2024, 3, 18), drtAll, 3, null, null, null, null, "Все даты", ""},
        {"today", D(2024, 3, 18), drtDay, 0, null, null, D(2024, 3, 18), D(2024, 3, 18), "18.03.2024",
         "OpDate = '2024-03-18'"},
        {"the day before", D(2024, 3, 1), drtDay, -1, null, null, D(2024, 2, 29), D(2024, 2, 29), "29.02.2024",
         "OpDate = '2024-02-29'"},
        {"week of a Monday", D(2024, 3, 11), drtWeek, 0, null, null, D(2024, 3, 11), LastMoment(2024, 3, 17),
         "Нед 11.03 - 17.03.2024", "(OpDate >= '2024-03-11') AND (OpDate <= '2024-03-17')"},
        {"week of a Sunday", D(2024, 3, 17), drtWeek, 0, null, null, D(2024, 3, 11), LastMoment(2024, 3, 17),
         "Нед 11.03 - 17.03.2024", "(OpDate >= '2024-03-11') AND (OpDate <= '2024-03-17')"},
        {"next week across the year", D(2024, 12, 25), drtWeek, 1, null, null, D(2024, 12, 30),
         LastMoment(2025, 1, 5), "Нед 30.12 - 05.01.2025", "(OpDate >= '2024-12-30') AND (OpDate <= '2025-01-05')"},
        {"March", D(2024, 3, 18), drtMonth, 0, null, null, D(2024, 3, 1), LastMoment(2024, 3, 31), "Март 2024",
         "(OpDate >= '2024-03-01') AND (OpDate <= '2024-03-31')"},
        {"31 January, next month", D(2024, 1, 31), drtMonth, 1, null, null, D(2024, 2, 1), LastMoment(2024, 2, 29),
         "Февраль 2024", "(OpDate >= '2024-02-01') AND (OpDate <= '2024-02-29')"},
        {"month before January", D(2024, 1, 15), drtMonth, -1, null, null, D(2023, 12, 1),
         LastMoment(2023, 12, 31), "Декабрь 2023", "(OpDate >= '2023-12-01') AND (OpDate <= '2023-12-31')"},
        {"year", D(2024, 3, 18), drtYear, 0, null, null, D(2024, 1, 1), LastMoment(2024, 12, 31), "2024 год",
         "(OpDate >= '2024-01-01') AND (OpDate <= '2024-12-31')"},
        {"year before from 29 February", D(2024, 2, 29), drtYear, -1, null, null, D(2023, 1, 1),
         LastMoment(2023, 12, 31), "2023 год", "(OpDate >= '2023-01-01') AND (OpDate <= '2023-12-31')"},
        {"custom, both bounds", D(2024, 3, 18), drtCustom, 5, D(2024, 3, 1), D(2024, 3, 17), D(2024, 3, 1),
         D(2024, 3, 17), "01.03.2024 - 17.03.2024", "(OpDate >= '2024-03-01') AND (OpDate <= '2024-03-17')"},
        {"custom, only an end", D(2024, 3, 18), drtCustom, 0, null, D(2024, 3, 17), null, D(2024, 3, 17),
         "по 17.03.2024", "OpDate <= '2024-03-17'"},
        {"custom, only a begin", D(2024, 3, 18), drtCustom, 0, D(2024, 3, 1), null, D(2024, 3, 1), null,
         "с 01.03.2024", "OpDate >= '2024-03-01'"},
        {"custom, one day", D(2024, 3, 18), drtCustom, 0, D(2024, 3, 5), D(2024, 3, 5), D(2024, 3, 5), D(2024, 3, 5),
         "05.03.2024 - 05.03.2024", "OpDate = '2024-03-05'"},
        {"custom, open", D(2024, 3, 18), drtCustom, 0, null, null, null, null, "Все даты", ""},
    };
    for (const TRangeCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        // 0.75 of a day is 18:00; if it got through, the "today" row would show that hour in its
        // bounds instead of midnight.
        TPinnedToday today(c.Today + 0.75); // the clock's time of day does not count
        TDateRange range;
        range.SetDateRangeType(c.Type);
        range.SetOffset(c.Offset);
        range.SetAttrValue("BeginDate", c.CustomBegin);
        range.SetAttrValue("EndDate", c.CustomEnd);
        TVariant begin;
        TVariant end;
        range.GetBounds(begin, end);
        EXPECT_EQ(BoundText(begin), BoundText(c.Begin));
        EXPECT_EQ(BoundText(end), BoundText(c.End));
        QString text;
        range.GetDisplayText(QString(), text);
        EXPECT_EQ(text, QString::fromUtf8(c.Text));
        // Filled beforehand, so the rows without a condition pass only if the call really empties
        // the string.
        QString sql = "left over";
        range.GetSQLCondition("OpDate", sql);
        EXPECT_EQ(sql, QString::fromUtf8(c.Sql));
    }
}

TEST(DateRange, NullTypeReadsAsAllDatesAndSurvivesStreaming)
{
    TDateRange range;
    EXPECT_TRUE(range.IsAttrNull("DateRangeType"));
    EXPECT_EQ(range.GetDateRangeType(), drtAll);
    // A real type goes in first, so that Null has something to clear.
    range.SetDateRangeType(drtMonth);
    range.SetAttrValue("DateRangeType", TVariant::Null());
    EXPECT_EQ(range.GetDateRangeType(), drtAll);
    QString text;
    range.GetDisplayText(QString(), text);
    EXPECT_EQ(text, "Все даты");

    TDateRange copy;
    // The target starts with another type: if the XML dropped the Null, the copy would still be a
    // year after loading.
    copy.SetDateRangeType(drtYear);
    XmlTextToObject(ObjectToXmlText(&range), &copy);
    EXPECT_TRUE(copy.IsAttrNull("DateRangeType")) << "a stored Null type stays Null";
    EXPECT_THROW(range.SetAttrValue("DateRangeType", 6), Exception) << "only the six types";
}

TEST(DateRange, OneChangePerOutermostBracketAndAssignmentCopiesTheOffset)
{
    TDateRange range;
    int changes = 0;
    // The handler checks the sender as well, so it holds only for changes that come from this
    // range.
    range.OnChange = [&](TDateRange *sender) {
        EXPECT_EQ(sender, &range);
        ++changes;
    };
    range.SetDateRangeType(drtMonth);
    EXPECT_EQ(changes, 1);
    range.SetOffset(-2);
    EXPECT_EQ(changes, 2) << "an offset change counts as a change";
    // Three changes at a nesting depth of two: the inner EndChange leaves the counter at 2 and the
    // outer one raises it to 3, once for all of them.
    range.BeginChange();
    range.SetDateRangeType(drtWeek);
    range.SetOffset(4);
    range.BeginChange();
    range.SetAttrValue("BeginDate", D(2024, 1, 1));
    range.EndChange();
    EXPECT_EQ(changes, 2) << "nothing before the outermost bracket closes";
    range.EndChange();
    EXPECT_EQ(changes, 3);

    TDateRange target;
    int targetChanges = 0;
    target.OnChange = [&](TDateRange *) { ++targetChanges; };
    // Assignment sets type, offset and begin date together, yet the target's listener hears of it
    // once.
    target.Assign(range);
    EXPECT_EQ(targetChanges, 1);
    EXPECT_EQ(target.GetDateRangeType(), drtWeek);
    EXPECT_EQ(target.Offset(), 4) << "the offset is no attribute, yet assignment copies it";
    EXPECT_TRUE(target.BeginDate == D(2024, 1, 1));
}

TEST(DateRange, TypeEnumerationOfTheRegistry)
{
    const auto &enums = dmDateRangeType()->retDateRangeType;
    // The order matters: the index, written as a string, is the key looked up in the registry.
    const char *texts[] = {"Все даты", "День", "Неделя", "Месяц", "Год", "Произвольно"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(enums->DisplayValue(QString::number(i)).AsString(), QString::fromUtf8(texts[i]));
}

// ---- The ten options ----

namespace {

// Pickers that answer with set dates, or cancel as the dialogs do.
class TFakePickers : public IDateRangePickers
{
public:
    TDateTime Answer;
    TVariant RangeBegin;
    TVariant RangeEnd;
    bool Cancel = false;
    // Filled before a cancel takes effect, so a test can check the starting date of an aborted
    // picker too.
    QList<TDateTime> StartedAt;

    TDateTime SelectYear(TDateTime date) override { return Pick(date); }
    TDateTime SelectMonth(TDateTime date) override { return Pick(date); }
    TDateTime SelectWeek(TDateTime date) override { return Pick(date); }
    TDateTime SelectDay(TDateTime date) override { return Pick(date); }
    // Both arguments carry the present range in and the chosen one out. Abort leaves by an
    // exception before either is written, so a cancel keeps the caller's values.
    void SelectDateRange(TVariant &begin, TVariant &end) override
    {
        StartedAt << begin.AsDateTime();
        if (Cancel)
            Abort();
        begin = RangeBegin;
        end = RangeEnd;
    }

private:
    TDateTime Pick(TDateTime date)
    {
        StartedAt << date;
        if (Cancel)
            Abort();
        return Answer;
    }
};

} // namespace

TEST(DateRangeOptions, EachOptionSetsTypeAndOffsetAsOneChange)
{
    TPinnedToday today(D(2024, 3, 13)); // a Wednesday
    struct TOptionCase
    {
        int Option;
        TDateTime Answer;
        TDateRangeType Type;
        int Offset;
    };
    // Offsets count from Wednesday 13.03.2024, whose week begins on 11.03. Sunday 10.03 lies in
    // the week of 04.03, hence -1, and 01.04 is a Monday 21 days after 11.03, hence 3. 28.02 is 14
    // days back because 2024 has a 29 February.
    const TOptionCase cases[] = {
        {droCurrentYear, {}, drtYear, 0},
        {droSelectYear, D(2021, 1, 1), drtYear, -3},
        {droCurrentMonth, {}, drtMonth, 0},
        {droSelectMonth, D(2024, 3, 1), drtMonth, 0},
        {droSelectMonth, D(2023, 11, 1), drtMonth, -4},
        {droCurrentWeek, {}, drtWeek, 0},
        {droSelectWeek, D(2024, 3, 10), drtWeek, -1}, // the Sunday before
        {droSelectWeek, D(2024, 3, 11), drtWeek, 0},
        {droSelectWeek, D(2024, 4, 1), drtWeek, 3},
        {droToday, {}, drtDay, 0},
        {droSelectDay, D(2024, 2, 28), drtDay, -14},
    };
    // The texts are indexed by option number, so a wrong size has to stop the test before at() is
    // called.
    ASSERT_EQ(DateRangeFilterOptionTexts().size(), droCount);
    EXPECT_EQ(DateRangeFilterOptionTexts().at(droSelectRange), "Выбрать период...");
    for (const TOptionCase &c : cases)
    {
        SCOPED_TRACE(DateRangeFilterOptionTexts().at(c.Option).toStdString() + " " + DateToStr(c.Answer).toStdString());
        TDateRange range;
        range.SetDateRangeType(drtDay);
        // No row expects an offset of 7, so each option has to replace it, and the range begins on
        // 13.03 plus 7 days, 20.03.
        range.SetOffset(7);
        int changes = 0;
        // Attached after the set-up, whose own changes must not be counted.
        range.OnChange = [&](TDateRange *) { ++changes; };
        TFakePickers pickers;
        pickers.Answer = c.Answer;
        ApplyDateRangeFilterOption(range, c.Option, pickers);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(range.GetDateRangeType(), c.Type);
        EXPECT_EQ(range.Offset(), c.Offset);
        // The options for the current period and for today ask nothing, so they leave this list
        // empty.
        if (!pickers.StartedAt.isEmpty())
        {
            EXPECT_TRUE(pickers.StartedAt.first() == D(2024, 3, 20)) << "the picker starts at the range's begin";
        }
    }
}

TEST(DateRangeOptions, AllDatesAndCustomRange)
{
    TPinnedToday today(D(2024, 3, 13));
    TDateRange range;
    range.SetDateRangeType(drtMonth);
    int changes = 0;
    range.OnChange = [&](TDateRange *) { ++changes; };
    TFakePickers pickers;
    ApplyDateRangeFilterOption(range, droAll, pickers);
    // Choosing all dates stores Null as the type, not the value drtAll.
    EXPECT_TRUE(range.IsAttrNull("DateRangeType"));
    EXPECT_EQ(changes, 1);

    pickers.RangeBegin = TVariant::Null();
    pickers.RangeEnd = D(2024, 3, 17);
    // A stale begin date under a Null type: the dialog must not start from it, and the Null answer
    // must overwrite it.
    range.SetAttrValue("BeginDate", D(2000, 1, 1));
    changes = 0;
    ApplyDateRangeFilterOption(range, droSelectRange, pickers);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(range.GetDateRangeType(), drtCustom);
    EXPECT_TRUE(range.IsAttrNull("BeginDate"));
    EXPECT_TRUE(range.EndDate == D(2024, 3, 17));
    ASSERT_EQ(pickers.StartedAt.size(), 1);
    EXPECT_TRUE(pickers.StartedAt.first() == TDateTime()) << "all dates start the range dialog empty";
}

TEST(DateRangeOptions, CancelledPickerChangesNothing)
{
    TPinnedToday today(D(2024, 3, 13));
    for (int option : {int(droSelectYear), int(droSelectMonth), int(droSelectWeek), int(droSelectDay),
                       int(droSelectRange)})
    {
        SCOPED_TRACE(option);
        TDateRange range;
        range.SetDateRangeType(drtMonth);
        // Two months before March 2024 is January, which is where the expected start of 1 January
        // comes from.
        range.SetOffset(-2);
        int changes = 0;
        range.OnChange = [&](TDateRange *) { ++changes; };
        TFakePickers pickers;
        pickers.Cancel = true;
        EXPECT_THROW(ApplyDateRangeFilterOption(range, option, pickers), EAbort);
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(range.GetDateRangeType(), drtMonth);
        EXPECT_EQ(range.Offset(), -2);
        // The exception must not leave a change bracket open, or later changes of this range would
        // go unreported.
        EXPECT_EQ(range.ChangeCount(), 0);
        ASSERT_EQ(pickers.StartedAt.size(), 1);
        EXPECT_TRUE(pickers.StartedAt.first() == D(2024, 1, 1)) << "the picker starts at the range's begin";
    }
}
