/*
 * Checks how calendar events and their stored reminders combine into the objects of a calendar
 * period, over a test database. Tests save events by a periodicity rule and reminders of single
 * occurrences, sometimes changing rows by SQL to reach states the helpers do not produce. They
 * then build a calendar and compare what it shows with the expected days, names, flags and money
 * lines. A reminder takes the place of its event's occurrence on the day it was generated for, and
 * most expectations rest on that. An event has to be saved before its reminder, which loads it by
 * id.
 */
#include "FinanceTestEnv.h"
#include "UKException.h"
#include "UVLCalendarEvent.h"
#include "UVLCalendarLabel.h"
#include "UVLCalendarNote.h"
#include "UVLCalendarRemind.h"
#include "UVLUserVL.h"

#include <gtest/gtest.h>

namespace {

class CalendarRemindTest : public TFinanceDbTest
{
protected:
    // A saved note event from the start, by the rule, reminding at the time.
    TId SaveNote(const QString &subject, qint32 periodicity, TDateTime start, TDateTime remindTime = TDateTime(),
                 TId user = 0, TId label = 0)
    {
        // The subject type is set before GetSubject() is called, because the subject named further
        // down has to be a CalendarNote. One Save() on the event is enough: the calendar later
        // reads the note's name back.
        TCalendarEvent e;
        e.SetAttrValue("Periodicity", periodicity);
        e.SetAttrValue("StartDate", start);
        e.SetAttrValue("RemindTime", remindTime);
        e.SetAttrValue("SubjectType", "CalendarNote");
        // A user of 0 leaves the event without an owner, and such an event passes the filter of
        // every user tried below.
        if (user)
            e.SetAttrValue("UserVL", user);
        if (label)
            e.SetAttrValue("CalendarLabel", label);
        // An empty subject is not written at all, so the calendar shows the note under its
        // placeholder name.
        if (!subject.isEmpty())
            e.GetSubject()->SetAttrValue("Subject", subject);
        e.Save();
        return e.Id();
    }

    // A stored reminder of the event's occurrence on Generated, due on Delayed (the same day when Null).
    TId SaveRemind(TId event, TDateTime generated, const TVariant &delayed = TVariant::Null(), bool executed = false,
                   bool deleted = false)
    {
        // The reminder is filled from the event as it is stored now, so a rule changed by SQL
        // beforehand is the one that counts.
        TCalendarEvent e;
        e.LoadById(event);
        TCalendarRemind r;
        r.InitFromEvent(e, generated);
        // Set after InitFromEvent, so that the given day replaces the one taken from the generated
        // date.
        if (!delayed.IsNull())
            r.SetAttrValue("DelayedDate", delayed);
        r.SetAttrValue("Executed", executed);
        r.SetAttrValue("Deleted", deleted);
        // Throws EGUIException when the event does not occur on the generated day; no id is
        // returned then.
        r.Save();
        return r.Id();
    }

    // "dd.mm hh:nn name [flags]" of every object of March 2024, in calendar order.
    static QStringList March(const TCalendarArgs &args = TCalendarArgs(),
                             const ICalendarObjectClassPtr &kind = nullptr)
    {
        // Without a kind the registered note class is used. Exactly one class is passed on, since
        // an empty list would ask every registered kind.
        const ICalendarObjectClassPtr cls = kind ? kind : GetCalendarClassesRegistry().FindByName("CalendarNote");
        // The period is fixed here, so FirstDay and LastDay of the arguments have no effect; only
        // the filters are taken from them.
        TCalendar cal(args.UserIds, {cls}, args.FinanceSources, args.FinanceTypes, args.Deleted, args.Executed,
                      EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31));
        QStringList seen;
        for (const TCalendarObject *o : cal.GetAllObjects()) {
            // An object at 09:30 on 5 March named "Планерка" gives "05.03 09:30 Планерка". With
            // both flags set, the executed mark comes before the deleted one.
            QString line = FormatDateTime(u"dd.mm hh:nn ", o->DateTime) + o->Name;
            if (o->Executed)
                line += " [выполнено]";
            if (o->Deleted)
                line += " [удалено]";
            seen << line;
        }
        return seen;
    }
};

TEST_F(CalendarRemindTest, AReminderOfADayTheEventDoesNotOccurOnIsRefused)
{
    // 4 March 2024 is a Monday, so the weekly rule gives the 4th, 11th, 18th and 25th, and the 6th
    // is no occurrence.
    const TId monday = SaveNote("Планерка", ptWeekly, EncodeDate(2024, 3, 4));
    // A try block instead of EXPECT_THROW, because the text shown to the user is checked too.
    try {
        SaveRemind(monday, EncodeDate(2024, 3, 6));
        FAIL() << "a Wednesday reminder of a Monday event was stored";
    } catch (const EGUIException &e) {
        EXPECT_EQ(e.Message(), "Были изменены период или диапазон действия события, породившего данное напоминание. "
                               "Сохранение невозможно");
    }
    // The refusal has to come before anything is written: no row may remain.
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM CalendarRemind").AsInteger(), 0);
    // The same event accepts the 11th, seven days after its start, so it was the date that got the
    // first reminder refused.
    SaveRemind(monday, EncodeDate(2024, 3, 11));
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM CalendarRemind").AsInteger(), 1);
}

TEST_F(CalendarRemindTest, ReadingAReminder)
{
    const TId event = SaveNote("Купить хлеб", ptDaily, EncodeDate(2024, 3, 1));
    const TId executed = SaveRemind(event, EncodeDate(2024, 3, 2), TVariant::Null(), true);
    const TId pending = SaveRemind(event, EncodeDate(2024, 3, 3));
    // The time is cleared in the row itself, as SaveRemind has no parameter for it.
    Exec("UPDATE CalendarRemind SET DelayedTime = NULL WHERE Id = ?", {pending});

    TCalendarRemind r;
    r.LoadById(executed);
    // Both reminders belong to the same named event; only the executed one gives that name here,
    // the pending one gives the placeholder. The same object is loaded twice, so the second load
    // must replace what the first one left.
    EXPECT_EQ(r.GetAttrValue("ExecutedSubjectName").AsString(), "Купить хлеб");
    r.LoadById(pending);
    EXPECT_EQ(r.GetAttrValue("ExecutedSubjectName").AsString(), "<Безымянный>");
    // A Null time is due at midnight.
    EXPECT_TRUE(r.IsAttrNull("DelayedTime"));
    EXPECT_EQ(r.DueMoment().Value, EncodeDate(2024, 3, 3).Value);
    // The event of a reminder never changes by a direct edit.
    EXPECT_THROW(r.SetAttrValue("CalendarEvent", event + 1), EKernel);
}

TEST_F(CalendarRemindTest, APostponedOccurrenceShowsOnceOnItsNewDay)
{
    // The reminder generated for the 4th is due on the 5th. The 4th must vanish, the 5th must
    // appear once, and the later Mondays must stay on their days, because postponing one
    // occurrence does not shift the rule.
    const TId event = SaveNote("Планерка", ptWeekly, EncodeDate(2024, 3, 4), EncodeTime(9, 30, 0, 0));
    SaveRemind(event, EncodeDate(2024, 3, 4), EncodeDate(2024, 3, 5));
    EXPECT_EQ(March(), (QStringList{"05.03 09:30 Планерка", "11.03 09:30 Планерка", "18.03 09:30 Планерка",
                                    "25.03 09:30 Планерка"}));
}

// Rules that step evenly go on by their step from each occurrence: the days
// listed are those the rule itself gives, walked day by day, ends and hidden days included.
TEST_F(CalendarRemindTest, OccurrencesOfEachRuleAreTheDaysTheRuleGives)
{
    // Days goes to PeriodicityDays and is given only for custom rules; a Null End leaves the rule
    // open.
    struct TCase
    {
        qint32 Periodicity;
        TVariant Days;
        TDateTime Start;
        TVariant End;
    };
    // Starts lie before, on and after 1 March, so the first occurrence in the period must be found
    // from an earlier start as well. Every 11 days from 30 December 2023 reaches 23 February, then
    // 5 and 16 March; the next, 27 March, is past the end on the 21st.
    const QList<TCase> cases = {
        {ptDaily, TVariant::Null(), EncodeDate(2024, 2, 27), TVariant::Null()},
        {ptDaily, TVariant::Null(), EncodeDate(2024, 3, 10), TVariant(EncodeDate(2024, 3, 14))},
        {ptWeekly, TVariant::Null(), EncodeDate(2024, 1, 3), TVariant::Null()},
        {ptWeekly, TVariant::Null(), EncodeDate(2024, 3, 4), TVariant(EncodeDate(2024, 3, 18))},
        {ptCustom, 3, EncodeDate(2024, 2, 28), TVariant::Null()},
        {ptCustom, 11, EncodeDate(2023, 12, 30), TVariant(EncodeDate(2024, 3, 21))},
        {ptCustom, 0, EncodeDate(2024, 3, 1), TVariant::Null()},
        {ptMonthly, TVariant::Null(), EncodeDate(2024, 1, 31), TVariant::Null()},
        {ptOnce, TVariant::Null(), EncodeDate(2024, 3, 7), TVariant(EncodeDate(2024, 3, 7))},
    };
    for (const TCase &c : cases) {
        // Each case starts from empty tables, otherwise the previous rule's event would add its
        // own days to March.
        for (const char *table : {"CalendarRemind", "CalendarNote", "CalendarEvent"})
            Exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        // Saved daily and changed in place: a custom rule without its days, or with 0, is refused on save.
        const TId id = SaveNote("Дело", ptDaily, c.Start);
        Exec("UPDATE CalendarEvent SET Periodicity = ?, PeriodicityDays = ?, EndDate = ? WHERE Id = ?",
             {c.Periodicity, c.Days, c.End, id});
        QStringList expected;
        for (TDateTime day = EncodeDate(2024, 3, 1); day.Value <= EncodeDate(2024, 3, 31).Value; day = day + 1) {
            const TVariant next = TCalendarEvent::GetOccurrence(c.End, c.Periodicity, day, c.Start, c.Days);
            // GetOccurrence may answer with another date than the one asked about, or with Null,
            // so a day counts only when the answer is that very day. The days are whole numbers,
            // which compare exactly.
            if (!next.IsNull() && next.AsDateTime().Value == day.Value)
                expected << FormatDateTime(u"dd.mm hh:nn ", day) + "Дело";
        }
        // A deleted reminder hides the second occurrence; the later ones still follow.
        if (expected.size() > 2) {
            // The date is cut back out of the expected line: "05.03 00:00 Дело" gives "05.03" and
            // then "05.03.2024". It has to be an occurrence of the changed rule, or saving the
            // reminder would be refused. Rules with two days or fewer in March skip this step.
            SaveRemind(id, StrToDate(expected.at(1).left(5) + ".2024"), TVariant::Null(), false, true);
            expected.removeAt(1);
        }
        TCalendarArgs args;
        // With false the deleted reminder itself is left out while its day stays hidden. Null
        // would list that day with the deleted mark.
        args.Deleted = false;
        EXPECT_EQ(March(args), expected) << "rule " << c.Periodicity << " from " << DateToStr(c.Start).toStdString();
    }
}

TEST_F(CalendarRemindTest, FiltersOfDeletedAndExecuted)
{
    const TId event = SaveNote("Полить цветы", ptWeekly, EncodeDate(2024, 3, 4));
    SaveRemind(event, EncodeDate(2024, 3, 11), TVariant::Null(), false, true);
    SaveRemind(event, EncodeDate(2024, 3, 18), TVariant::Null(), true, false);
    // Both reminders lose their time, so they show 00:00 like the event's own occurrences.
    Exec("UPDATE CalendarRemind SET DelayedTime = NULL");

    struct TCase
    {
        const char *What;
        // Null switches a filter off, true keeps only the objects with the flag, false only those
        // without it.
        TVariant Deleted, Executed;
        QStringList Seen;
    };
    const TCase cases[] = {
        {"everything",
         TVariant::Null(),
         TVariant::Null(),
         {"04.03 00:00 Полить цветы", "11.03 00:00 Полить цветы [удалено]", "18.03 00:00 Полить цветы [выполнено]",
          "25.03 00:00 Полить цветы"}},
        // A deleted reminder still hides its day.
        {"not deleted",
         false,
         TVariant::Null(),
         {"04.03 00:00 Полить цветы", "18.03 00:00 Полить цветы [выполнено]", "25.03 00:00 Полить цветы"}},
        // No event is read: no unstored occurrence.
        {"executed", TVariant::Null(), true, {"18.03 00:00 Полить цветы [выполнено]"}},
        {"deleted", true, TVariant::Null(), {"11.03 00:00 Полить цветы [удалено]"}},
        {"pending", false, false, {"04.03 00:00 Полить цветы", "25.03 00:00 Полить цветы"}},
    };
    // In the pending case both reminders are filtered out, yet the 11th and 18th do not return as
    // plain occurrences, which leaves the 4th and 25th.
    for (const TCase &c : cases) {
        TCalendarArgs args;
        args.Deleted = c.Deleted;
        args.Executed = c.Executed;
        EXPECT_EQ(March(args), c.Seen) << c.What;
    }
}

TEST_F(CalendarRemindTest, TheUserFilterKeepsTheUsersAndEveryonesEvents)
{
    const TId ann = NewNamed<TUserVL>("Анна");
    const TId bob = NewNamed<TUserVL>("Борис");
    SaveNote("Анне", ptOnce, EncodeDate(2024, 3, 1), TDateTime(), ann);
    SaveNote("Борису", ptOnce, EncodeDate(2024, 3, 2), TDateTime(), bob);
    SaveNote("Всем", ptOnce, EncodeDate(2024, 3, 3));
    const TId annRemind = SaveNote("Анне позже", ptOnce, EncodeDate(2024, 3, 4), TDateTime(), ann);
    // The reminder carries its event's user: moved to the 6th, it shows for Анна on that day only
    // and never for Борис.
    SaveRemind(annRemind, EncodeDate(2024, 3, 4), EncodeDate(2024, 3, 6));
    TCalendarArgs args;
    args.UserIds = {ann};
    EXPECT_EQ(March(args), (QStringList{"01.03 00:00 Анне", "03.03 00:00 Всем", "06.03 00:00 Анне позже"}));
    args.UserIds = {bob};
    EXPECT_EQ(March(args), (QStringList{"02.03 00:00 Борису", "03.03 00:00 Всем"}));
}

TEST_F(CalendarRemindTest, AMissingSubjectShowsAsUnnamed)
{
    SaveNote(QString(), ptOnce, EncodeDate(2024, 3, 8));
    EXPECT_EQ(March(), QStringList{"08.03 00:00 <Безымянный>"});
}

TEST_F(CalendarRemindTest, MoneyLinesReachTheirObjects)
{
    // Lines computed from the rows themselves: the event's lines carry its id, the reminders' their ids.
    TRemindCalendarFinanceFieldSetEntry entry;
    // The first string of a field set gives the income flag and the second the value. The
    // different offsets tell which set produced a line: for a row with id 5 the event plan gives
    // 1005, the reminder plan 2005, the executed plan 3005 and the executed actual 4005.
    entry.FinanceSource = cfsIncome;
    entry.Fields[rfpEventPlan] = {"1", "Id + 1000", "", "", "", ""};
    entry.Fields[rfpRemindPlan] = {"1", "Id + 2000", "", "", "", ""};
    entry.Fields[rfpExecutedPlan] = {"1", "Id + 3000", "", "", "", ""};
    entry.Fields[rfpExecutedActual] = {"0", "Id + 4000", "", "", "", ""};
    auto kind = std::make_shared<TRemindCalendarObjectClass>(TCalendarNote::StoredClass(),
                                                             TRemindCalendarFinanceFieldSet{entry});
    const TId first = SaveNote("Первое", ptWeekly, EncodeDate(2024, 3, 4));
    const TId second = SaveNote("Второе", ptOnce, EncodeDate(2024, 3, 7));
    const TId pending = SaveRemind(first, EncodeDate(2024, 3, 11), EncodeDate(2024, 3, 12));
    const TId done = SaveRemind(first, EncodeDate(2024, 3, 18), TVariant::Null(), true);

    // Sources and types are bit masks, one bit for each enum value, so plan and actual are asked
    // for together.
    TCalendar cal({}, {kind}, 1u << cfsIncome, (1u << cftPlan) | (1u << cftActual), TVariant::Null(), TVariant::Null(),
                  EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31));
    QStringList lines;
    for (TCalendarObject *o : cal.GetAllObjects()) {
        auto *r = dynamic_cast<TRemindCalendarObject *>(o);
        ASSERT_NE(r, nullptr);
        QStringList items;
        for (int i = 0; i < o->FinanceItems.Count(); ++i) {
            const TCalendarFinanceItem &f = o->FinanceItems.Item(i);
            // Type, source, income flag and value: "0/0/1/1005" is a planned income line of 1005.
            items << QString("%1/%2/%3/%4").arg(f.FinanceType).arg(f.FinanceSource).arg(int(f.IsIncome)).arg(f.Val);
        }
        items.sort(); // the lines of one row come in no set order
        lines << FormatDateTime(u"dd.mm", o->DateTime) + ": " + items.join(' ');
    }
    const QString a = QString::number(first + 1000), b = QString::number(second + 1000);
    // The 4th and 25th are occurrences of one event and share its value. The executed reminder of
    // the 18th has two lines, and sorting puts the planned one first, as its type is 0.
    EXPECT_EQ(lines, (QStringList{"04.03: 0/0/1/" + a, "07.03: 0/0/1/" + b,
                                  "12.03: 0/0/1/" + QString::number(pending + 2000),
                                  "18.03: 0/0/1/" + QString::number(done + 3000) + " 1/0/0/" + QString::number(done + 4000),
                                  "25.03: 0/0/1/" + a}));
    // Only the actual lines: those of executed reminders.
    TCalendar actual({}, {kind}, 1u << cfsIncome, 1u << cftActual, TVariant::Null(), TVariant::Null(),
                     EncodeDate(2024, 3, 18), EncodeDate(2024, 3, 18));
    ASSERT_EQ(actual.GetAllObjects().size(), 1);
    // The actual bit alone drops the planned line that the same reminder had above.
    ASSERT_EQ(actual.GetAllObjects().first()->FinanceItems.Count(), 1);
    EXPECT_EQ(actual.GetAllObjects().first()->FinanceItems.Item(0).Val, done + 4000);
}

// The calendar's statements are kept and run again: each build reads the events
// as they stand, those of an open transaction included.
TEST_F(CalendarRemindTest, EachBuildReadsTheEventsAsTheyStand)
{
    SaveNote("Планерка", ptOnce, EncodeDate(2024, 3, 4), EncodeTime(9, 0, 0, 0));
    const QStringList first{"04.03 09:00 Планерка"};
    EXPECT_EQ(March(), first);
    SaveNote("Обед", ptOnce, EncodeDate(2024, 3, 5), EncodeTime(13, 0, 0, 0));
    const QStringList both{"04.03 09:00 Планерка", "05.03 13:00 Обед"};
    EXPECT_EQ(March(), both);

    // The third note exists only inside this transaction, so the calendar has to read through the
    // same storage to see it. After the rollback the next build must lose it again, which a kept
    // result would not.
    Storage->StartTransaction();
    SaveNote("Ужин", ptOnce, EncodeDate(2024, 3, 6), EncodeTime(19, 0, 0, 0));
    EXPECT_EQ(March(), both + QStringList{"06.03 19:00 Ужин"});
    Storage->Rollback();
    EXPECT_EQ(March(), both);
}

TEST_F(CalendarRemindTest, RemovingFromTheCalendarStoresADeletedReminder)
{
    const TId user = NewNamed<TUserVL>("Анна");
    const TId label = NewNamed<TCalendarLabel>("Дом");
    const TId event = SaveNote("Вынести мусор", ptDaily, EncodeDate(2024, 3, 1), EncodeTime(20, 0, 0, 0), user, label);
    // A single day gives a single object, here an occurrence with no reminder stored for it. The
    // finance masks are 0, as money plays no part.
    TCalendar cal({}, {GetCalendarClassesRegistry().FindByName("CalendarNote")}, 0, 0, TVariant::Null(),
                  TVariant::Null(), EncodeDate(2024, 3, 5), EncodeDate(2024, 3, 5));
    ASSERT_EQ(cal.GetAllObjects().size(), 1);
    cal.GetAllObjects().first()->RemoveFromCalendar();
    // The expectations sit in the WHERE clause: a wrong date, label or user gives no row. Label
    // and user must have come from the event.
    const TVariantDynArray row = Column(
        "SELECT CalendarEvent FROM CalendarRemind WHERE GeneratedDate = ? AND DelayedDate = ? AND Deleted = 1 "
        "AND CalendarLabel = ? AND UserVL = ?",
        {EncodeDate(2024, 3, 5), EncodeDate(2024, 3, 5), label, user});
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row.first().AsInt64(), event);

    // A stored reminder is marked in place.
    const TId pending = SaveRemind(event, EncodeDate(2024, 3, 7));
    TCalendar withRemind({}, {GetCalendarClassesRegistry().FindByName("CalendarNote")}, 0, 0, TVariant::Null(),
                         TVariant::Null(), EncodeDate(2024, 3, 7), EncodeDate(2024, 3, 7));
    ASSERT_EQ(withRemind.GetAllObjects().size(), 1);
    withRemind.GetAllObjects().first()->RemoveFromCalendar();
    EXPECT_EQ(Cell("SELECT Deleted FROM CalendarRemind WHERE Id = ?", {pending}).AsInteger(), 1);
    // One row was added by the first removal and one by SaveRemind; a third would mean that the
    // second removal had stored a new reminder instead of marking the existing one.
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM CalendarRemind").AsInteger(), 2);
}

} // namespace
