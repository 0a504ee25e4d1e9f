// The reminder notifier over real reminder cards, with the clock pinned: no
// test waits for real time, each reads the armed interval and fires the check.
#include "../CustomForms/RemindCardTestEnv.h"
#include "../../editors/EditorTestSupport.h"
#include "UKDefaultSettingsManager.h"
#include "UVLCalendarRemindDefaultSettings.h"
#include "UVLCalendarRemindNotifier.h"

#include <QPushButton>
#include <QTimer>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>

using namespace WindowTest;

namespace {

class CalendarRemindNotifier : public TRemindCardTest
{
protected:
    void TearDown() override
    {
        Notifier.reset();
        TRemindCardTest::TearDown();
    }
    TCalendarRemindCheckSchedule *Schedule() const { return Notifier->CurrentSchedule(); }
    // Milliseconds from now to the moment.
    qint64 MsTo(TDateTime moment) const { return qint64(std::llround((moment - Clock) * 86400000.0)); }
    // The clock reaches the moment and the timer fires.
    void FireAt(TDateTime moment)
    {
        SetClock(moment);
        Schedule()->Timeout();
        PumpEvents();
    }

    std::unique_ptr<TCalendarRemindNotifier> Notifier = std::make_unique<TCalendarRemindNotifier>();
};

TEST_F(CalendarRemindNotifier, TheFirstCheckPopsUpWhatIsDueWithinTheLifeSpanForThisUser)
{
    TUserVL other;
    other.SetAttrValue("Name", "Борис");
    other.Save();
    SaveNote("3 дня назад", Today() - 3 + At(9, 0), ptOnce, User);
    SaveNote("6 дней назад", Today() - 6 + At(9, 0), ptOnce, User);
    SaveNote("Чужое", Today() - 1 + At(9, 0), ptOnce, other.Id());
    SaveNote("Общее", Today() - 1 + At(9, 0));
    SaveNote("Сегодня позже", Today() + At(15, 0), ptOnce, User);
    SaveRemind(SaveNote("Выполненное", Today() - 1 + At(9, 0), ptOnce, User), Today() - 1, true);

    struct TCase
    {
        qint32 LifeSpan;
        QStringList Topics;
    };
    for (const TCase &c : {TCase{5, {"3 дня назад", "Общее"}}, TCase{7, {"3 дня назад", "6 дней назад", "Общее"}}}) {
        SCOPED_TRACE(c.LifeSpan);
        CloseAllForms();
        auto *settings = GetDefaultSettingsManager()->GetNode<TCalendarRemindDefaultSettings>();
        settings->GetLifeSpanItem("CalendarNote")->SetAttrValue("LifeSpan", c.LifeSpan);
        Notifier->CheckReminders(false, TDateTime());
        EXPECT_EQ(OpenTopics(), c.Topics);
        // A second check brings the open cards forward and opens none twice.
        Notifier->CheckReminders(false, TDateTime());
        EXPECT_EQ(OpenTopics(), c.Topics);
    }
    EXPECT_FALSE(Schedule());
}

TEST_F(CalendarRemindNotifier, TheNextCheckIsArmedForTheNextObjectOfTodayOrMidnight)
{
    // Nothing later today: the next midnight.
    Notifier->CheckReminders();
    ASSERT_TRUE(Schedule());
    EXPECT_TRUE(Schedule()->Timer()->isActive());
    EXPECT_TRUE(Schedule()->Timer()->isSingleShot());
    EXPECT_EQ(Schedule()->Timer()->interval(), MsTo(Today() + 1));
    EXPECT_EQ(Schedule()->Timer()->interval(), 48600000); // 13 h 30 min
    EXPECT_EQ(DateTimeToStr(Schedule()->Due()), DateTimeToStr(Today() + 1));

    // An object at 15:00 (tomorrow's do not count): 15:00.
    SaveNote("Завтра", Today() + 1 + At(8, 0), ptOnce, User);
    SaveNote("В три", Today() + At(15, 0), ptOnce, User);
    Notifier->CheckReminders(true, Clock);
    EXPECT_EQ(Schedule()->Timer()->interval(), 16200000);
    EXPECT_EQ(DateTimeToStr(Schedule()->Due()), DateTimeToStr(Today() + At(15, 0)));
}

TEST_F(CalendarRemindNotifier, ASnoozedReminderRearmsTheTimerAndReopensWhenItFires)
{
    const TId event = SaveNote("Лекарство", Today() + At(9, 0), ptOnce, User);
    Notifier->CheckReminders();
    ASSERT_EQ(OpenCards().size(), 1);
    const qint64 midnight = MsTo(Today() + 1);
    EXPECT_EQ(Schedule()->Timer()->interval(), midnight);

    // Snoozed to 15:00 in its card and saved: the change notice moves the timer.
    TfrmCalendarRemindCard *card = OpenCards().first();
    card->GetRemind()->SetAttrValue("DelayedTime", TDateTime(At(15, 0)));
    Click(card->btnOK);
    PumpEvents();
    EXPECT_TRUE(OpenCards().isEmpty());
    EXPECT_EQ(Schedule()->Timer()->interval(), 16200000);
    EXPECT_EQ(DateTimeToStr(Schedule()->Due()), DateTimeToStr(Today() + 1)); // Due itself stays

    QPointer<TCalendarRemindCheckSchedule> fired = Schedule();
    FireAt(Today() + At(15, 0));
    EXPECT_EQ(OpenTopics(), QStringList{"Лекарство"});
    EXPECT_EQ(OpenCards().first()->GetRemind()->CalendarEvent(), event);
    EXPECT_FALSE(OpenCards().first()->GetRemind()->IsNew());
    // The fired schedule was replaced and freed; the new one starts from this check.
    EXPECT_TRUE(fired.isNull());
    ASSERT_TRUE(Schedule());
    EXPECT_EQ(DateTimeToStr(Schedule()->Since()), DateTimeToStr(Today() + At(15, 0)));
    EXPECT_EQ(Schedule()->Timer()->interval(), 32400000);
}

TEST_F(CalendarRemindNotifier, AnObjectSavedForTomorrowMovesTheTimerAndThatCheckCoversAllSinceTheLast)
{
    Notifier->CheckReminders();
    const qint64 midnight = MsTo(Today() + 1);
    ASSERT_EQ(Schedule()->Timer()->interval(), midnight);

    SetClock(Today() + At(10, 40));
    // Past already when saved: no timer change, but the next check shows it.
    SaveNote("Забытое", Today() + At(10, 35), ptOnce, User);
    EXPECT_EQ(Schedule()->Timer()->interval(), midnight);
    SaveNote("Утром", Today() + 1 + At(9, 0), ptOnce, User);
    EXPECT_EQ(Schedule()->Timer()->interval(), MsTo(Today() + 1 + At(9, 0)));
    EXPECT_TRUE(OpenCards().isEmpty());

    FireAt(Today() + 1 + At(9, 0));
    EXPECT_EQ(OpenTopics(), (QStringList{"Забытое", "Утром"}));
    EXPECT_EQ(DateTimeToStr(Schedule()->Due()), DateTimeToStr(Today() + 2));
}

TEST_F(CalendarRemindNotifier, SchedulesReplacedByTheirOwnTimeoutAreFreedAndUnsubscribed)
{
    const QString table = "CalendarRemind";
    const int before = GetNotifier().SubscriberCount(table);
    Notifier->CheckReminders();
    EXPECT_EQ(GetNotifier().SubscriberCount(table), before + 1);
    QList<QPointer<TCalendarRemindCheckSchedule>> fired;
    for (int day = 1; day <= 3; ++day) {
        fired << Schedule();
        FireAt(Today() + day);
        EXPECT_EQ(GetNotifier().SubscriberCount(table), before + 1);
    }
    for (const QPointer<TCalendarRemindCheckSchedule> &s : fired)
        EXPECT_TRUE(s.isNull());
    QPointer<TCalendarRemindCheckSchedule> last = Schedule();
    Notifier.reset();
    EXPECT_TRUE(last.isNull());
    EXPECT_EQ(GetNotifier().SubscriberCount(table), before);
}

TEST_F(CalendarRemindNotifier, AnIntervalBeyondTheTimersRangeIsClamped)
{
    Notifier->CheckReminders();
    Schedule()->SetTimerInterval(qint64(60) * 24 * 3600 * 1000);
    EXPECT_EQ(Schedule()->Timer()->interval(), INT_MAX);
    Schedule()->SetTimerInterval(-5);
    EXPECT_EQ(Schedule()->Timer()->interval(), 0);
}

// The machine sleeps from 11:00 to 16:00: the timer, which counts only waking
// time, still waits; the next look at the wall clock brings what fell due.
TEST_F(CalendarRemindNotifier, AReminderDueDuringASleepComesAtTheNextLookAtTheClock)
{
    SaveNote("Врач", Today() + At(15, 0), ptOnce, User);
    Notifier->CheckReminders();
    ASSERT_TRUE(Schedule());
    EXPECT_EQ(Schedule()->Timer()->interval(), MsTo(Today() + At(15, 0)));
    EXPECT_TRUE(Schedule()->WallClockTimer()->isActive());
    SetClock(Today() + At(14, 59));
    Schedule()->CheckWallClock();
    PumpEvents();
    EXPECT_TRUE(OpenCards().isEmpty());

    SetClock(Today() + At(16, 0));
    QPointer<TCalendarRemindCheckSchedule> slept = Schedule();
    Schedule()->CheckWallClock();
    PumpEvents();
    EXPECT_EQ(OpenTopics(), QStringList{"Врач"});
    // That look was the check: the schedule was replaced from 16:00 on, armed for midnight.
    EXPECT_TRUE(slept.isNull());
    ASSERT_TRUE(Schedule());
    EXPECT_EQ(DateTimeToStr(Schedule()->Since()), DateTimeToStr(Today() + At(16, 0)));
    EXPECT_EQ(Schedule()->Timer()->interval(), MsTo(Today() + 1));
}

// A check that fails (here its card cannot open) is reported, and the next one
// runs as scheduled and shows what the failed one missed.
TEST_F(CalendarRemindNotifier, AFailedCheckIsFollowedByTheNextOnSchedule)
{
    SaveNote("Первое", Today() + At(11, 0), ptOnce, User);
    SaveNote("Второе", Today() + At(12, 0), ptOnce, User);
    Notifier->CheckReminders();
    ASSERT_EQ(Schedule()->Timer()->interval(), MsTo(Today() + At(11, 0)));
    TCaughtExceptions caught;
    {
        class TFailingCards : public ICalendarObjectCardManager
        {
        public:
            void ShowCard(TCalendarObject *) override { throw EKernel(QStringLiteral("Карточка не открылась")); }
        };
        TCardManagerStandIn failing(TRemindCalendarObject::StaticClass(), std::make_shared<TFailingCards>());
        FireAt(Today() + At(11, 0));
    }
    EXPECT_EQ(caught.Messages, QStringList{"Карточка не открылась"});
    EXPECT_TRUE(OpenCards().isEmpty());
    ASSERT_TRUE(Schedule());
    EXPECT_TRUE(Schedule()->Timer()->isActive());
    EXPECT_EQ(Schedule()->Timer()->interval(), MsTo(Today() + At(12, 0)));

    FireAt(Today() + At(12, 0));
    EXPECT_EQ(OpenTopics(), (QStringList{"Второе", "Первое"}));
    EXPECT_EQ(Schedule()->Timer()->interval(), MsTo(Today() + 1));
}

} // namespace
