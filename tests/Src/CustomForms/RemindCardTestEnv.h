#pragma once
// The reminder cards' test bed: the calendar windows' bed with the clock
// pinned (Wednesday 13 March 2024, 10:30 unless a test moves it), the reminder
// card manager opening its cards in the test's host, and note events.

#include "CalendarWindowTestEnv.h"
#include "../Classes/CalendarRemindTestUtils.h"
#include "UKSysClock.h"
#include "UKSysUtils.h"
#include "UVLCalendarEvent.h"
#include "UVLCalendarRemind.h"
#include "UVLCalendarRemindCard.h"
#include "WindowTestSupport.h"

class TRemindCardTest : public TCalendarWindowTest<>
{
protected:
    void SetUp() override
    {
        TCalendarWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        RegisterProgramForms({"CalendarRemindCard", "CalendarEventCard"});
        Cards = std::make_shared<TCalendarRemindCardManager>(manager);
        StandIn = std::make_unique<TCardManagerStandIn>(TRemindCalendarObject::StaticClass(), Cards);
        SetClock(Today() + At(10, 30));
    }
    void TearDown() override
    {
        CloseAllForms();
        StandIn.reset();
        Cards.reset();
        SetSystemClock(nullptr);
        TCalendarWindowTest::TearDown();
    }

    static TDateTime Today() { return EncodeDate(2024, 3, 13); }
    static double At(int hour, int minute) { return (hour * 60 + minute) / 1440.0; }
    void SetClock(TDateTime moment)
    {
        Clock = moment;
        SetSystemClock([this] { return Clock; });
    }
    // A note event starting on Day, reminding at the time of Day, of the user (0: none).
    static TId SaveNote(const QString &subject, TDateTime day, qint32 periodicity = ptOnce, TId user = 0)
    {
        TCalendarEvent e;
        e.SetAttrValue("SubjectType", "CalendarNote");
        e.SetAttrValue("Periodicity", periodicity);
        e.SetAttrValue("StartDate", DateOf(day));
        e.SetAttrValue("RemindTime", TimeOf(day));
        if (user)
            e.SetAttrValue("UserVL", user);
        e.GetSubject()->SetAttrValue("Subject", subject);
        e.Save();
        return e.Id();
    }
    static std::unique_ptr<TRemindCalendarObject> Occurrence(TId event, TDateTime moment, TId remind = 0)
    {
        auto o = std::make_unique<TRemindCalendarObject>();
        o->EventId = event;
        o->RemindId = remind;
        o->DateTime = moment;
        return o;
    }
    QList<TfrmCalendarRemindCard *> OpenCards() const
    {
        QList<TfrmCalendarRemindCard *> cards;
        for (TfrmUnique *f : manager.AllInstances())
            if (auto *c = qobject_cast<TfrmCalendarRemindCard *>(f); c && !c->IsForceClosing())
                cards << c;
        return cards;
    }
    // The topics of the open reminder cards' events.
    QStringList OpenTopics() const
    {
        QStringList topics;
        for (TfrmCalendarRemindCard *c : OpenCards())
            topics << c->GetEvent()->GetSubject()->GetAttrValue("Subject").AsString();
        topics.sort();
        return topics;
    }
    int StoredReminds() { return Cell("SELECT COUNT(*) FROM CalendarRemind").AsInteger(); }

    TDateTime Clock;
    std::shared_ptr<TCalendarRemindCardManager> Cards;
    std::unique_ptr<TCardManagerStandIn> StandIn;
};
