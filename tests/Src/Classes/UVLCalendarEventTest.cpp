/*
 * Checks calendar events from the bare occurrence rule up to what a save does to stored reminders.
 * The rule tests call a static function and need no database; the others use a fixture that builds
 * events and reads the reminder table directly. They cover how start, end and periodicity adjust
 * each other when edited, how the subject is kept in a table of its own, and how a changed
 * schedule removes reminders that no longer fit. Expected days are mostly written as table rows,
 * with the case's description printed on failure.
 */
#include "FinanceTestEnv.h"
#include "CalendarRemindTestUtils.h"
#include "UKStorageException.h"
#include "UKSysClock.h"
#include "UVLCalendarEvent.h"
#include "UVLCalendarNote.h"
#include "UVLCalendarRemind.h"

#include <gtest/gtest.h>

namespace {

// Returning a variant lets a table column hold either a day or null.
TVariant CalendarEventDay(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

// Days and End stand last and default to null, so rows that do not need them can stop after
// Expected.
struct TCalendarEventOccurrenceCase
{
    const char *What;
    TVariant Periodicity;
    TDateTime Start;
    TDateTime Day;
    TVariant Expected;
    TVariant Days = TVariant::Null();
    TVariant End = TVariant::Null();
};

// GetOccurrence gives the first occurrence on or after the asked day and never one before the
// start. Weekly from 4 March, asking on the 5th gives the 11th, asking on the 11th gives the 11th
// itself, and asking on the 1st gives the start.
TEST(CalendarEventRule, OccurrencesFollowTheRule)
{
    const TDateTime monday = EncodeDate(2024, 3, 4);
    const TDateTime jan31 = EncodeDate(2024, 1, 31);
    const TDateTime feb29 = EncodeDate(2008, 2, 29);
    // A custom interval has to be positive: 0, -3 and a missing one all give null, for 0 even on
    // the start day. The end is inclusive and compared by day, so an end at noon on 10 March still
    // admits that day and shuts out the 11th. Likewise a single event is still found when asked at
    // 18:00 on its day.
    const TCalendarEventOccurrenceCase cases[] = {
        {"weekly, the next day", qint32(ptWeekly), monday, EncodeDate(2024, 3, 5), CalendarEventDay(2024, 3, 11)},
        {"weekly, on an occurrence", qint32(ptWeekly), monday, EncodeDate(2024, 3, 11), CalendarEventDay(2024, 3, 11)},
        {"weekly, before the start", qint32(ptWeekly), monday, EncodeDate(2024, 3, 1), CalendarEventDay(2024, 3, 4)},
        {"monthly from the 31st, February", qint32(ptMonthly), jan31, EncodeDate(2024, 2, 1), CalendarEventDay(2024, 2, 29)},
        {"monthly from the 31st, March", qint32(ptMonthly), jan31, EncodeDate(2024, 3, 1), CalendarEventDay(2024, 3, 31)},
        {"monthly from the 31st, April", qint32(ptMonthly), jan31, EncodeDate(2024, 4, 1), CalendarEventDay(2024, 4, 30)},
        {"monthly from the 30th asked on the 31st", qint32(ptMonthly), EncodeDate(2024, 1, 30), jan31, CalendarEventDay(2024, 2, 29)},
        {"yearly from 29 February, the day after", qint32(ptYearly), feb29, EncodeDate(2008, 3, 1), CalendarEventDay(2009, 2, 28)},
        {"yearly from 29 February, a common year", qint32(ptYearly), feb29, EncodeDate(2009, 2, 28), CalendarEventDay(2009, 2, 28)},
        {"yearly from 29 February, up to a leap year", qint32(ptYearly), feb29, EncodeDate(2011, 3, 1), CalendarEventDay(2012, 2, 29)},
        {"once, later that day", qint32(ptOnce), EncodeDate(2024, 5, 5), TDateTime(EncodeDate(2024, 5, 5).Value + 0.75),
         CalendarEventDay(2024, 5, 5)},
        {"once, the next day", qint32(ptOnce), EncodeDate(2024, 5, 5), EncodeDate(2024, 5, 6), TVariant::Null()},
        {"custom 10 days", qint32(ptCustom), EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 2), CalendarEventDay(2024, 1, 11), 10},
        {"custom 0 days", qint32(ptCustom), EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 1), TVariant::Null(), 0},
        {"custom -3 days", qint32(ptCustom), EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 5), TVariant::Null(), -3},
        {"custom without interval", qint32(ptCustom), EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 5), TVariant::Null()},
        {"on the end day", qint32(ptDaily), monday, EncodeDate(2024, 3, 10), CalendarEventDay(2024, 3, 10), TVariant::Null(),
         TDateTime(EncodeDate(2024, 3, 10).Value + 0.5)},
        {"the day after the end", qint32(ptDaily), monday, EncodeDate(2024, 3, 11), TVariant::Null(), TVariant::Null(),
         CalendarEventDay(2024, 3, 10)},
        {"no periodicity", TVariant::Null(), monday, monday, TVariant::Null()},
    };
    for (const TCalendarEventOccurrenceCase &c : cases) {
        const TVariant r = TCalendarEvent::GetOccurrence(c.End, c.Periodicity, c.Day, c.Start, c.Days);
        // Whether there is a result is compared first; the dates are compared only when both
        // exist, so no null is converted to a date.
        EXPECT_EQ(r.IsNull(), c.Expected.IsNull()) << c.What;
        if (!r.IsNull() && !c.Expected.IsNull()) {
            EXPECT_EQ(DateToStr(r.AsDateTime()), DateToStr(c.Expected.AsDateTime())) << c.What;
        }
    }
}

// The day of the month comes from the start, not from the previous result. Otherwise the series
// from 31 January would stay on the 29th after February instead of returning to 31 March.
TEST(CalendarEventRule, AskingTheDayAfterEachResultWalksTheOccurrences)
{
    QStringList seen;
    TDateTime day = EncodeDate(2024, 1, 31);
    for (int i = 0; i < 4; ++i) {
        const TVariant r = TCalendarEvent::GetOccurrence(TVariant::Null(), qint32(ptMonthly), day, EncodeDate(2024, 1, 31),
                                                         TVariant::Null());
        ASSERT_FALSE(r.IsNull());
        seen << DateToStr(r.AsDateTime());
        day = r.AsDateTime() + 1;
    }
    EXPECT_EQ(seen, (QStringList{"31.01.2024", "29.02.2024", "31.03.2024", "30.04.2024"}));
}

class CalendarEventTest : public TFinanceDbTest
{
protected:
    // Periodicity goes in before StartDate because writing a date applies the rule of the current
    // periodicity; for ptOnce it fills the end as well. The event is returned unsaved so that
    // tests can still change it.
    static std::unique_ptr<TCalendarEvent> NewEvent(qint32 periodicity, TDateTime start,
                                                    const TVariant &days = TVariant::Null())
    {
        auto e = std::make_unique<TCalendarEvent>();
        e->SetAttrValue("Periodicity", periodicity);
        e->SetAttrValue("PeriodicityDays", days);
        e->SetAttrValue("StartDate", start);
        e->SetAttrValue("SubjectType", "CalendarNote");
        return e;
    }

    // A saved weekly note event from Monday 4 March 2024.
    TId SaveWeeklyNote(const QString &subject)
    {
        auto e = NewEvent(ptWeekly, EncodeDate(2024, 3, 4));
        e->GetSubject()->SetAttrValue("Subject", subject);
        e->Save();
        return e->Id();
    }

    // Reads the table and not an event object, so it shows what really remained in storage, oldest
    // first.
    QStringList StoredReminders(TId event)
    {
        QStringList days;
        for (const TVariant &v :
             Column("SELECT GeneratedDate FROM CalendarRemind WHERE CalendarEvent = ? ORDER BY GeneratedDate", {event}))
            days << DateToStr(v.AsDateTime());
        return days;
    }
};

// Today is 10 March at noon. An end on the 10th is still valid although its midnight has passed,
// an end on the 9th is not, and no end means valid.
TEST_F(CalendarEventTest, ValidityIsJudgedByToday)
{
    // The destructor gives the clock back even when the test is left early.
    struct TPinned
    {
        TPinned() { SetSystemClock([] { return EncodeDate(2024, 3, 10) + 0.5; }); }
        ~TPinned() { SetSystemClock(nullptr); }
    } pinned;
    struct TCase
    {
        TVariant End;
        bool Valid;
    };
    const TCase cases[] = {{TVariant::Null(), true}, {CalendarEventDay(2024, 3, 9), false},
                           {CalendarEventDay(2024, 3, 10), true}};
    for (const TCase &c : cases) {
        auto e = NewEvent(ptDaily, EncodeDate(2024, 3, 1));
        e->SetAttrValue("EndDate", c.End);
        EXPECT_EQ(e->IsValid(), c.Valid) << c.End.AsString().toStdString();
        e->Save();
    }
    // The SQL condition must reach the same verdict as IsValid: of the three events saved above,
    // two match.
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM CalendarEvent WHERE " + TCalendarEvent::GetValidCondition("")).AsInteger(),
              2);
}

// An interval of 1 day reads as daily. Other intervals follow Russian plural forms: 21 takes the
// singular, 3 the form for a few, and 11 the form for many although it ends in 1. The remaining
// kinds take their day of month, weekday or month and day from the start date.
TEST_F(CalendarEventTest, ScheduleTexts)
{
    struct TCase
    {
        qint32 Periodicity;
        TVariant Days;
        TDateTime Start;
        const char *Text;
    };
    const TCase cases[] = {
        {qint32(ptCustom), 1, EncodeDate(2024, 1, 1), "Ежедневно, с 01.01.2024"},
        {qint32(ptCustom), 3, EncodeDate(2024, 1, 1), "Каждые 3 дня, с 01.01.2024"},
        {qint32(ptCustom), 21, EncodeDate(2024, 1, 1), "Каждый 21 день, с 01.01.2024"},
        {qint32(ptCustom), 11, EncodeDate(2024, 1, 1), "Каждые 11 дней, с 01.01.2024"},
        {qint32(ptMonthly), TVariant::Null(), EncodeDate(2024, 1, 15), "Ежемесячно, 15 числа, с 15.01.2024"},
        {qint32(ptWeekly), TVariant::Null(), EncodeDate(2024, 3, 4), "Еженедельно, Пн, с 04.03.2024"},
        {qint32(ptYearly), TVariant::Null(), EncodeDate(2008, 2, 29), "Ежегодно, фев 29, с 29.02.2008"},
        {qint32(ptOnce), TVariant::Null(), EncodeDate(2024, 5, 5), "Один раз, с 05.05.2024"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(NewEvent(c.Periodicity, c.Start, c.Days)->GetPeriodText(), QString::fromUtf8(c.Text));
}

// The steps of a case build on each other, and both dates are checked after each one, including
// the date the step did not write.
TEST_F(CalendarEventTest, DirectEditsKeepTheDatesInStep)
{
    struct TStep
    {
        const char *Attr;
        TVariant Value;
        TVariant Start, End; // after the step
    };
    struct TCase
    {
        const char *What;
        qint32 Periodicity;
        QList<TStep> Steps;
    };
    // Outside ptOnce a date is dragged along only when start and end would otherwise be in the
    // wrong order. In the daily case a start on the 10th pulls the end from the 5th to the 10th,
    // but moving the start back to the 8th leaves the end where it is.
    const TCase cases[] = {
        {"once: the dates move together",
         qint32(ptOnce),
         {{"StartDate", CalendarEventDay(2024, 5, 5), CalendarEventDay(2024, 5, 5), CalendarEventDay(2024, 5, 5)},
          {"EndDate", CalendarEventDay(2024, 5, 7), CalendarEventDay(2024, 5, 7), CalendarEventDay(2024, 5, 7)},
          {"StartDate", TVariant::Null(), TVariant::Null(), TVariant::Null()}}},
        {"daily: a start after the end takes the end along",
         qint32(ptDaily),
         {{"StartDate", CalendarEventDay(2024, 5, 1), CalendarEventDay(2024, 5, 1), TVariant::Null()},
          {"EndDate", CalendarEventDay(2024, 5, 5), CalendarEventDay(2024, 5, 1), CalendarEventDay(2024, 5, 5)},
          {"StartDate", CalendarEventDay(2024, 5, 10), CalendarEventDay(2024, 5, 10), CalendarEventDay(2024, 5, 10)},
          {"StartDate", CalendarEventDay(2024, 5, 8), CalendarEventDay(2024, 5, 8), CalendarEventDay(2024, 5, 10)}}},
        {"weekly: an end before the start takes the start along",
         qint32(ptWeekly),
         {{"StartDate", CalendarEventDay(2024, 5, 10), CalendarEventDay(2024, 5, 10), TVariant::Null()},
          {"EndDate", CalendarEventDay(2024, 5, 3), CalendarEventDay(2024, 5, 3), CalendarEventDay(2024, 5, 3)}}},
        {"periodicity: leaving once clears the end, reaching once copies the start",
         qint32(ptOnce),
         {{"StartDate", CalendarEventDay(2024, 5, 5), CalendarEventDay(2024, 5, 5), CalendarEventDay(2024, 5, 5)},
          {"Periodicity", qint32(ptWeekly), CalendarEventDay(2024, 5, 5), TVariant::Null()},
          {"EndDate", CalendarEventDay(2024, 6, 1), CalendarEventDay(2024, 5, 5), CalendarEventDay(2024, 6, 1)},
          {"Periodicity", qint32(ptMonthly), CalendarEventDay(2024, 5, 5), CalendarEventDay(2024, 6, 1)},
          {"Periodicity", qint32(ptOnce), CalendarEventDay(2024, 5, 5), CalendarEventDay(2024, 5, 5)}}},
    };
    for (const TCase &c : cases) {
        TCalendarEvent e;
        // Set ahead of the steps because it decides how the two dates affect each other.
        e.SetAttrValue("Periodicity", c.Periodicity);
        int n = 0;
        for (const TStep &s : c.Steps) {
            e.SetAttrValue(s.Attr, s.Value);
            EXPECT_EQ(e.GetAttrValue("StartDate"), s.Start) << c.What << ", step " << n;
            EXPECT_EQ(e.GetAttrValue("EndDate"), s.End) << c.What << ", step " << n;
            ++n;
        }
    }
}

// SetDerivedAttrValue gives the source different start and end days, which direct edits of a
// single event would have made equal. This shows that the start is copied as it stands, without
// the edit rules running on the copy.
TEST_F(CalendarEventTest, AssignmentCopiesTheDatesAsTheyAre)
{
    TCalendarEvent source;
    source.SetAttrValue("Periodicity", qint32(ptOnce));
    source.SetDerivedAttrValue("StartDate", CalendarEventDay(2024, 5, 1));
    source.SetDerivedAttrValue("EndDate", CalendarEventDay(2024, 5, 9));
    TCalendarEvent copy;
    copy.AssignFrom(source);
    EXPECT_EQ(copy.GetAttrValue("StartDate"), CalendarEventDay(2024, 5, 1));
    // A copy gets no end of its own; nor does the rule of a single event give it one.
    EXPECT_TRUE(copy.IsAttrNull("EndDate"));
    EXPECT_EQ(copy.GetAttrValue("Periodicity").AsInteger(), qint32(ptOnce));
}

// The refused save must leave no row behind, and the same object must be savable once the interval
// is filled in.
TEST_F(CalendarEventTest, CustomWithoutIntervalIsRefused)
{
    auto e = NewEvent(ptCustom, EncodeDate(2024, 1, 1));
    EXPECT_THROW(e->Save(), EFieldRequired);
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM CalendarEvent").AsInteger(), 0);
    e->SetAttrValue("PeriodicityDays", 2);
    e->Save();
    EXPECT_EQ(Cell("SELECT PeriodicityDays FROM CalendarEvent WHERE Id = ?", {e->Id()}).AsInteger(), 2);
}

TEST_F(CalendarEventTest, TheSubjectIsStoredReadAndReplaced)
{
    const TId id = SaveWeeklyNote("Купить хлеб");
    EXPECT_EQ(Cell("SELECT Subject FROM CalendarNote WHERE CalendarEvent = ?", {id}).AsString(), "Купить хлеб");

    TCalendarEvent e;
    e.LoadById(id);
    EXPECT_EQ(e.GetAttrValue("SubjectName").AsString(), "Купить хлеб");
    // Reading the subject's text must not count as an edit of the event.
    EXPECT_FALSE(e.IsModified());
    // A collection of events reads the text with the row.
    TStoredCollection list(nullptr, TCalendarEvent::CoatedClass());
    list.LoadWhere("Id", "Id = " + QString::number(id));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItem(0)->GetAttrValue("SubjectName").AsString(), "Купить хлеб");

    // An abandoned subject type loses its row.
    e.SetAttrValue("SubjectType", QString());
    EXPECT_EQ(e.GetSubject(), nullptr);
    EXPECT_TRUE(e.IsModified());
    e.Save();
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM CalendarNote").AsInteger(), 0);
    // A fresh object shows the stored state: with no subject left, SubjectName falls back to a
    // placeholder text.
    TCalendarEvent again;
    again.LoadById(id);
    EXPECT_EQ(again.GetAttrValue("SubjectName").AsString(), "<Безымянный>");
}

// Lookup by type ignores case. FindByType answers null for an unknown type while GetByType throws,
// and an event refuses an unknown SubjectType as soon as it is set, not only at Save.
TEST_F(CalendarEventTest, NoteSubjectsComeFirstInTheSubjectRegistry)
{
    const TCalendarEventSubjectRegistry &r = GetCalendarEventSubjectRegistry();
    ASSERT_GE(r.GetCount(), 1);
    EXPECT_EQ(r.GetItem(0).SubjectType(), "CalendarNote");
    ASSERT_NE(r.FindByType("calendarnote"), nullptr);
    EXPECT_EQ(r.FindByType("Nothing"), nullptr);
    EXPECT_THROW(r.GetByType("Nothing"), EKernel);
    TCalendarEvent e;
    EXPECT_THROW(e.SetAttrValue("SubjectType", "Nothing"), EKernel);
}

// Fails every deletion of a reminder while armed.
class TCalendarEventFailingRemindDelete : public TBasicStoredRecordOperationHandler
{
public:
    // One flag for the whole process. The handler stays registered after the test that adds it, so
    // the flag must be off whenever reminders are meant to be deletable.
    static bool &Armed()
    {
        static bool armed = false;
        return armed;
    }
    void BeforeDelete(const TStoredRecordClass *, const IStoragePtr &, TStoredRecordState *,
                      const TVariantDynArray &) override
    {
        if (Armed())
            throw EKernel(QStringLiteral("refused"));
    }
};

// Moving the start from Monday to Tuesday makes the 18th and 25th fit no more, but the executed
// reminder of the 11th is kept. An end on 20 March removes only the 25th, which lies after it. A
// change of remarks does not touch the schedule and removes nothing.
TEST_F(CalendarEventTest, AChangedScheduleDeletesTheRemindersThatNoLongerFit)
{
    struct TCase
    {
        const char *What;
        const char *Attr;
        TVariant Value;
        QStringList Left;
    };
    // A is executed (11 March), B pending (18 March), C deleted (25 March).
    const TCase cases[] = {
        {"a start moved a day: the period changed", "StartDate", CalendarEventDay(2024, 3, 5), {"11.03.2024"}},
        {"a narrowing end", "EndDate", CalendarEventDay(2024, 3, 20), {"11.03.2024", "18.03.2024"}},
        {"a widening change of the remarks", "Remarks", QStringLiteral("x"), {"11.03.2024", "18.03.2024", "25.03.2024"}},
    };
    for (const TCase &c : cases) {
        const TId id = SaveWeeklyNote(c.What);
        // The two flags are executed and deleted, in that order.
        SaveRemind(id, EncodeDate(2024, 3, 11), true, false);
        SaveRemind(id, EncodeDate(2024, 3, 18), false, false);
        SaveRemind(id, EncodeDate(2024, 3, 25), false, true);
        TCalendarEvent e;
        e.LoadById(id);
        e.SetAttrValue(c.Attr, c.Value);
        e.Save();
        EXPECT_EQ(StoredReminders(id), c.Left) << c.What;
        // A completed save clears both marks; after a failed one the period mark has to stay, as
        // the next test checks.
        EXPECT_FALSE(e.IsPeriodChanged()) << c.What;
        EXPECT_FALSE(e.IsRangeNarrowed()) << c.What;
    }
}

// Saving the event and deleting its reminders must succeed or fail together. After the refused
// deletion the table still has three reminders and the start of 4 March, while the object keeps
// its new start and the mark that its period changed, so saving again repeats the cleanup.
TEST_F(CalendarEventTest, AFailingDeleteLeavesAllUnchanged)
{
    // The static runs its initializer once, so repeating the test in one process does not register
    // a second handler.
    static const bool hooked = [] {
        GetStoredRecordOperationHandlers()->Register(TCalendarRemind::StaticClass(),
                                                     std::make_shared<TCalendarEventFailingRemindDelete>());
        return true;
    }();
    (void)hooked;
    const TId id = SaveWeeklyNote("Полить цветы");
    SaveRemind(id, EncodeDate(2024, 3, 11), true, false);
    SaveRemind(id, EncodeDate(2024, 3, 18), false, false);
    SaveRemind(id, EncodeDate(2024, 3, 25), false, true);
    TCalendarEvent e;
    e.LoadById(id);
    e.SetAttrValue("StartDate", CalendarEventDay(2024, 3, 5));
    // Armed for this one save only. EXPECT_THROW lets the test go on after a failed check, so the
    // line that disarms the handler is still reached.
    TCalendarEventFailingRemindDelete::Armed() = true;
    EXPECT_THROW(e.Save(), EKernel);
    TCalendarEventFailingRemindDelete::Armed() = false;
    EXPECT_EQ(StoredReminders(id), (QStringList{"11.03.2024", "18.03.2024", "25.03.2024"}));
    EXPECT_EQ(DateToStr(Cell("SELECT StartDate FROM CalendarEvent WHERE Id = ?", {id}).AsDateTime()), "04.03.2024");
    EXPECT_TRUE(e.IsPeriodChanged());
    // Once the deletion goes through, the same save completes.
    e.Save();
    EXPECT_EQ(StoredReminders(id), QStringList{"11.03.2024"});
}

} // namespace
