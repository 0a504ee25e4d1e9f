/*
 * Turns calendar events into what a calendar window shows: computed occurrences that nobody has
 * stored yet, then stored reminders, each with its money lines. The iterator's constructor
 * prepares the queries, collects the days that stored reminders already cover and steps to the
 * first occurrence; Next or AddAll then drains the occurrences before the reminders. Money rows
 * are merged in one forward pass, so events, reminders and money must all come sorted by Id. A
 * stored reminder keeps GeneratedDate, the day the rule gave, apart from DelayedDate, the day it
 * is shown: the first hides the computed occurrence, the second places the reminder.
 */
#include "UVLCalendarRemind.h"

#include "UKAttrInfoTypes.h"
#include "UKCoatedObjectRegistry.h"
#include "UKException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UVLCalendarEvent.h"
#include "UVLRefBookUtil.h"

#include "UKFetchOnDemand.h"
#include "UKQueryWorks.h"

#include <algorithm>


namespace {
// The event's subject type, read with every reminder row.
const QString CalendarRemindSubjectTypeField = QStringLiteral("RemindEventSubjectType");

// The user filter on a column: ids are numbers, joined as they are.
QString CalendarRemindUserFilter(const QString &column, const TIdArray &ids)
{
    // An empty list means no restriction by user; it also avoids an "IN ()" with nothing inside.
    if (ids.isEmpty())
        return QString();
    QStringList texts;
    for (TId id : ids)
        texts << QString::number(id);
    // Rows without a user pass as well. Column UserVL with ids 3 and 7 gives " AND (UserVL IS NULL
    // OR UserVL IN (3,7))".
    return Format(u" AND (%0:s IS NULL OR %0:s IN (%1:s))", {column, texts.join(QLatin1Char(','))});
}

// " AND Executed = 0" and the like for a filter that is not Null.
QString CalendarRemindFlagFilter(const QString &column, const TVariant &filter)
{
    if (filter.IsNull())
        return QString();
    // True becomes "<> 0" and false "= 0". By SQL's comparison rules a NULL in the column
    // satisfies neither.
    return Format(u" AND %s %s 0", {column, filter.AsBoolean() ? QStringLiteral("<>") : QStringLiteral("=")});
}

// The days between two occurrences of a rule of whole steps; 0 for the others.
int CalendarRemindStep(const TVariant &periodicity, const TVariant &days)
{
    if (periodicity.IsNull())
        return 0;
    switch (periodicity.AsInteger()) {
    case ptDaily: return 1;
    case ptWeekly: return 7;
    // A missing or negative day count becomes 0, the answer for uneven rules, so Advance asks
    // GetOccurrence instead of adding a step.
    case ptCustom: return days.IsNull() ? 0 : std::max(days.AsInteger(), 0);
    default: return 0;
    }
}

// Every entry yields the same six columns in the same order, which the parts of the union need. An
// empty Account, for example, becomes "CAST(NULL AS BIGINT) Account".
QString CalendarRemindMoneyFields(const TRemindCalendarFinanceFields &f)
{
    // Names and expressions are paired by index, so both lists must keep the same order. TakeMoney
    // reads the columns by these names.
    const QStringList names = {QStringLiteral("IsIncome"), QStringLiteral("Val"),  QStringLiteral("MoneyType"),
                               QStringLiteral("Account"),  QStringLiteral("Comm"), QStringLiteral("Organization")};
    const QStringList exprs = {f.IsIncome, f.Val, f.MoneyType, f.Account, f.Comm, f.Organization};
    QStringList parts;
    // Typed, so that a union whose parts all lack a value still has a column type.
    for (int i = 0; i < names.size(); ++i) {
        // Index 1 is Val, the one amount; the other columns are read as whole numbers or flags.
        // Moving Val in the lists means changing this index too.
        const QString none =
            i == 1 ? QStringLiteral("CAST(NULL AS DOUBLE PRECISION)") : QStringLiteral("CAST(NULL AS BIGINT)");
        parts << (exprs.at(i).isEmpty() ? none : exprs.at(i)) + QLatin1Char(' ') + names.at(i);
    }
    return parts.join(QStringLiteral(", "));
}
} // namespace

void TCalendarRemind::InitAttrInfo(TAttrInfo *info)
{
    TVersionedObject::InitAttrInfo(info);
    SetStringAttrLengths(info, {QStringLiteral("Remarks")}, {512});
}

// During direct edit the event can be set while it is still 0, or set again to the same value;
// another value trips the assertion. Outside direct edit the value is stored unchecked.
void TCalendarRemind::SetCalendarEvent(TId value)
{
    KernelAssert(!IsDirectEdit() || m_calendarEvent == 0 || value == m_calendarEvent,
                 QStringLiteral("The event of a reminder never changes"));
    m_calendarEvent = value;
}

TDateTime TCalendarRemind::DueMoment() const
{
    // DateOf and TimeOf drop the unwanted half of each value, so the sum is one day plus one
    // fraction: day 45000 with 12:00 gives 45000.5.
    const double time = IsAttrNull(QStringLiteral("DelayedTime")) ? 0 : TimeOf(DelayedTime).Value;
    return TDateTime(DateOf(DelayedDate).Value + time);
}

void TCalendarRemind::InitFromEvent(const TCalendarEvent &event, TDateTime date)
{
    // Both dates start equal. Postponing moves DelayedDate, while GeneratedDate must keep naming
    // the occurrence, because the iterator and DoAfterSave match on it.
    SetAttrValue(QStringLiteral("DelayedDate"), DateOf(date));
    SetAttrValue(QStringLiteral("GeneratedDate"), DateOf(date));
    SetAttrValue(QStringLiteral("CalendarEvent"), event.Id());
    // Each entry reads "event attribute:reminder attribute"; only the time changes its name on the
    // way.
    for (const char *name : {"RemindTime:DelayedTime", "CalendarLabel:CalendarLabel", "UserVL:UserVL",
                             "Remarks:Remarks"}) {
        const QStringList pair = QString::fromLatin1(name).split(QLatin1Char(':'));
        SetAttrValue(pair.at(1), event.GetAttrValue(pair.at(0)));
    }
}

bool TCalendarRemind::IsCalcAttrNull(const QString &name) const
{
    // The name counts as not Null whatever its text, since DoAfterLoad gives it at least the
    // unnamed text.
    if (name.compare(QLatin1String("ExecutedSubjectName"), Qt::CaseInsensitive) == 0)
        return false;
    return TVersionedObject::IsCalcAttrNull(name);
}

QStringList TCalendarRemind::GetStoredFields(const TStoredRecordClass *cls, const IStoragePtr &storage)
{
    // DoAfterLoad renders from these extra columns. The subject type must carry the alias that
    // DoAfterLoad looks up, or executed reminders fall back to the unnamed text.
    return TVersionedObject::GetStoredFields(cls, storage)
           << GetCalendarEventSubjectRegistry().GetRemindAliasMap().GetAliasedFields()
           << QStringLiteral("CalendarEvent->SubjectType ") + CalendarRemindSubjectTypeField;
}

void TCalendarRemind::DoAfterLoad(const IReadDBObjectPtr &row)
{
    TVersionedObject::DoAfterLoad(row);
    // Cleared first so that loading the object again cannot keep the text of the previous row.
    m_executedSubjectName.clear();
    // A name is rendered only for executed reminders, and only if the row really has the subject
    // type column; a row read with fewer fields skips this.
    if (Executed && row && row->GetMetaData()->FindFieldIndex(CalendarRemindSubjectTypeField) >= 0) {
        const TCalendarEventSubjectRegistry &registry = GetCalendarEventSubjectRegistry();
        const auto *cls = registry.FindByType(row->GetValueByName(CalendarRemindSubjectTypeField).AsString());
        if (cls && cls->RemindDisplayTemplate)
            m_executedSubjectName =
                RenderCalendarSubjectText(cls->RemindDisplayTemplate(), row, registry.GetRemindAliasMap());
    }
    // Covers reminders not executed, unknown subject types, subjects without a template and
    // templates that render to nothing.
    if (m_executedSubjectName.isEmpty())
        m_executedSubjectName = UnnamedSubjectText();
}

void TCalendarRemind::DoAfterSave(bool wasNew)
{
    TVersionedObject::DoAfterSave(wasNew);
    // Only the first save is checked, so an existing reminder can still be saved after its event's
    // rule has changed.
    if (!wasNew)
        return;
    // The event is read again from the storage, so a change made since the reminder was built is
    // noticed. The test uses GeneratedDate, which lets a reminder postponed to a day outside the
    // rule through. An event that cannot be loaded gives the same error.
    auto event = TStoredRecord::CreateInStorage<TCalendarEvent>(Storage());
    if (!event->LoadById(m_calendarEvent, false) || !event->HasOccurrenceOn(GeneratedDate))
        RaiseGUIError(KTr("Были изменены период или диапазон действия события, породившего данное напоминание. "
                          "Сохранение невозможно"));
}

// ---------------------------------------------------------------------------
// Calendar objects

void TRemindCalendarObject::RemoveFromCalendar()
{
    // An unstored occurrence has no row to mark, so a reminder is made for its day and saved as
    // deleted. Its GeneratedDate then hides the occurrence when the calendar is next read. Being
    // new, it also passes through the check in DoAfterSave.
    TCalendarRemind r;
    if (RemindId != 0) {
        r.LoadById(RemindId);
    } else {
        TCalendarEvent event;
        event.LoadById(EventId);
        r.InitFromEvent(event, DateOf(DateTime));
    }
    r.SetAttrValue(QStringLiteral("Deleted"), true);
    r.Save();
}

TRemindCalendarObjectClass::TRemindCalendarObjectClass(const TStoredRecordClass *subjectClass,
                                                       TRemindCalendarFinanceFieldSet fields)
    : m_subjectClass(subjectClass)
    , m_fields(std::move(fields))
{
}

QString TRemindCalendarObjectClass::GetName()
{
    return m_subjectClass->GetTableName();
}

const TClass *TRemindCalendarObjectClass::GetObjectClass()
{
    return m_subjectClass->Class();
}

QStringList TRemindCalendarObjectClass::GetRepositoryNames()
{
    return {TCalendarEvent::GetTableName(), TCalendarRemind::GetTableName(), GetName()};
}

ICalendarObjectIteratorPtr TRemindCalendarObjectClass::CreateIterator(const TCalendarArgs &args)
{
    // The table name doubles as the subject type key here, so the registry must know the subject
    // under it. The iterator uses the subject and the field set only during construction and keeps
    // its own copy of the arguments.
    const TCalendarEventSubjectClass &subject = GetCalendarEventSubjectRegistry().GetByType(GetName());
    return std::make_shared<TRemindCalendarObjectIterator>(subject, m_fields, args, GetStorage());
}

TRemindCalendarObjectIterator::TRemindCalendarObjectIterator(const TCalendarEventSubjectClass &subject,
                                                             const TRemindCalendarFinanceFieldSet &fields,
                                                             const TCalendarArgs &args, const IStoragePtr &storage)
    : m_storage(storage)
    , m_args(args)
    , m_subjectType(subject.SubjectType())
    , m_eventTemplate(subject.EventDisplayTemplate ? subject.EventDisplayTemplate() : QString())
    , m_remindTemplate(subject.RemindDisplayTemplate ? subject.RemindDisplayTemplate() : QString())
{
    // The maps must know the templates before the queries below ask them for aliased fields.
    m_eventMap.AddTemplate(m_eventTemplate);
    m_remindMap.AddTemplate(m_remindTemplate);
    m_eventDisplay = CompileCalendarSubjectTemplate(m_eventTemplate);
    m_remindDisplay = CompileCalendarSubjectTemplate(m_remindTemplate);
    // An unstored occurrence is neither executed nor deleted, so events are not read when only
    // executed or only deleted objects are wanted. A Null filter does not exclude them.
    const bool readEvents = !(args.Executed.AsBoolean() && !args.Executed.IsNull())
                            && !(args.Deleted.AsBoolean() && !args.Deleted.IsNull());
    // Filters on DelayedDate, so a postponed reminder appears on its new day. Executed is a
    // parameter because the money parts below fix it to true or false, while the reminder query
    // takes the caller's filter.
    auto remindsWhere = [&](const TVariant &executed) {
        return Format(u"%0:s >= :StartDate AND %0:s <= :EndDate", {QStringLiteral("DelayedDate")})
               + Format(u" AND %s = :SubjectType", {QStringLiteral("CalendarEvent-*SubjectType")})
               + CalendarRemindUserFilter(QStringLiteral("UserVL"), args.UserIds)
               + CalendarRemindFlagFilter(QStringLiteral("Executed"), executed)
               + CalendarRemindFlagFilter(QStringLiteral("Deleted"), args.Deleted);
    };
    // Keeps events whose range overlaps the window; no EndDate means open-ended. For a window from
    // the 10th to the 16th, an event running from the 1st to the 12th passes and one starting on
    // the 17th does not.
    const QString eventsWhere = QStringLiteral("(EndDate IS NULL OR EndDate >= :StartDate) AND StartDate <= :EndDate")
                                + Format(u" AND %s = :SubjectType", {QStringLiteral("SubjectType")})
                                + CalendarRemindUserFilter(QStringLiteral("UserVL"), args.UserIds);

    auto reminds = std::make_shared<TSelectQueryText>(TCalendarRemind::GetTableName());
    reminds->SetFields((QStringList{QStringLiteral("Id, CalendarEvent, DelayedDate, DelayedTime, CalendarLabel, "
                                                   "Executed, Deleted")}
                        << m_remindMap.GetAliasedFields())
                           .join(QStringLiteral(", ")));
    reminds->SetWhere(remindsWhere(args.Executed));
    // TakeMoney relies on this order to match the money rows in a single pass.
    reminds->SetOrderBy(QStringLiteral("Id"));
    m_reminds = Prepare(reminds);

    if (readEvents) {
        auto events = std::make_shared<TSelectQueryText>(TCalendarEvent::GetTableName());
        // Advance looks these columns up by name, so a column dropped here must be dropped there
        // too.
        events->SetFields((QStringList{QStringLiteral("Id, StartDate, EndDate, Periodicity, PeriodicityDays, "
                                                      "RemindTime, CalendarLabel")}
                           << m_eventMap.GetAliasedFields())
                              .join(QStringLiteral(", ")));
        events->SetWhere(eventsWhere);
        events->SetOrderBy(QStringLiteral("Id"));
        m_events = Prepare(events);
    }

    auto money = std::make_shared<TUnionSelectQueryText>();
    // Kind is 0 for event rows and 1 for reminder rows. TakeMoney reads the first four columns by
    // position, so their order in the select matters.
    auto addPart = [&](int kind, int type, const TRemindCalendarFinanceFieldSetEntry &entry,
                       TRemindCalendarFinancePart part, const QString &table, const QString &where) {
        auto select = std::make_shared<TSelectQueryText>(table);
        const QString values = CalendarRemindMoneyFields(entry.Fields[part]);
        select->SetFields(Format(u"%0:d ObjType, %1:d FinanceType, %2:d FinanceSource, Id, %3:s",
                                 {kind, type, int(entry.FinanceSource), values}));
        select->SetWhere(where);
        money->AddPart(select, ukUnionAll);
    };
    // FinanceTypes and FinanceSources are bit masks in which the enum value is the bit number.
    const bool plan = (args.FinanceTypes & (1u << cftPlan)) != 0;
    const bool actual = (args.FinanceTypes & (1u << cftActual)) != 0;
    const bool executedAny = args.Executed.IsNull();
    for (const TRemindCalendarFinanceFieldSetEntry &entry : fields) {
        if ((args.FinanceSources & (1u << entry.FinanceSource)) == 0)
            continue;
        // With Executed Null, both the open and the executed plan parts are added; with false,
        // only the open one; with true, the executed plan and the actual lines. Event plans follow
        // readEvents, so money is not read for occurrences that will not be produced.
        if (plan && readEvents)
            addPart(0, cftPlan, entry, rfpEventPlan, TCalendarEvent::GetTableName(), eventsWhere);
        if (plan && (executedAny || !args.Executed.AsBoolean()))
            addPart(1, cftPlan, entry, rfpRemindPlan, TCalendarRemind::GetTableName(), remindsWhere(false));
        if (plan && (executedAny || args.Executed.AsBoolean()))
            addPart(1, cftPlan, entry, rfpExecutedPlan, TCalendarRemind::GetTableName(), remindsWhere(true));
        if (actual && (executedAny || args.Executed.AsBoolean()))
            addPart(1, cftActual, entry, rfpExecutedActual, TCalendarRemind::GetTableName(), remindsWhere(true));
    }
    // Without parts m_money stays empty, and the callers of TakeMoney test for that.
    if (money->PartCount() > 0) {
        // Kind comes first because all occurrences are produced before the first reminder.
        money->SetOrderBy(QStringLiteral("ObjType, Id"));
        m_money = Prepare(money);
        m_money->Execute();
        // The merge looks one row ahead, so the first row is fetched before Advance runs.
        m_moneyRow = m_money->Next();
    }

    auto pairs = std::make_shared<TSelectQueryText>(TCalendarRemind::GetTableName());
    pairs->SetFields(QStringLiteral("CalendarEvent, GeneratedDate"));
    // Selected by GeneratedDate, with no filter on Executed or Deleted: a reminder made for the
    // 10th and postponed to the 12th, or deleted, still hides the 10th. The user filter is on the
    // event's user, as in the event query, so a reminder passed to someone else hides its
    // occurrence too.
    pairs->SetWhere(Format(u"%0:s >= :StartDate AND %0:s <= :EndDate", {QStringLiteral("GeneratedDate")})
                    + Format(u" AND %s = :SubjectType", {QStringLiteral("CalendarEvent-*SubjectType")})
                    + CalendarRemindUserFilter(QStringLiteral("CalendarEvent-*UserVL"), args.UserIds));
    IQueryPtr q = Prepare(pairs);
    q->Execute();
    while (q->Next())
        m_existing.insert(PairKey(q->GetValue(1).AsDateTime(), q->GetValue(0).AsInt64()));

    m_reminds->Execute();
    if (m_events)
        m_events->Execute();
    // Must come last: it needs the running event query, the first money row and the complete set
    // of existing pairs.
    Advance();
}

IQueryPtr TRemindCalendarObjectIterator::Prepare(const IQueryTextPtr &text) const
{
    // Its rows go straight into the calendar, without an implicit transaction,
    // whose commit would first read them all into a buffer.
    IQueryPtr q = m_storage->CreateQuery(m_storage->GetSQLText(text));
    // A query that does not offer this interface simply keeps its own way of fetching.
    if (auto *onDemand = dynamic_cast<IFetchOnDemand *>(q.get()))
        onDemand->SetFetchOnDemand(true);
    // The last day counts whole, whatever time of day a start has.
    const TDateTime lastMoment(DateOf(m_args.LastDay).Value + EncodeTime(23, 59, 59, 999).Value);
    for (const auto &[name, value] :
         {std::pair<QString, TVariant>{QStringLiteral("StartDate"), DateOf(m_args.FirstDay)},
          {QStringLiteral("EndDate"), lastMoment}, {QStringLiteral("SubjectType"), m_subjectType}})
        if (q->FindParam(name) >= 0)
            q->SetParamValueByName(name, value);
    return q;
}

std::pair<qint64, TId> TRemindCalendarObjectIterator::PairKey(TDateTime date, TId eventId)
{
    // Whole days are whole numbers: the day's number keys it exactly.
    return {qint64(DateOf(date).Value), eventId};
}

// One step of a merge, so calls must come in ascending order of kind and id. With rows (0,5),
// (0,5), (0,9), (1,2), a call for (0,5) adds two lines and stops on (0,9); a call for (0,7) adds
// none; a call for (1,2) skips (0,9) and adds one.
void TRemindCalendarObjectIterator::TakeMoney(int kind, TId id, TCalendarFinanceItems &lines)
{
    while (m_moneyRow) {
        const int rowKind = m_money->GetValue(0).AsInteger();
        const TId rowId = m_money->GetValue(3).AsInt64();
        // A row beyond the wanted pair stays current for a later call.
        if (rowKind > kind || (rowKind == kind && rowId > id))
            return;
        if (rowKind == kind && rowId == id) {
            lines.Add().SetValues(quint8(m_money->GetValue(1).AsInteger()), quint8(m_money->GetValue(2).AsInteger()),
                                  m_money->GetValueByName(QStringLiteral("IsIncome")).AsBoolean(),
                                  m_money->GetValueByName(QStringLiteral("Val")).AsDouble(),
                                  m_money->GetValueByName(QStringLiteral("MoneyType")).AsInt64(),
                                  m_money->GetValueByName(QStringLiteral("Account")).AsInt64(),
                                  m_money->GetValueByName(QStringLiteral("Comm")).AsInt64(),
                                  m_money->GetValueByName(QStringLiteral("Organization")).AsInt64());
        }
        m_moneyRow = m_money->Next();
    }
}

// Moves to the next occurrence without a stored reminder, going on to further events as needed. It
// ends with m_hasOccurrence true and m_day on that occurrence, or with m_hasOccurrence false when
// the events run out or were not read.
void TRemindCalendarObjectIterator::Advance()
{
    for (;;) {
        if (!m_hasOccurrence && !m_hasEvent) {
            if (!m_events || !m_events->Next()) {
                m_hasOccurrence = false;
                return;
            }
            const IReadDBObjectPtr row = m_events->GetCurrentRow();
            m_hasEvent = true;
            if (m_eventColumns.empty()) { // the same columns on every row
                const IMetaDataPtr meta = row->GetMetaData();
                for (const char *name :
                     {"Id", "CalendarLabel", "StartDate", "RemindTime", "EndDate", "Periodicity", "PeriodicityDays"})
                    m_eventColumns.push_back(meta->FieldIndex(QLatin1String(name)));
            }
            // The indexes follow the order of the name list above.
            m_eventId = row->GetValue(m_eventColumns[0]).AsInt64();
            m_eventText = RenderCalendarSubjectText(m_eventDisplay.get(), row, m_eventMap);
            // Kept so that FillRemind can name this event's reminders without another query.
            m_texts.insert(m_eventId, m_eventText);
            m_eventLabel = row->GetValue(m_eventColumns[1]).AsInt64();
            m_start = row->GetValue(m_eventColumns[2]).AsDateTime();
            m_remindTime = row->GetValue(m_eventColumns[3]).AsDateTime();
            m_end = row->GetValue(m_eventColumns[4]);
            m_periodicity = row->GetValue(m_eventColumns[5]);
            m_days = row->GetValue(m_eventColumns[6]);
            m_step = CalendarRemindStep(m_periodicity, m_days);
            m_lastDay = DateOf(m_args.LastDay).Value;
            // The step branch does not ask the rule, so it needs the event's own end here: a
            // window to the 30th and an event ending on the 25th give the 25th.
            if (!m_end.IsNull())
                m_lastDay = std::min(m_lastDay, DateOf(m_end.AsDateTime()).Value);
            // TakeMoney appends, so the previous event's lines must go first. All occurrences of
            // the event share these lines.
            m_eventLines = TCalendarFinanceItems();
            if (m_money)
                TakeMoney(0, m_eventId, m_eventLines);
            // The first occurrence is found by GetOccurrence below even for rules of whole steps.
            // That fixes the phase: a weekly rule first met on the 3rd then goes on to the 10th
            // and the 17th.
            m_day = DateOf(m_args.FirstDay);
        } else if (m_step > 0) {
            // A rule of whole steps goes on by its step from an occurrence, as the rule
            // itself would answer for the next day, without working it out again.
            m_day = m_day + double(m_step);
            if (m_day.Value > m_lastDay) {
                // Clearing both flags makes the next turn of the loop read the next event.
                m_hasOccurrence = false;
                m_hasEvent = false;
                continue;
            }
            m_hasOccurrence = true;
            if (!m_existing.contains(PairKey(m_day, m_eventId)))
                return;
            continue;
        } else {
            // Starts a day after the last occurrence; otherwise GetOccurrence could answer with
            // the same day again.
            m_day = m_day + 1;
        }
        const TVariant next = TCalendarEvent::GetOccurrence(m_end, m_periodicity, m_day, m_start, m_days);
        if (next.IsNull() || next.AsDateTime().Value > DateOf(m_args.LastDay).Value) {
            m_hasOccurrence = false;
            m_hasEvent = false;
            continue;
        }
        m_day = next.AsDateTime();
        m_hasOccurrence = true;
        // A day that has a stored reminder is passed over here, and the search goes on from it.
        if (!m_existing.contains(PairKey(m_day, m_eventId)))
            return;
    }
}

// Events that Advance read are already cached. The query serves the rest, such as an ended event
// with a reminder postponed into the window, or a calendar read without events. An event that is
// not found gets the unnamed text, which is cached as well.
QString TRemindCalendarObjectIterator::EventText(TId eventId)
{
    auto it = m_texts.constFind(eventId);
    if (it != m_texts.constEnd())
        return it.value();
    auto text = std::make_shared<TSelectQueryText>(TCalendarEvent::GetTableName());
    text->SetFields((QStringList{QStringLiteral("Id")} << m_eventMap.GetAliasedFields()).join(QStringLiteral(", ")));
    text->SetWhere(QStringLiteral("Id = :Id"));
    IQueryPtr q = m_storage->CreateQuery(text);
    q->SetParamValueByName(QStringLiteral("Id"), eventId);
    q->Execute();
    const QString result =
        q->Next() ? RenderCalendarSubjectText(m_eventDisplay.get(), q->GetCurrentRow(), m_eventMap) : UnnamedSubjectText();
    m_texts.insert(eventId, result);
    return result;
}

// RemindId stays 0, which tells RemoveFromCalendar that no reminder is stored yet.
void TRemindCalendarObjectIterator::FillOccurrence(TRemindCalendarObject &object) const
{
    object.Name = m_eventText;
    object.CalendarLabel = m_eventLabel;
    object.DateTime = TDateTime(m_day.Value + TimeOf(m_remindTime).Value);
    object.EventId = m_eventId;
    if (m_eventLines.Count() > 0)
        object.FinanceItems = m_eventLines;
}

void TRemindCalendarObjectIterator::FillRemind(TRemindCalendarObject &object)
{
    const IReadDBObjectPtr row = m_reminds->GetCurrentRow();
    object.EventId = row->GetValueByName(QStringLiteral("CalendarEvent")).AsInt64();
    object.RemindId = row->GetValueByName(QStringLiteral("Id")).AsInt64();
    object.Executed = row->GetValueByName(QStringLiteral("Executed")).AsBoolean();
    object.Deleted = row->GetValueByName(QStringLiteral("Deleted")).AsBoolean();
    // An executed reminder is named by the reminder template from its own row; the others show the
    // text of their event.
    object.Name = object.Executed ? RenderCalendarSubjectText(m_remindDisplay.get(), row, m_remindMap)
                                  : EventText(object.EventId);
    object.CalendarLabel = row->GetValueByName(QStringLiteral("CalendarLabel")).AsInt64();
    const TVariant time = row->GetValueByName(QStringLiteral("DelayedTime"));
    // A Null time counts as 00:00, as in DueMoment.
    object.DateTime = TDateTime(DateOf(row->GetValueByName(QStringLiteral("DelayedDate")).AsDateTime()).Value
                                + (time.IsNull() ? 0.0 : TimeOf(time.AsDateTime()).Value));
    // Call this once per row of m_reminds, in row order, because the money rows passed over do not
    // come back.
    if (m_money)
        TakeMoney(1, object.RemindId, object.FinanceItems);
}

bool TRemindCalendarObjectIterator::Next(std::unique_ptr<TCalendarObject> &object)
{
    if (m_hasOccurrence) {
        auto o = std::make_unique<TRemindCalendarObject>();
        FillOccurrence(*o);
        object = std::move(o);
        // The object is filled before this call, which overwrites the current day and possibly the
        // event.
        Advance();
        return true;
    }
    if (!m_reminds->Next())
        return false;
    auto o = std::make_unique<TRemindCalendarObject>();
    FillRemind(*o);
    object = std::move(o);
    return true;
}

// Gives the same sequence as repeated calls of Next, but builds the objects directly in the store.
// Both use the same position, so objects already taken through Next are not added again.
void TRemindCalendarObjectIterator::AddAll(TCalendarObjectStore &store)
{
    for (; m_hasOccurrence; Advance())
        FillOccurrence(store.Make<TRemindCalendarObject>());
    while (m_reminds->Next())
        FillRemind(store.Make<TRemindCalendarObject>());
}

namespace {
// The initializer runs at program start, so the class and its reference type are registered
// without an explicit call; the value itself carries no information.
const bool CalendarRemindRegistered = [] {
    const TCoatedClassRegistrar<TCalendarRemind> reg;
    RegisterReferenceType(TypeInfoOf<pt::TCalendarRemindId>(), TCalendarRemind::StoredClass());
    return true;
}();
} // namespace
