#pragma once
// The next appearance of calendar events: the next occurrence that no stored
// reminder has taken, or an earlier postponed reminder. One provider reads the
// reminders of every event its condition selects at once, so a list of events
// asks the database twice, not twice per event.

#include "UKStoredRecord.h"
#include "UVLCalendarEvent.h"

#include <QHash>
#include <QList>
#include <QPair>

// Named parameters of a condition with their values, bound by whoever runs it.
using TCalendarConditionParams = QList<QPair<QString, TVariant>>;

// Selects events; the columns carry the given reference-path prefix.
class ICalendarEventConditionGenerator : public IInterface
{
public:
    virtual void GetCondition(const QString &prefix, QString &text, TCalendarConditionParams &params) = 0;
};
using ICalendarEventConditionGeneratorPtr = std::shared_ptr<ICalendarEventConditionGenerator>;

// Binds the parameters the query names.
void BindCalendarConditionParams(IQuery &query, const TCalendarConditionParams &params);

// One event by its id; nothing for an unstored one.
class TCalendarEventCardConditionGenerator : public ICalendarEventConditionGenerator
{
public:
    explicit TCalendarEventCardConditionGenerator(TId eventId) : m_eventId(eventId) {}
    void GetCondition(const QString &prefix, QString &text, TCalendarConditionParams &params) override;

private:
    TId m_eventId;
};

class TCalendarEventNextDateProvider : public ICalendarEventNextDateProvider
{
public:
    // Reads the reminders as they stand today.
    TCalendarEventNextDateProvider(const ICalendarEventConditionGeneratorPtr &generator,
                                   const IStoragePtr &storage = nullptr);
    ~TCalendarEventNextDateProvider() override;
    TVariant GetNextDate(const TCalendarEvent &event) override;

private:
    bool IsFree(const TCalendarEvent &event, TDateTime date);

    TDateTime m_today;
    QHash<TId, TDateTime> m_pending;
    std::unique_ptr<TStoredRecordCollection> m_reminds;
    int m_walk = 0;
};
