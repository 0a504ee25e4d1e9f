/*
 * Finds the day on which a selected calendar event next appears. The constructor turns the
 * generator's condition into two reminder queries, one for the earliest postponed date per event
 * and one for the days generated reminders have taken. GetNextDate then steps through the event's
 * recurrence past the taken days and returns the earlier of the two results. m_walk keeps the
 * place in the reminder list between the IsFree calls of one walk.
 */
#include "UVLCalendarEventNextDateProvider.h"

#include "UKQueryWorks.h"
#include "UKSysUtils.h"
#include "UKUtil.h"
#include "UVLCalendarRemind.h"

void BindCalendarConditionParams(IQuery &query, const TCalendarConditionParams &params)
{
    for (const auto &[name, value] : params)
        if (query.FindParam(name) >= 0)
            query.SetParamValueByName(name, value);
}

void TCalendarEventCardConditionGenerator::GetCondition(const QString &prefix, QString &text,
                                                        TCalendarConditionParams &params)
{
    // A condition that is false for every row keeps the SQL valid and selects nothing; its text
    // names no parameter, so none is added.
    if (m_eventId == 0) {
        text = QStringLiteral("1 = 0");
        return;
    }
    text = prefix + QStringLiteral("Id = :CardEventId");
    params.append({QStringLiteral("CardEventId"), m_eventId});
}

TCalendarEventNextDateProvider::TCalendarEventNextDateProvider(const ICalendarEventConditionGeneratorPtr &generator,
                                                               const IStoragePtr &storage)
    : m_today(Date())
{
    const IStoragePtr db = ::GetStorage(storage);
    QString events;
    TCalendarConditionParams params;
    generator->GetCondition(QStringLiteral("CalendarEvent-*"), events, params);
    params.append({QStringLiteral("NextDateToday"), m_today});

    auto pending = std::make_shared<TSelectQueryText>(TCalendarRemind::GetTableName());
    pending->SetFields(QStringLiteral("CalendarEvent, MIN(DelayedDate)"));
    pending->SetWhere(
        AndConditions(QStringLiteral("DelayedDate >= :NextDateToday AND Deleted = 0 AND Executed = 0"), events));
    pending->SetGroupBy(QStringLiteral("CalendarEvent"));
    IQueryPtr q = db->CreateQuery(pending);
    BindCalendarConditionParams(*q, params);
    q->Execute();
    while (q->Next())
        m_pending.insert(q->GetValue(0).AsInt64(), DateOf(q->GetValue(1).AsDateTime()));

    m_reminds = TStoredRecordCollection::CreateInStorage<TStoredRecordCollection>(db, TCalendarRemind::CoatedClass());
    m_reminds->SetPageSize(1);
    // This condition does not test Deleted or Executed as the one above does, so a deleted or
    // executed reminder still takes its day.
    IQueryPtr stored = TCalendarRemind::StoredClass()->CreateSelectQuery(
        QStringLiteral("GeneratedDate"), AndConditions(QStringLiteral("GeneratedDate >= :NextDateToday"), events), db);
    BindCalendarConditionParams(*stored, params);
    m_reminds->OpenQuery(stored);
}

TCalendarEventNextDateProvider::~TCalendarEventNextDateProvider() = default;

// A daily event asked on the 10th, with reminders generated for the 10th and 11th, gets the 12th.
// If one of them is postponed to the 11th, the walk stops at the 12th and the 11th is returned.
// Null means neither exists.
TVariant TCalendarEventNextDateProvider::GetNextDate(const TCalendarEvent &event)
{
    const auto found = m_pending.constFind(event.Id());
    const TVariant pending = found == m_pending.constEnd() ? TVariant::Null() : TVariant(found.value());
    TDateTime from = m_today;
    m_walk = 0;
    TVariant occurrence;
    forever {
        occurrence = event.GetNextOccurrence(from);
        if (occurrence.IsNull())
            break;
        // A postponed reminder before it wins anyway; the walk need not pass it.
        if (!pending.IsNull() && DateOf(occurrence.AsDateTime()).Value > pending.AsDateTime().Value)
            break;
        from = TDateTime(DateOf(occurrence.AsDateTime()).Value + 1);
        if (IsFree(event, DateOf(occurrence.AsDateTime())))
            break;
    }
    if (pending.IsNull())
        return occurrence;
    if (occurrence.IsNull() || pending.AsDateTime().Value <= DateOf(occurrence.AsDateTime()).Value)
        return pending;
    return occurrence;
}

// The position never moves back within a walk, so dates must be asked in rising order and the
// reminders must come by ascending GeneratedDate. It stays on the reminder that settled the
// answer, as a later date may need comparing with it.
bool TCalendarEventNextDateProvider::IsFree(const TCalendarEvent &event, TDateTime date)
{
    if (event.IsNew())
        return true;
    for (; m_reminds->HasItem(m_walk); ++m_walk) {
        auto *r = static_cast<TCalendarRemind *>(m_reminds->GetItem(m_walk));
        if (r->CalendarEvent() != event.Id())
            continue;
        const double generated = DateOf(r->GeneratedDate).Value;
        if (generated < date.Value)
            continue;
        return generated > date.Value;
    }
    return true;
}
