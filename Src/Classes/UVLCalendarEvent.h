#pragma once
// Calendar events: a stored record saying when something happens (once or by
// a recurrence rule) and what happens (its subject: a note or a plan). Every
// occurrence of the rule shows in the calendar as a reminder; a changed
// schedule deletes the stored reminders that no longer fit. The subject
// classes register themselves; the subject registry lists them and renders
// their texts from event and reminder rows.

#include "UKMap.h"
#include "UKParentedObject.h"
#include "UKVersionedObject.h"
#include "UVLType.h"

#include <QStringList>
#include <climits>
#include <memory>
#include <vector>

class TCalendarEvent;
class TObjectDisplayStr;

// A subject of an event (note, planned income, expense or transfer); its
// table name is the event's SubjectType.
class TCalendarEventSubject : public TStoredObject
{
    K_STORED_RECORD(TCalendarEventSubject, TStoredObject)
public:
    TId CalendarEvent = 0;

    // The display text of a loaded subject.
    virtual QString GetSubjectText() const = 0;
    // Class operations, redeclared by each subject class: display templates
    // that render the subject from an event row and from a reminder row.
    static QString GetEventDisplayTemplate() { return QString(); }
    static QString GetRemindDisplayTemplate() { return QString(); }

    static void Published(TPublisher<TCalendarEventSubject> &p)
    {
        p.Field<pt::TCalendarEventId>("CalendarEvent", &TCalendarEventSubject::CalendarEvent);
    }
};

// A registered subject class with its class operations.
struct TCalendarEventSubjectClass
{
    const TStoredRecordClass *StoredClass = nullptr;
    QString (*EventDisplayTemplate)() = nullptr;
    QString (*RemindDisplayTemplate)() = nullptr;

    QString SubjectType() const { return StoredClass->GetTableName(); }
};

// Registers the class code of a subject class and its templates: call it from
// the subject unit's static initializer.
void RegisterCalendarEventSubjectClass(const TStoredRecordClass *cls, QString (*eventTemplate)(),
                                       QString (*remindTemplate)());
template <class T>
void RegisterCalendarEventSubjectClass()
{
    RegisterCalendarEventSubjectClass(T::StoredClass(), &T::GetEventDisplayTemplate, &T::GetRemindDisplayTemplate);
}

// Field paths of templates under aliases of their own, so that one row can
// carry what several templates need.
class TCalendarAliasMap
{
public:
    // Adds the fields of the template that the map does not hold yet.
    void AddTemplate(const QString &displayTemplate);
    int Count() const { return int(m_fields.size()); }
    // Per entry: "path alias".
    QStringList GetAliasedFields() const;
    // Path -> alias, for TObjectDisplayAdapterRemap.
    const IStringMapPtr &Names() const { return m_names; }

private:
    QStringList m_fields;
    QStringList m_aliases;
    IStringMapPtr m_names;
};

// Renders a display template over a row through an alias map; "<Безымянный>" when empty.
QString RenderCalendarSubjectText(const QString &displayTemplate, const IReadDBObjectPtr &row,
                                  const TCalendarAliasMap &aliases);
// The template compiled once for many rows (nil when nothing renders: no template or no reminder item).
std::shared_ptr<TObjectDisplayStr> CompileCalendarSubjectTemplate(const QString &displayTemplate);
QString RenderCalendarSubjectText(TObjectDisplayStr *compiled, const IReadDBObjectPtr &row,
                                  const TCalendarAliasMap &aliases);
QString UnnamedSubjectText();

class TCalendarEventSubjectRegistry
{
public:
    int GetCount() const;
    const TCalendarEventSubjectClass &GetItem(int index) const;
    // By SubjectType, without regard to case; nil when none.
    const TCalendarEventSubjectClass *FindByType(const QString &subjectType) const;
    // The same; an assertion failure when none.
    const TCalendarEventSubjectClass &GetByType(const QString &subjectType) const;
    const TCalendarAliasMap &GetEventAliasMap() const;
    const TCalendarAliasMap &GetRemindAliasMap() const;
    static QStringList GetAliasedFields(const TCalendarAliasMap &map) { return map.GetAliasedFields(); }

private:
    void Fill() const;
    mutable bool m_filled = false;
    mutable std::vector<TCalendarEventSubjectClass> m_items;
    mutable TCalendarAliasMap m_eventMap;
    mutable TCalendarAliasMap m_remindMap;
};

TCalendarEventSubjectRegistry &GetCalendarEventSubjectRegistry();

// Answers NextDate of events (the event lists set one).
class ICalendarEventNextDateProvider : public IInterface
{
public:
    // A date, or Null.
    virtual TVariant GetNextDate(const TCalendarEvent &event) = 0;
};
using ICalendarEventNextDateProviderPtr = std::shared_ptr<ICalendarEventNextDateProvider>;

class TCalendarEvent : public TVersionedObject
{
    K_STORED_RECORD(TCalendarEvent, TVersionedObject)
public:
    TCalendarEvent();
    ~TCalendarEvent() override;

    TId CalendarLabel = 0;
    TDateTime EndDate;
    qint32 PeriodicityDays = 0; // interval of ptCustom; may be Null
    QString Remarks;
    TDateTime RemindTime;
    TDateTime StartDate;
    TId UserVL = 0;

    // A TPeriodicityType value; may be Null.
    qint32 Periodicity() const { return m_periodicity; }
    void SetPeriodicity(qint32 value);
    QString SubjectType() const { return m_subjectType; }
    void SetSubjectType(const QString &value);
    TDateTime NextDate() const;
    QString SubjectName() const;

    // The recurrence rule: the first occurrence on or after Day's day; Null when none.
    static TVariant GetOccurrence(const TVariant &endDate, const TVariant &periodicity, TDateTime day,
                                  TDateTime startDate, const TVariant &periodicityDays);
    TVariant GetNextOccurrence(TDateTime day) const;
    bool HasOccurrenceOn(TDateTime date) const;
    QString GetPeriodText() const;
    bool IsPeriodChanged() const;
    bool IsRangeNarrowed() const;
    bool IsValid() const;
    // "%1:sEndDate IS NULL OR %1:sEndDate >= %0:s" with today's date.
    static QString GetValidCondition(const QString &prefix);

    // The subject of the current subject collection, added when there is none; nil without SubjectType.
    TCalendarEventSubject *GetSubject();
    TParentedCollection *CurrentSubjects() const { return m_current; }
    void SetNextDateProvider(const ICalendarEventNextDateProviderPtr &provider) { m_nextDateProvider = provider; }

    static void Published(TPublisher<TCalendarEvent> &p)
    {
        p.Field<pt::TCalendarLabelId>("CalendarLabel", &TCalendarEvent::CalendarLabel);
        p.Field("EndDate", &TCalendarEvent::EndDate);
        p.Property("NextDate", &TCalendarEvent::NextDate);
        p.Property("Periodicity", &TCalendarEvent::Periodicity, &TCalendarEvent::SetPeriodicity);
        p.Field("PeriodicityDays", &TCalendarEvent::PeriodicityDays);
        p.Field("Remarks", &TCalendarEvent::Remarks);
        p.Field<pt::TTime>("RemindTime", &TCalendarEvent::RemindTime);
        p.Field("StartDate", &TCalendarEvent::StartDate);
        p.Property("SubjectName", &TCalendarEvent::SubjectName);
        p.Property("SubjectType", &TCalendarEvent::SubjectType, &TCalendarEvent::SetSubjectType);
        p.Field<pt::TUserVLId>("UserVL", &TCalendarEvent::UserVL);
    }
    static void InitAttrInfo(TAttrInfo *info);
    static QString GetTableName() { return QStringLiteral("CalendarEvent"); }
    // The inherited fields and the aliased fields of every subject's event template.
    static QStringList GetStoredFields(const TStoredRecordClass *cls, const IStoragePtr &storage);

    void AttrChanged(int index) override;
    void AttrEdited(int index) override;
    bool IsCalcAttrNull(const QString &name) const override;
    bool HasOtherModifications() const override;
    void DoBeforeSave() override;
    void DoAfterSave(bool wasNew) override;
    void DoAfterLoad(const IReadDBObjectPtr &row) override;
    void WriteState(TStoredRecordStateWriter &writer) override;

private:
    bool IsOnce() const;
    TVariant PeriodicityValue() const;
    void SwitchSubjects(bool directEdit);
    void DeleteObsoleteReminders();

    qint32 m_periodicity = ptOnce;
    QString m_subjectType;
    TVariant m_periodicityBefore; // Periodicity before its last write
    std::vector<std::unique_ptr<TParentedCollection>> m_subjects;
    TParentedCollection *m_current = nullptr;
    QString m_cachedSubjectText;
    ICalendarEventNextDateProviderPtr m_nextDateProvider;
    bool m_notifyingNextDate = false;
    // The schedule as last loaded or saved; Null stands as the marks below.
    double m_loadedStart = 0;
    double m_loadedEnd = 0;
    qint32 m_loadedPeriodicity = NullMark;
    qint32 m_loadedPeriodicityDays = NullMark;
    static constexpr qint32 NullMark = INT_MIN;
};
