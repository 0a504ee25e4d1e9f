/*
 * Checks how an event's NextDate follows from its schedule, its stored reminders and the current
 * day. The fixture pins the system clock, the tests store events and reminders, then attach a
 * provider and read the attribute. The provider is given a condition generator that selects the
 * events it covers, either a single one by id or all of them. Reminders are stored before the
 * attribute is read, because they decide which occurrences are still free.
 */
#include "FinanceTestEnv.h"
#include "UKSysClock.h"
#include "UVLCalendarEventNextDateProvider.h"
#include "UVLCalendarNote.h"
#include "UVLCalendarRemind.h"

#include <gtest/gtest.h>

namespace {

// Every stored event, as the unfiltered event list selects them.
class TNextDateAllEvents : public ICalendarEventConditionGenerator
{
public:
    void GetCondition(const QString &, QString &text, TCalendarConditionParams &) override { text.clear(); }
};

class CalendarEventNextDate : public TFinanceDbTest
{
protected:
    // The clock is shared by the whole process; a pinned day left behind would reach later tests.
    void TearDown() override
    {
        SetSystemClock(nullptr);
        TFinanceDbTest::TearDown();
    }
    static void PinToday(TDateTime day)
    {
        // Noon makes sure that today's occurrence still counts although its midnight has passed.
        // The day is captured by value because the clock function outlives this call.
        SetSystemClock([day] { return TDateTime(day.Value + 0.5); });
    }
    static std::unique_ptr<TCalendarEvent> NewNote(qint32 periodicity, TDateTime start)
    {
        auto e = std::make_unique<TCalendarEvent>();
        e->SetAttrValue("SubjectType", "CalendarNote");
        e->SetAttrValue("Periodicity", periodicity);
        e->SetAttrValue("StartDate", start);
        // The subject object depends on SubjectType, so the type has to be set before this line.
        e->GetSubject()->SetAttrValue("Subject", "Полив");
        return e;
    }
    static void SaveRemind(const TCalendarEvent &e, TDateTime generated, bool executed,
                           const TVariant &delayed = TVariant::Null())
    {
        TCalendarRemind r;
        r.InitFromEvent(e, generated);
        r.SetAttrValue("Executed", executed);
        if (!delayed.IsNull())
            r.SetAttrValue("DelayedDate", delayed);
        r.Save();
    }
    // A missing date comes back as empty text, which lets the tests compare strings in both cases.
    static QString NextDateOf(TCalendarEvent &e, const ICalendarEventConditionGeneratorPtr &generator)
    {
        e.SetNextDateProvider(std::make_shared<TCalendarEventNextDateProvider>(generator));
        const TVariant v = e.GetAttrValue("NextDate");
        return v.IsNullOrEmpty() ? QString() : DateToStr(v.AsDateTime());
    }
    static QString NextDateOf(TCalendarEvent &e)
    {
        return NextDateOf(e, std::make_shared<TCalendarEventCardConditionGenerator>(e.Id()));
    }
};

// The event falls on Mondays, and today is one of them. The result is the earlier of two days: the
// first occurrence from today that has no reminder, and the day an open reminder was moved to.
// With today's reminder moved, the free one is 18 March, so a move to the 14th wins and a move to
// the 20th loses.
TEST_F(CalendarEventNextDate, FollowsOccurrencesRemindersAndPostponements)
{
    const TDateTime monday = Day(2024, 3, 11);
    PinToday(monday);
    struct TCase
    {
        const char *What;
        QList<TDateTime> Executed; // generated days of executed reminders
        TVariant Postponed;        // an open reminder of today moved to this day
        const char *Expected;
    };
    const TCase cases[] = {
        {"no reminder: today's occurrence", {}, TVariant::Null(), "11.03.2024"},
        {"executed today: the next occurrence", {monday}, TVariant::Null(), "18.03.2024"},
        {"a later executed reminder is not passed by", {Day(2024, 3, 18)}, TVariant::Null(), "11.03.2024"},
        {"two executed in a row", {monday, Day(2024, 3, 18)}, TVariant::Null(), "25.03.2024"},
        {"postponed before the next free one", {}, Day(2024, 3, 14), "14.03.2024"},
        {"postponed past the next free one", {}, Day(2024, 3, 20), "18.03.2024"},
        {"postponed to the next free one's day", {}, Day(2024, 3, 18), "18.03.2024"},
    };
    // Each case saves its own event, and selection by id keeps the reminders of earlier cases out
    // of the answer.
    for (const TCase &c : cases) {
        auto e = NewNote(ptWeekly, Day(2024, 3, 4));
        e->Save();
        for (TDateTime d : c.Executed)
            SaveRemind(*e, d, true);
        if (!c.Postponed.IsNull())
            SaveRemind(*e, monday, false, c.Postponed);
        EXPECT_EQ(NextDateOf(*e), QString::fromLatin1(c.Expected)) << c.What;
    }
}

TEST_F(CalendarEventNextDate, ANewEventTakesItsFirstOccurrenceFromToday)
{
    PinToday(Day(2024, 3, 10));
    auto e = NewNote(ptWeekly, Day(2024, 3, 4));
    EXPECT_EQ(NextDateOf(*e), "11.03.2024");
}

// A single event runs out in two ways: its day has passed, or its only occurrence has been
// executed.
TEST_F(CalendarEventNextDate, NothingLeftGivesNoDate)
{
    PinToday(Day(2024, 3, 10));
    auto once = NewNote(ptOnce, Day(2024, 3, 1));
    once->Save();
    EXPECT_EQ(NextDateOf(*once), QString());
    auto done = NewNote(ptOnce, Day(2024, 3, 10));
    done->Save();
    SaveRemind(*done, Day(2024, 3, 10), true);
    EXPECT_EQ(NextDateOf(*done), QString());
}

TEST_F(CalendarEventNextDate, OneProviderServesEveryListedEvent)
{
    PinToday(Day(2024, 3, 11));
    auto a = NewNote(ptWeekly, Day(2024, 3, 4));
    a->Save();
    auto b = NewNote(ptDaily, Day(2024, 3, 1));
    b->Save();
    SaveRemind(*b, Day(2024, 3, 11), true);
    SaveRemind(*b, Day(2024, 3, 12), true);
    SaveRemind(*a, Day(2024, 3, 11), true);
    // The reminders of both events are stored interleaved, and b is read before a, so the provider
    // must keep its results apart by event. Daily b has the 11th and 12th executed and gives the
    // 13th; weekly a has the 11th executed and gives the 18th.
    const auto provider = std::make_shared<TCalendarEventNextDateProvider>(std::make_shared<TNextDateAllEvents>());
    a->SetNextDateProvider(provider);
    b->SetNextDateProvider(provider);
    EXPECT_EQ(DateToStr(b->GetAttrValue("NextDate").AsDateTime()), "13.03.2024");
    EXPECT_EQ(DateToStr(a->GetAttrValue("NextDate").AsDateTime()), "18.03.2024");
}

} // namespace
