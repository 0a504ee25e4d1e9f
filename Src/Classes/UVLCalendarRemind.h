#pragma once
// Reminders: the stored record of one occurrence of a calendar event, made
// once the user postpones, edits, removes or executes it; and the reminder
// calendar objects through which unstored occurrences and stored reminders
// of each subject class reach the calendar, with their money lines.

#include "UKVersionedObject.h"
#include "UVLCalendar.h"
#include "UVLCalendarEvent.h"
#include "UVLType.h"

#include <QHash>
#include <QSet>
#include <array>
#include <utility>
#include <vector>


class TCalendarRemind : public TVersionedObject
{
    K_STORED_RECORD(TCalendarRemind, TVersionedObject)
public:
    TId CalendarLabel = 0;
    TDateTime DelayedDate;
    TDateTime DelayedTime; // Null counts as 00:00
    bool Deleted = false;
    bool Executed = false;
    TDateTime GeneratedDate;
    QString Remarks;
    TId UserVL = 0;

    // Never changes once set.
    TId CalendarEvent() const { return m_calendarEvent; }
    void SetCalendarEvent(TId value);
    QString ExecutedSubjectName() const { return m_executedSubjectName; }
    // DelayedDate + DelayedTime.
    TDateTime DueMoment() const;

    void InitFromEvent(const TCalendarEvent &event, TDateTime date);

    static void Published(TPublisher<TCalendarRemind> &p)
    {
        p.Property<pt::TCalendarEventId>("CalendarEvent", &TCalendarRemind::CalendarEvent,
                                         &TCalendarRemind::SetCalendarEvent);
        p.Field<pt::TCalendarLabelId>("CalendarLabel", &TCalendarRemind::CalendarLabel);
        p.Field<pt::TDate>("DelayedDate", &TCalendarRemind::DelayedDate);
        p.Field<pt::TTime>("DelayedTime", &TCalendarRemind::DelayedTime);
        p.Field("Deleted", &TCalendarRemind::Deleted);
        p.Field("Executed", &TCalendarRemind::Executed);
        p.Property("ExecutedSubjectName", &TCalendarRemind::ExecutedSubjectName);
        p.Field<pt::TDate>("GeneratedDate", &TCalendarRemind::GeneratedDate);
        p.Field("Remarks", &TCalendarRemind::Remarks);
        p.Field<pt::TUserVLId>("UserVL", &TCalendarRemind::UserVL);
    }
    static void InitAttrInfo(TAttrInfo *info);
    static QString GetTableName() { return QStringLiteral("CalendarRemind"); }
    // The inherited fields, the aliased fields of every subject's reminder
    // template and the event's subject type.
    static QStringList GetStoredFields(const TStoredRecordClass *cls, const IStoragePtr &storage);

    bool IsCalcAttrNull(const QString &name) const override;
    void DoAfterLoad(const IReadDBObjectPtr &row) override;
    void DoAfterSave(bool wasNew) override;

private:
    TId m_calendarEvent = 0;
    QString m_executedSubjectName;
};

// SQL expressions that select one money line of a subject; an empty one stands for NULL.
struct TRemindCalendarFinanceFields
{
    QString IsIncome, Val, MoneyType, Account, Comm, Organization;
};

// Which row and line the expressions of an entry read.
enum TRemindCalendarFinancePart : quint8 {
    rfpEventPlan = 0,    // plan line from an event row
    rfpRemindPlan = 1,   // plan line from a reminder that is not executed
    rfpExecutedPlan = 2, // plan line from an executed reminder
    rfpExecutedActual = 3,
};

struct TRemindCalendarFinanceFieldSetEntry
{
    quint8 FinanceSource = 0;
    std::array<TRemindCalendarFinanceFields, 4> Fields; // by TRemindCalendarFinancePart
};
using TRemindCalendarFinanceFieldSet = QList<TRemindCalendarFinanceFieldSetEntry>;

// One occurrence (RemindId 0) or one stored reminder of an event in the calendar.
class TRemindCalendarObject : public TCalendarObject
{
    K_CLASS(TRemindCalendarObject, TCalendarObject)
public:
    TId EventId = 0;
    TId RemindId = 0;
    // Stores the reminder (made from the event when there is none) as deleted.
    void RemoveFromCalendar() override;
};

// The calendar kind of one subject class.
class TRemindCalendarObjectClass : public ICalendarObjectClass
{
public:
    TRemindCalendarObjectClass(const TStoredRecordClass *subjectClass, TRemindCalendarFinanceFieldSet fields);
    QString GetName() override;
    const TClass *GetObjectClass() override;
    QStringList GetRepositoryNames() override;
    ICalendarObjectIteratorPtr CreateIterator(const TCalendarArgs &args) override;

private:
    const TStoredRecordClass *m_subjectClass;
    TRemindCalendarFinanceFieldSet m_fields;
};

// Every unstored occurrence of the window, event by event in Id order and day
// by day, then every stored reminder in Id order, each with its money lines.
class TRemindCalendarObjectIterator : public ICalendarObjectIterator
{
public:
    TRemindCalendarObjectIterator(const TCalendarEventSubjectClass &subject,
                                  const TRemindCalendarFinanceFieldSet &fields, const TCalendarArgs &args,
                                  const IStoragePtr &storage);
    bool Next(std::unique_ptr<TCalendarObject> &object) override;
    void AddAll(TCalendarObjectStore &store) override;

private:
    IQueryPtr Prepare(const IQueryTextPtr &text) const;
    void Advance();
    // The occurrence the iterator stands on; the stored reminder of m_reminds' row.
    void FillOccurrence(TRemindCalendarObject &object) const;
    void FillRemind(TRemindCalendarObject &object);
    QString EventText(TId eventId);
    // Moves the money rows past those before (kind, id) and adds the rows of (kind, id) to the lines.
    void TakeMoney(int kind, TId id, TCalendarFinanceItems &lines);
    // The day and the event: a stored reminder of that day hides the occurrence.
    static std::pair<qint64, TId> PairKey(TDateTime date, TId eventId);

    IStoragePtr m_storage;
    TCalendarArgs m_args;
    QString m_subjectType;
    QString m_eventTemplate, m_remindTemplate;
    TCalendarAliasMap m_eventMap, m_remindMap;
    std::shared_ptr<TObjectDisplayStr> m_eventDisplay, m_remindDisplay; // the templates compiled once
    IQueryPtr m_reminds, m_events, m_money;
    std::vector<int> m_eventColumns; // of m_events, found on its first row
    bool m_moneyRow = false; // m_money stands on a row
    QSet<std::pair<qint64, TId>> m_existing;
    QHash<TId, QString> m_texts;

    // The event whose occurrences are being produced.
    bool m_hasEvent = false;
    bool m_hasOccurrence = false;
    TId m_eventId = 0;
    TId m_eventLabel = 0;
    TDateTime m_start, m_remindTime, m_day;
    TVariant m_end, m_periodicity, m_days;
    int m_step = 0;        // days between occurrences when the rule steps evenly, else 0
    double m_lastDay = 0;  // the window's last day or the event's end, whichever comes first
    QString m_eventText;
    TCalendarFinanceItems m_eventLines;
};
