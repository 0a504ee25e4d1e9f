// The calendar event list on a real database, offscreen in an MDI host.
#include "../CustomForms/CalendarWindowTestEnv.h"
#include "UKFormSettings.h"
#include "UKSysUtils.h"
#include "UVLCalendarEvent.h"
#include "UVLCalendarEventList.h"
#include "UVLCalendarForm.h"
#include "UVLCalendarNote.h"
#include "UVLDM.h"
#include "UVLUserVL.h"
#include "WindowTestSupport.h"

#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace WindowTest;

namespace {

// Fixture for the event list, with a second user besides the base's User, so that a filter by user
// has somebody else's events to leave out.
class CalendarEventList : public TCalendarWindowTest<>
{
protected:
    void SetUp() override
    {
        TCalendarWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        Other = NewNamed<TUserVL>("Гость");
        AssociateFormSettings<TfrmCalendarEventList, TListSettings>(manager);
        RegisterCalendarEventList(manager);
        // The list's calendar button opens this form, and the menu test expects the two fast
        // entries below to be enabled, so all three have to be registered.
        RegisterCalendarForm(manager);
        RegisterProgramForms({"CalendarFastIncomeCard", "CalendarFastExpenseCard"});
    }
    // Saves a daily note that began ten days ago, so it has already started whichever end is
    // given. A null end leaves it open, and user 0 saves it as nobody's.
    static void SaveNote(const QString &subject, const TVariant &end, TId user)
    {
        TCalendarEvent e;
        e.SetAttrValue("SubjectType", "CalendarNote");
        e.SetAttrValue("Periodicity", qint32(ptDaily));
        e.SetAttrValue("StartDate", TDateTime(Date().Value - 10));
        e.SetAttrValue("EndDate", end);
        e.SetAttrValue("UserVL", user ? TVariant(user) : TVariant::Null());
        e.GetSubject()->SetAttrValue("Subject", subject);
        e.Save();
    }
    // Sorted by name, so the expected lists in the tests are written in alphabetical order
    // whatever order the window uses.
    static QStringList Listed(TfrmCalendarEventList *list)
    {
        QStringList names;
        for (int i = 0; list->Collection()->HasItem(i); ++i)
            names << list->Collection()->GetItem(i)->GetAttrValue("SubjectName").AsString();
        names.sort();
        return names;
    }
    TId Other = 0;
};

TEST_F(CalendarEventList, FiltersByValidityUserAndBoundType)
{
    // The four notes cover the edges: ended yesterday, ending today, owned by nobody and owned by
    // the other user. The last two have no end.
    SaveNote("Вчера", TDateTime(Date().Value - 1), User);
    SaveNote("Сегодня", Date(), User);
    SaveNote("Ничья", TVariant::Null(), 0);
    SaveNote("Чужая", TVariant::Null(), Other);
    TfrmList *opened = nullptr;
    manager.OpenForm("CalendarEventList", QString(), nullptr, opened);
    PumpEvents();
    // The cast gives null for a form that did not open as well as for one of another class, so a
    // single assertion is enough.
    auto *list = dynamic_cast<TfrmCalendarEventList *>(opened);
    ASSERT_TRUE(list);
    EXPECT_EQ(Listed(list), (QStringList{"Вчера", "Ничья", "Сегодня", "Чужая"}));

    struct TCase
    {
        const char *What;
        TVariant SubjectType, UserVL;
        bool ValidOnly;
        QStringList Expected;
    };
    // "Valid only" drops just the note that ended yesterday, so the end date itself still counts
    // as valid. Choosing a user keeps that user's two notes and the ownerless one. In the last
    // case the whole string has to be compared as a value, and since no event has such a type the
    // list is empty.
    const TCase cases[] = {
        {"valid only", TVariant::Null(), TVariant::Null(), true, {"Ничья", "Сегодня", "Чужая"}},
        {"a user and nobody's", TVariant::Null(), User, false, {"Вчера", "Ничья", "Сегодня"}},
        {"the type", "CalendarNote", TVariant::Null(), false, {"Вчера", "Ничья", "Сегодня", "Чужая"}},
        {"a type with a quote", "Calendar'Note) OR (1 = 1", TVariant::Null(), false, {}},
    };
    for (const TCase &c : cases) {
        TCalendarEventListFilter *f = list->GetFilter();
        // The three attributes change as one group. Every case sets all of them, so nothing is
        // left over from the case before.
        f->BeginChange();
        f->SetAttrValue("SubjectType", c.SubjectType);
        f->SetAttrValue("UserVL", c.UserVL);
        f->SetAttrValue("ValidOnly", c.ValidOnly);
        f->EndChange();
        PumpEvents();
        EXPECT_EQ(Listed(list), c.Expected) << c.What;
    }
}

TEST_F(CalendarEventList, ListedEventsShowTheirNextDateAndTheNewMenu)
{
    SaveNote("Сегодня", Date(), User);
    TfrmList *opened = nullptr;
    manager.OpenForm("CalendarEventList", QString(), nullptr, opened);
    PumpEvents();
    auto *list = dynamic_cast<TfrmCalendarEventList *>(opened);
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->Collection()->HasItem(0));
    // The note runs daily from ten days ago until today, so today is the only date it has left.
    // Comparing as text ignores any time of day.
    EXPECT_EQ(DateToStr(list->Collection()->GetItem(0)->GetAttrValue("NextDate").AsDateTime()), DateToStr(Date()));
    // Turns the menu into plain strings, with "-" for a separator and " (off)" after a disabled
    // entry, so one comparison checks order, captions and enabled state.
    QStringList items;
    for (QAction *a : list->pmNew->actions())
        items << (a->isSeparator() ? QString("-") : a->text()) + (a->isEnabled() ? "" : " (off)");
    EXPECT_EQ(items, (QStringList{"Заметка", "Планируемый доход", "Планируемый расход", "Планируемый перевод", "-",
                                  "Быстрый доход", "Быстрый расход"}));
    Shot(list, "calendar_event_list.png");
    Click(list->btnCalendar);
    PumpEvents();
    EXPECT_EQ(manager.FindInstances("CalendarForm", QString()).size(), 1);
}

} // namespace
