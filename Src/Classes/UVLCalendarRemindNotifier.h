#pragma once
// The reminder notifier: pops up the card of every calendar object that has
// become due and arranges to look again when the next one is due, at the
// latest at the next midnight; stored changes of any calendar class re-arm it.

#include "UKNotifier.h"
#include "UKSysTypes.h"
#include "UVLRemindNotifierIntf.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class QTimer;
class TCalendarRemindNotifier;

// One armed check. Its timer counts waking time only, so a look at the wall
// clock once a minute runs the check whose moment passed while the machine slept.
class TCalendarRemindCheckSchedule : public QObject
{
    Q_OBJECT
public:
    TCalendarRemindCheckSchedule(TCalendarRemindNotifier *notifier, TDateTime since, TDateTime due,
                                 QObject *parent = nullptr);
    ~TCalendarRemindCheckSchedule() override;

    TDateTime Since() const { return m_since; }
    TDateTime Due() const { return m_due; }
    QTimer *Timer() const { return m_timer; }

    // Some calendar object was inserted, changed or deleted: the timer moves
    // to the earliest object after now up to the end of Due's day.
    void Recheck(const TNotification &notification);
    // Clamped to the timer's range.
    void SetTimerInterval(qint64 ms);
    // The timer's check, with this schedule's Since; it replaces this schedule.
    void Timeout();
    // Replaced: neither the timer nor the notices reach it any more.
    void Detach();
    // The check runs now when the wall clock has passed the moment the timer waits for.
    void CheckWallClock();
    QTimer *WallClockTimer() const { return m_wallClock; }
    static constexpr int WallClockMs = 60000;
    // The timer moves to the earliest object after now up to the end of Due's day; none: it stays.
    void MoveToNextObject();

private:
    TCalendarRemindNotifier *m_notifier;
    TDateTime m_since, m_due;
    TDateTime m_armedFor; // the wall-clock moment the timer waits for
    QTimer *m_timer;
    QTimer *m_wallClock;
    QStringList m_tables;
};

class TCalendarRemindNotifier : public TMainWindowRemindNotifier
{
public:
    TCalendarRemindNotifier();
    ~TCalendarRemindNotifier() override;

    // The main window's first check: everything due within the life spans.
    void CheckReminders() override;
    // Shows the due objects since Since; with Rearm, schedules the next check.
    void CheckReminders(bool rearm, TDateTime since);
    // Replaces the current schedule.
    void Schedule(TDateTime since, TDateTime due);
    // Nil before the first rearming check.
    TCalendarRemindCheckSchedule *CurrentSchedule() const { return m_schedule; }

private:
    // A failed check leaves the next one armed from the same Since, so that it shows what this one missed.
    void ScheduleAfterFailure(TDateTime since, TDateTime due);
    // Parent of the schedules, so that one replaced but not yet freed goes with the notifier.
    QObject m_schedules;
    QPointer<TCalendarRemindCheckSchedule> m_schedule;
};

// The main window's notifier (its registered factory).
std::unique_ptr<TMainWindowRemindNotifier> CreateCalendarRemindNotifier();
