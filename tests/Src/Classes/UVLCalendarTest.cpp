/*
 * Checks the calendar's general part with kinds made up in memory: the order of registered kinds,
 * the filter handed to them, and the sorting and lookup of their objects. Building a TCalendar
 * asks each kind for an iterator and draws objects from it until it ends. The test kind yields its
 * entries in the order given and does not sort them, so the order seen afterwards is the
 * calendar's own work. Only the last test needs a database, because it also asks the program's
 * registered kinds.
 */
#include "FinanceTestEnv.h"
#include "UKSysUtils.h"
#include "UVLCalendar.h"

#include <gtest/gtest.h>

namespace {

// Removal only sets the flag on the object in memory; nothing is stored.
class TTestCalendarObject : public TCalendarObject
{
    K_CLASS(TTestCalendarObject, TCalendarObject)
public:
    void RemoveFromCalendar() override { Deleted = true; }
};

struct TEntry
{
    QString Name;
    TDateTime When;
};

// Yields its entries that fall on the filter's days; keeps the filter it was given.
class TTestKind : public ICalendarObjectClass
{
public:
    TTestKind(const QString &name, QList<TEntry> entries = {})
        : m_name(name)
        , m_entries(std::move(entries))
    {
    }
    QString GetName() override { return m_name; }
    const TClass *GetObjectClass() override { return TTestCalendarObject::StaticClass(); }
    // Each kind names a table of its own and one common to all, so that merging the lists can be
    // seen to drop duplicates.
    QStringList GetRepositoryNames() override { return {m_name + "Table", "Shared"}; }
    ICalendarObjectIteratorPtr CreateIterator(const TCalendarArgs &filter) override
    {
        // Each new iterator overwrites this, so a test sees the filter of the latest calendar
        // built with the kind.
        Seen = filter;
        class TIterator : public ICalendarObjectIterator
        {
        public:
            QList<TEntry> Left;
            bool Next(std::unique_ptr<TCalendarObject> &object) override
            {
                // At the end the caller's pointer is left untouched; the false result alone ends
                // the reading.
                if (Left.isEmpty())
                    return false;
                const TEntry e = Left.takeFirst();
                auto o = std::make_unique<TTestCalendarObject>();
                o->Name = e.Name;
                o->DateTime = e.When;
                // The caller takes over ownership; the iterator keeps nothing of an object it has
                // yielded.
                object = std::move(o);
                return true;
            }
        };
        auto it = std::make_shared<TIterator>();
        // Both end days are included and compared without the time, so an entry at 23:59 on the
        // last day still counts. The iterator gets copies and does not depend on the kind
        // afterwards.
        for (const TEntry &e : std::as_const(m_entries))
            if (DateOf(e.When).Value >= filter.FirstDay.Value && DateOf(e.When).Value <= filter.LastDay.Value)
                it->Left << e;
        return it;
    }
    TCalendarArgs Seen;

private:
    QString m_name;
    QList<TEntry> m_entries;
};

TDateTime At(int y, int m, int d, int h = 0, int min = 0)
{
    // The time is a fraction of a day counted in minutes: 18:00 is 1080 / 1440 = 0.75.
    return TDateTime(EncodeDate(y, m, d).Value + (h * 60 + min) / 1440.0);
}

QStringList Names(const QList<TCalendarObject *> &objects)
{
    QStringList names;
    for (const TCalendarObject *o : objects)
        names << o->Name;
    return names;
}

TEST(Calendar, KindsComeInTheFixedOrderThenAsRegistered)
{
    // A registry of its own, so the program's shared one stays as it was.
    TCalendarClassesRegistry r;
    for (const char *name : {"TestKindB", "LendingPayment", "TestKindA", "CalendarNote", "CalendarExpense"})
        r.Register(std::make_shared<TTestKind>(name));
    QStringList order;
    for (int i = 0; i < r.GetCount(); ++i)
        order << r.GetItem(i)->GetName();
    // Names with a fixed place come first, whatever their order of registration. The others follow
    // as registered, so TestKindB stays ahead of TestKindA.
    EXPECT_EQ(order, (QStringList{"CalendarNote", "CalendarExpense", "LendingPayment", "TestKindB", "TestKindA"}));
    // Lookup ignores case. The assertion stops the test before a null result is dereferenced.
    ASSERT_NE(r.FindByName("calendarnote"), nullptr);
    EXPECT_EQ(r.FindByName("calendarnote")->GetName(), "CalendarNote");
    EXPECT_EQ(r.FindByName("Nothing"), nullptr);
    const QStringList tables = r.GetRepositoryNames();
    EXPECT_EQ(tables.count("Shared"), 1);
    // Five kinds with a table each, plus the shared one counted once.
    EXPECT_EQ(tables.size(), 6);
}

TEST(Calendar, ObjectsAreOrderedByTimeThenNameAndFoundByDay)
{
    // The last entry falls outside May and is dropped by the test kind itself, not by the
    // calendar.
    auto notes = std::make_shared<TTestKind>(
        "CalendarNote", QList<TEntry>{{"яблоко", At(2024, 5, 2, 10)},
                                      {"Банан", At(2024, 5, 2, 10)},
                                      {"вечер", At(2024, 5, 2, 23, 59)},
                                      {"Вчера", At(2024, 5, 1, 23, 59)},
                                      {"Утро", At(2024, 5, 2)},
                                      {"Вне периода", At(2024, 6, 1)}});
    // One entry shares its moment with two notes, so objects of different kinds have to be merged
    // into one order.
    auto incomes = std::make_shared<TTestKind>("CalendarIncome", QList<TEntry>{{"аванс", At(2024, 5, 2, 10)},
                                                                              {"Зарплата", At(2024, 5, 3, 9)}});
    TCalendar cal({7}, {notes, incomes}, 1u << cfsIncome, 1u << cftPlan, TVariant::Null(), false, At(2024, 5, 1, 15),
                  At(2024, 5, 31, 12));

    // The days are cut to whole days; the other arguments pass unchanged.
    EXPECT_EQ(notes->Seen.FirstDay.Value, EncodeDate(2024, 5, 1).Value);
    EXPECT_EQ(notes->Seen.LastDay.Value, EncodeDate(2024, 5, 31).Value);
    EXPECT_EQ(notes->Seen.UserIds, TIdArray{7});
    EXPECT_EQ(notes->Seen.FinanceSources, 1u << cfsIncome);
    EXPECT_EQ(notes->Seen.FinanceTypes, 1u << cftPlan);
    EXPECT_FALSE(notes->Seen.Executed.AsBoolean());
    EXPECT_TRUE(notes->Seen.Deleted.IsNull());

    // Three objects share 10:00 and follow by name regardless of case; by plain character codes
    // the capital "Банан" would come before "аванс".
    EXPECT_EQ(Names(cal.GetAllObjects()),
              (QStringList{"Вчера", "Утро", "аванс", "Банан", "яблоко", "вечер", "Зарплата"}));
    EXPECT_EQ(Names(cal.GetObjectsOn(At(2024, 5, 2))), (QStringList{"Утро", "аванс", "Банан", "яблоко", "вечер"}));
    // The time in the argument is ignored: asking at 18:00 gives the whole day.
    EXPECT_EQ(Names(cal.GetObjectsOn(At(2024, 5, 2, 18))), Names(cal.GetObjectsOn(At(2024, 5, 2))));
    // The start keeps its time and is included: "Утро" at midnight is left out, the objects at
    // exactly 10:00 are in. The end covers its whole day, since "Зарплата" at 09:00 on the 3rd is
    // found although the bound is midnight.
    EXPECT_EQ(Names(cal.GetObjectsBetween(At(2024, 5, 2, 10), At(2024, 5, 3))),
              (QStringList{"аванс", "Банан", "яблоко", "вечер", "Зарплата"}));
    EXPECT_TRUE(cal.GetObjectsOn(At(2024, 5, 20)).isEmpty());
}

// Days close together and days years apart are ordered alike; names equal
// but for case keep the order they were given in.
TEST(Calendar, TheOrderIsTheSameWhetherTheDaysAreCloseOrYearsApart)
{
    const QList<TEntry> day{{"банан", At(2024, 5, 2, 10)},
                            {"Банан", At(2024, 5, 2, 10)},
                            {"апельсин", At(2024, 5, 2, 10)},
                            {"рано", At(2024, 5, 3)},
                            {"поздно", At(2024, 5, 1, 23, 59)}};
    // "банан" stays before "Банан" because it was given first, so the sort has to be stable.
    const QStringList dayOrder{"поздно", "апельсин", "банан", "Банан", "рано"};
    struct TCase
    {
        // The second case puts the latest entry first and the earliest last, about 28 years apart,
        // around the same five.
        QList<TEntry> Entries;
        TDateTime First, Last;
        QStringList Expected;
    } cases[] = {
        {day, At(2024, 5, 1), At(2024, 5, 31), dayOrder},
        {QList<TEntry>{{"потом", At(2029, 3, 1, 8)}} + day + QList<TEntry>{{"давно", At(2001, 3, 1, 8)}},
         At(2000, 1, 1), At(2030, 12, 31), QStringList{"давно"} + dayOrder + QStringList{"потом"}},
    };
    for (const TCase &c : cases) {
        auto notes = std::make_shared<TTestKind>("CalendarNote", c.Entries);
        TCalendar cal({}, {notes}, 0, 0, TVariant::Null(), TVariant::Null(), c.First, c.Last);
        EXPECT_EQ(Names(cal.GetAllObjects()), c.Expected);
    }
}

// The program's own kinds read the database, which is empty here.
class CalendarAllKinds : public TFinanceDbTest
{
};

TEST_F(CalendarAllKinds, WithoutClassesEveryRegisteredKindIsAsked)
{
    auto kind = std::make_shared<TTestKind>("TestCalendarKind", QList<TEntry>{{"Заметка", At(2024, 1, 1, 8)}});
    GetCalendarClassesRegistry().Register(kind);
    // An empty class list means all registered kinds. The others find no rows, so the one name
    // must come from the kind just registered.
    TCalendar cal({}, {}, 0, 0, TVariant::Null(), TVariant::Null(), At(2024, 1, 1), At(2024, 1, 1));
    EXPECT_EQ(Names(cal.GetAllObjects()), QStringList{"Заметка"});
}

} // namespace
