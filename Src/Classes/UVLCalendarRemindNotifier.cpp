/*
 * Shows the cards of calendar objects that have come due and keeps a check armed for the next
 * moment to look. A rearming check walks the calendar classes, opens the due cards, notes the
 * earliest later moment it met, with midnight as the limit, and has Schedule put a new timer
 * object in place of the old one. That object calls back into the notifier when its moment comes,
 * handing over the time from which to look. Change notices in between make it query the calendar
 * again and move its timer.
 */
#include "UVLCalendarRemindNotifier.h"

#include "UKApplication.h"
#include "UKDefaultSettingsManager.h"
#include "UKSysUtils.h"
#include "UVLCalendar.h"
#include "UVLCalendarObjectCardManager.h"
#include "UVLCalendarRemindDefaultSettings.h"
#include "UVLUserVL.h"

#include <QTimer>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {
qint64 UVLCalendarRemindNotifierMsBetween(TDateTime from, TDateTime to)
{
    // TDateTime counts days, so half an hour, about 0.0208333, becomes 1800000. Rounding instead
    // of truncating keeps a binary fraction from costing a millisecond.
    return qint64(std::llround((to - from) * 86400000.0));
}

TCalendar UVLCalendarRemindNotifierDueCalendar(const QList<ICalendarObjectClassPtr> &classes, TDateTime first,
                                               TDateTime last)
{
    return TCalendar({CurrentUserId()}, classes, 0, 0, TVariant(false), TVariant(false), first, last);
}
} // namespace

TCalendarRemindCheckSchedule::TCalendarRemindCheckSchedule(TCalendarRemindNotifier *notifier, TDateTime since,
                                                           TDateTime due, QObject *parent)
    : QObject(parent)
    , m_notifier(notifier)
    , m_since(since)
    , m_due(due)
    , m_timer(new QTimer(this))
    , m_wallClock(new QTimer(this))
{
    m_timer->setSingleShot(true);
    // A coarse timer may be 5 % late: minutes on an interval of hours.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] { Timeout(); });
    m_wallClock->setInterval(WallClockMs);
    connect(m_wallClock, &QTimer::timeout, this, [this] { CheckWallClock(); });
    m_wallClock->start();
    // A due moment already past gives a negative number, which is clamped to 0, so the check runs
    // as soon as the event loop is reached.
    SetTimerInterval(UVLCalendarRemindNotifierMsBetween(Now(), due));
    // The list is kept because Detach has to unsubscribe the same tables.
    m_tables = GetCalendarClassesRegistry().GetRepositoryNames();
    GetNotifier().SubscribeMany(m_tables, TNotificationHandler::Of(this, &TCalendarRemindCheckSchedule::Recheck));
}

TCalendarRemindCheckSchedule::~TCalendarRemindCheckSchedule()
{
    // A replaced schedule was detached before. Its table list is empty by then, so this second
    // call has nothing left to unsubscribe.
    Detach();
}

void TCalendarRemindCheckSchedule::Detach()
{
    m_timer->stop();
    m_wallClock->stop();
    GetNotifier().UnsubscribeMany(m_tables, TNotificationHandler::Of(this, &TCalendarRemindCheckSchedule::Recheck));
    m_tables.clear();
}

void TCalendarRemindCheckSchedule::CheckWallClock()
{
    // Timeout stops the timer first, so the activity test keeps a check that has already started
    // from being started again by the minute timer.
    if (m_timer->isActive() && Now().Value >= m_armedFor.Value)
        Timeout();
}

void TCalendarRemindCheckSchedule::SetTimerInterval(qint64 ms)
{
    m_timer->stop();
    const int interval = int(std::clamp<qint64>(ms, 0, INT_MAX));
    // Computed from the clamped interval, so that the wall-clock look and the timer wait for the
    // same moment.
    m_armedFor = TDateTime(Now().Value + interval / 86400000.0);
    m_timer->start(interval);
}

void TCalendarRemindCheckSchedule::Recheck(const TNotification &)
{
    MoveToNextObject();
}

void TCalendarRemindCheckSchedule::MoveToNextObject()
{
    const TDateTime now = Now();
    // m_due stays as it was when the timer moves, so a later notice can still push the timer back
    // to a later object.
    const TCalendar calendar = UVLCalendarRemindNotifierDueCalendar({}, now, m_due);
    // Sorted by date and time: the first one after now is the next due.
    for (const TCalendarObject *object : calendar.GetObjectsBetween(now, m_due))
        if (object->DateTime.Value > now.Value) {
            SetTimerInterval(UVLCalendarRemindNotifierMsBetween(now, object->DateTime));
            return;
        }
}

void TCalendarRemindCheckSchedule::Timeout()
{
    m_timer->stop();
    // The check frees this schedule later: nothing of it is used after the call.
    TCalendarRemindNotifier *notifier = m_notifier;
    const TDateTime since = m_since;
    RunGuarded(nullptr, [notifier, since] { notifier->CheckReminders(true, since); });
}

TCalendarRemindNotifier::TCalendarRemindNotifier() = default;

// m_schedules frees the current schedule and any replaced one still waiting.
TCalendarRemindNotifier::~TCalendarRemindNotifier() = default;

void TCalendarRemindNotifier::CheckReminders()
{
    // A zero date lies before any life span window, so the life spans alone decide how far back
    // this check looks.
    CheckReminders(true, TDateTime());
}

void TCalendarRemindNotifier::CheckReminders(bool rearm, TDateTime since)
{
    const TDateTime now = Now();
    const TDateTime today = DateOf(now);
    TDateTime nextDue = today + 1;
    auto *settings = GetDefaultSettingsManager()->GetNode<TCalendarRemindDefaultSettings>();
    try {
        for (const ICalendarObjectClassPtr &cls : GetCalendarClassesRegistry().GetItems()) {
            const qint32 lifeSpan = settings->GetLifeSpanItem(cls->GetName())->LifeSpan;
            // The later bound wins. With a life span of 5, a first check starts at midnight five
            // days ago, while one with Since at 09:00 today starts at 09:00.
            const TDateTime windowStart(qMax(since.Value, (today - lifeSpan).Value));
            const TCalendar calendar = UVLCalendarRemindNotifierDueCalendar({cls}, windowStart, now);
            for (TCalendarObject *object : calendar.GetObjectsBetween(windowStart, now)) {
                // An object later today opens no card but pulls the next check forward: of two at
                // 15:00 and 17:00, 15:00 is kept.
                if (object->DateTime.Value <= now.Value)
                    GetCalendarObjectCardManagerRegistry().ShowCard(object);
                else if (DateOf(object->DateTime).Value == today.Value && object->DateTime.Value < nextDue.Value)
                    nextDue = object->DateTime;
            }
        }
    } catch (...) {
        // Arming has to come before the rethrow, since nothing after it runs here. Since is passed
        // on unchanged instead of now.
        if (rearm)
            ScheduleAfterFailure(since, today + 1);
        throw;
    }
    // The time read at the start becomes the next Since, so an object that falls due while the
    // cards are being opened lies in the next window.
    if (rearm)
        Schedule(now, nextDue);
}

void TCalendarRemindNotifier::ScheduleAfterFailure(TDateTime since, TDateTime due)
{
    Schedule(since, due);
    try {
        // The broken-off loop may not have seen all classes, so the next moment is looked up
        // afresh.
        m_schedule->MoveToNextObject();
    } catch (...) {
        // The check's own failure is what the user is told; the schedule keeps midnight.
    }
}

void TCalendarRemindNotifier::Schedule(TDateTime since, TDateTime due)
{
    if (TCalendarRemindCheckSchedule *old = m_schedule) {
        // Its own timeout may be running this.
        old->Detach();
        old->deleteLater();
    }
    m_schedule = new TCalendarRemindCheckSchedule(this, since, due, &m_schedules);
}

std::unique_ptr<TMainWindowRemindNotifier> CreateCalendarRemindNotifier()
{
    return std::make_unique<TCalendarRemindNotifier>();
}

namespace {
const bool UVLCalendarRemindNotifierRegistered = (RegisterRemindNotifierFactory(CreateCalendarRemindNotifier), true);
} // namespace

#include "moc_UVLCalendarRemindNotifier.cpp"
