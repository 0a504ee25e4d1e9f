/*
 * Keeps a calendar event, a record with a start, an optional end, a periodicity and one subject
 * whose class depends on the subject type. Dates run through one static calculation that finds the
 * first occurrence on or after a day; the text, the null checks and the edit rules treat the same
 * attributes alike. Subjects live in collections owned by the event, one per type used, with a
 * pointer to the current one. Subject classes must be registered before their registry is first
 * read, as it is filled once. Loading takes in the subject's text with the event's row, while
 * saving first deletes outdated reminders and then stores the subjects.
 */
#include "UVLCalendarEvent.h"

#include "UKAttrInfoTypes.h"
#include "UKCoatedObjectRegistry.h"
#include "UKDeclension.h"
#include "UKObjectDisplayStr.h"
#include "UKRegistry.h"
#include "UKStorageException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLCalendarRemind.h"
#include "UVLRefBookUtil.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace {

// The subject classes come in the calendar's order, the others after by name.
const QStringList CalendarEventSubjectRank = {QStringLiteral("CalendarNote"), QStringLiteral("CalendarIncome"),
                                              QStringLiteral("CalendarExpense"),
                                              QStringLiteral("CalendarMoneyTransfer")};

QHash<const TClass *, TCalendarEventSubjectClass> &CalendarEventSubjectTemplates()
{
    // Made on first use, so that units may register their subject classes while statics are still
    // being made, in whatever order they come.
    static QHash<const TClass *, TCalendarEventSubjectClass> templates;
    return templates;
}

bool CalendarEventIs(const QString &name, const char *attr)
{
    return name.compare(QLatin1String(attr), Qt::CaseInsensitive) == 0;
}

// Whole calendar days from a to b.
int CalendarEventDaysBetween(TDateTime a, TDateTime b)
{
    // Each date is cut to its day before subtracting, so times of day do not count: from 10.9 to
    // 11.1 is one day, although only 0.2 lies between them.
    return int(std::floor(b.Value) - std::floor(a.Value));
}

// Gives a variant, so that an unset attribute reaches GetOccurrence as Null and not as a date or
// number of zero.
TVariant CalendarEventDateOrNull(const TCoatedObject &o, const char *name)
{
    return o.GetAttrValue(QLatin1String(name));
}

// Takes the wording from the attribute's display texts in the registry; an unknown attribute or a
// code without a text gives an empty string.
QString CalendarEventPeriodicityCaption(qint32 periodicity)
{
    const TRegistryAttr *attr = GetRegistry().FindAttr(TCalendarEvent::GetTableName(), QStringLiteral("Periodicity"));
    return attr ? attr->DisplayTextOrDefault(periodicity, QString()) : QString();
}

} // namespace

// ---------------------------------------------------------------------------
// Subject classes and their registry

void RegisterCalendarEventSubjectClass(const TStoredRecordClass *cls, QString (*eventTemplate)(),
                                       QString (*remindTemplate)())
{
    // Fill finds the classes through the coated registry and their templates through the map, so
    // both entries are needed. A class registered after the first Fill is not picked up.
    GetCoatedObjectRegistry().Register(cls->Class());
    CalendarEventSubjectTemplates().insert(cls->Class(), {cls, eventTemplate, remindTemplate});
}

// Numbers each new field path across all templates added, so a path used by several is selected
// once. Adding "a|b" and then "b|c" gives a, b and c the aliases Alias_1, Alias_2 and Alias_3.
void TCalendarAliasMap::AddTemplate(const QString &displayTemplate)
{
    if (!m_names)
        m_names = std::make_shared<TStringMap>(1);
    QString format;
    QStringList fields;
    TObjectDisplayStr::CompileDisplayTemplate(displayTemplate, false, format, fields);
    // "a|b" reads b where a is empty: both paths are selected.
    for (const QString &path : std::as_const(fields))
        for (const QString &f : path.split(QLatin1Char('|'))) {
            if (m_names->Exists(f))
                continue;
            // The number is taken before the path is appended, so the alias at index 0 is Alias_1;
            // both lists must grow together, as GetAliasedFields pairs them by index.
            const QString alias = QStringLiteral("Alias_") + QString::number(m_fields.size() + 1);
            m_fields << f;
            m_aliases << alias;
            m_names->Put(f, alias);
        }
}

// Each entry is a path and its alias as a select list takes them, such as "a Alias_1".
QStringList TCalendarAliasMap::GetAliasedFields() const
{
    QStringList result;
    for (int i = 0; i < m_fields.size(); ++i)
        result << m_fields.at(i) + QLatin1Char(' ') + m_aliases.at(i);
    return result;
}

QString UnnamedSubjectText()
{
    return KTr("<Безымянный>");
}

// Gives null for an empty template or when the reminder's table is not in the registry;
// RenderCalendarSubjectText then falls back to the unnamed text.
std::shared_ptr<TObjectDisplayStr> CompileCalendarSubjectTemplate(const QString &displayTemplate)
{
    // Reminder templates start from the reminder, event templates from a subject table:
    // from the reminder's item every path reaches its attribute, whose display text is shown.
    const TRegistryItem *item = GetRegistry().FindItem(TCalendarRemind::GetTableName());
    if (!item || displayTemplate.isEmpty())
        return nullptr;
    return std::make_shared<TObjectDisplayStr>(item, displayTemplate);
}

// The row holds the fields under their aliases while the template asks for paths, so the adapter
// translates between them. The map must therefore be the one whose fields the row was selected
// with. A missing row, a missing template and an empty result all give the unnamed text.
QString RenderCalendarSubjectText(TObjectDisplayStr *compiled, const IReadDBObjectPtr &row,
                                  const TCalendarAliasMap &aliases)
{
    QString text;
    if (row && compiled) {
        TObjectDisplayAdapterRemap adapter(std::make_shared<TReadDBObjectDisplayAdapter>(row), aliases.Names());
        text = compiled->Format(adapter);
    }
    return text.isEmpty() ? UnnamedSubjectText() : text;
}

// Compiles the template on each call, so for many rows it is cheaper to compile once and use the
// other overload. The temporary pointer lives until the inner call has returned, which keeps the
// raw pointer valid.
QString RenderCalendarSubjectText(const QString &displayTemplate, const IReadDBObjectPtr &row,
                                  const TCalendarAliasMap &aliases)
{
    return RenderCalendarSubjectText(row ? CompileCalendarSubjectTemplate(displayTemplate).get() : nullptr, row,
                                     aliases);
}

void TCalendarEventSubjectRegistry::Fill() const
{
    if (m_filled)
        return;
    // Set before the work, so that a call coming back into the registry while it is being filled
    // does not start a second filling.
    m_filled = true;
    const QHash<const TClass *, TCalendarEventSubjectClass> &templates = CalendarEventSubjectTemplates();
    for (const TClass *c : GetCoatedObjectRegistry().GetClasses(TCalendarEventSubject::StaticClass())) {
        const TStoredRecordClass *stored = FindStoredClass(c);
        if (!stored)
            continue;
        // A class that was registered without templates gets an empty entry here, which is why the
        // stored class is set separately on the next line.
        TCalendarEventSubjectClass item = templates.value(c);
        item.StoredClass = stored;
        m_items.push_back(item);
    }
    // Listed types rank 0 to 3 and all others share rank 4, where the class name decides.
    auto rank = [](const TCalendarEventSubjectClass &c) {
        const int r = int(CalendarEventSubjectRank.indexOf(c.SubjectType()));
        return r < 0 ? int(CalendarEventSubjectRank.size()) : r;
    };
    std::sort(m_items.begin(), m_items.end(), [&rank](const auto &a, const auto &b) {
        const int ra = rank(a), rb = rank(b);
        return ra != rb ? ra < rb : a.StoredClass->ClassName() < b.StoredClass->ClassName();
    });
    // Done after the sort, so that alias numbers follow the sorted order and not the order of
    // registration. Events and reminders are numbered separately, and an alias from one map means
    // nothing in the other.
    for (const TCalendarEventSubjectClass &c : m_items) {
        if (c.EventDisplayTemplate)
            m_eventMap.AddTemplate(c.EventDisplayTemplate());
        if (c.RemindDisplayTemplate)
            m_remindMap.AddTemplate(c.RemindDisplayTemplate());
    }
}

int TCalendarEventSubjectRegistry::GetCount() const
{
    Fill();
    return int(m_items.size());
}

const TCalendarEventSubjectClass &TCalendarEventSubjectRegistry::GetItem(int index) const
{
    Fill();
    return m_items.at(size_t(CheckIndex(index, 0, int(m_items.size()) - 1)));
}

// Gives null for an unknown type. The pointer leads into the registry's own list, which Fill adds
// to only once.
const TCalendarEventSubjectClass *TCalendarEventSubjectRegistry::FindByType(const QString &subjectType) const
{
    Fill();
    for (const TCalendarEventSubjectClass &c : m_items)
        if (c.SubjectType().compare(subjectType, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// For callers that cannot go on without the class: an unknown type fails the assertion, where
// FindByType would give null.
const TCalendarEventSubjectClass &TCalendarEventSubjectRegistry::GetByType(const QString &subjectType) const
{
    const TCalendarEventSubjectClass *c = FindByType(subjectType);
    KernelAssert(c != nullptr, QStringLiteral("No calendar event subject class of type %1").arg(subjectType));
    return *c;
}

const TCalendarAliasMap &TCalendarEventSubjectRegistry::GetEventAliasMap() const
{
    // The map is built by Fill, so a first call without it would give a map with no fields.
    Fill();
    return m_eventMap;
}

const TCalendarAliasMap &TCalendarEventSubjectRegistry::GetRemindAliasMap() const
{
    Fill();
    return m_remindMap;
}

TCalendarEventSubjectRegistry &GetCalendarEventSubjectRegistry()
{
    static TCalendarEventSubjectRegistry registry;
    return registry;
}

// ---------------------------------------------------------------------------
// TCalendarEvent

TCalendarEvent::TCalendarEvent() = default;

TCalendarEvent::~TCalendarEvent()
{
    // The pointer leads into one of the collections, so it goes first. The collections were made
    // with this event as parent and are freed while the event's own part still exists.
    m_current = nullptr;
    m_subjects.clear();
}

void TCalendarEvent::InitAttrInfo(TAttrInfo *info)
{
    TVersionedObject::InitAttrInfo(info);
    SetStringAttrLengths(info, {QStringLiteral("Remarks"), QStringLiteral("SubjectType")}, {512, 32});
}

void TCalendarEvent::SetPeriodicity(qint32 value)
{
    // The old value is kept before it is overwritten, because AttrEdited needs it to tell a real
    // change and to see whether the event was a one-time one.
    m_periodicityBefore = PeriodicityValue();
    m_periodicity = value;
}

// Read as a variant, since the plain field cannot tell a missing periodicity from a code.
TVariant TCalendarEvent::PeriodicityValue() const
{
    return GetAttrValue(QStringLiteral("Periodicity"));
}

bool TCalendarEvent::IsOnce() const
{
    const TVariant p = PeriodicityValue();
    return !p.IsNull() && p.AsInteger() == ptOnce;
}

// Finds the first occurrence on or after the given day and never before the start. Null means
// there is none: no periodicity, a one-time event already past, a custom step that is not
// positive, or a result after the end.
TVariant TCalendarEvent::GetOccurrence(const TVariant &endDate, const TVariant &periodicity, TDateTime day,
                                       TDateTime startDate, const TVariant &periodicityDays)
{
    if (periodicity.IsNull())
        return TVariant::Null();
    // Whole days: a start with a time of day never puts an occurrence before the day asked.
    const TDateTime s = DateOf(startDate);
    // The search begins at the later of the two days, so a day before the start finds the start
    // itself.
    const TDateTime m = DateOf(day.Value > startDate.Value ? day : startDate);
    // Cannot be negative, as m is never before s; the rounding-up divisions below rely on that.
    const int d = CalendarEventDaysBetween(s, m);
    TDateTime r;
    switch (periodicity.AsInteger()) {
    case ptOnce:
        // A one-time event has its start day alone; past this check m equals s.
        if (DateOf(day).Value > s.Value)
            return TVariant::Null();
        r = m;
        break;
    case ptDaily:
        r = m;
        break;
    case ptWeekly:
        // Rounds up to whole weeks: 7 days after the start gives (7 + 6) / 7 = 1 week, 8 days
        // gives 14 / 7 = 2 weeks, and 0 days gives the start.
        r = s + 7.0 * ((d + 7 - 1) / 7);
        break;
    case ptMonthly: {
        int y1, m1, d1, y2, m2, d2;
        DecodeDate(s, y1, m1, d1);
        DecodeDate(m, y2, m2, d2);
        // Counts calendar months without looking at the day, so the result may fall short by one.
        // From 10 January, asked for 15 March, k is 2 and gives 10 March, which is too early, so 3
        // months give 10 April.
        const int k = (y2 - y1) * 12 + m2 - m1;
        r = IncMonth(s, k);
        // From the start again, so that a clamped month does not shorten the later ones.
        if (r.Value < m.Value)
            r = IncMonth(s, k + 1);
        break;
    }
    case ptYearly: {
        int y1, m1, d1, y2, m2, d2;
        DecodeDate(s, y1, m1, d1);
        DecodeDate(m, y2, m2, d2);
        const int k = y2 - y1;
        // Years are added as months counted from the start, so a start on 29 February falls on the
        // 28th in common years and returns to the 29th in leap years.
        r = IncMonth(s, 12 * k);
        if (r.Value < m.Value)
            r = IncMonth(s, 12 * (k + 1));
        break;
    }
    case ptCustom: {
        // A missing or non-positive step has no occurrences; leaving here also keeps the division
        // below from dividing by zero.
        const int n = periodicityDays.IsNull() ? 0 : periodicityDays.AsInteger();
        if (n <= 0)
            return TVariant::Null();
        // Rounds up to whole steps: with a step of 10, day 11 after the start gives (11 + 9) / 10
        // = 2 steps, so 20 days.
        r = s + double(n) * ((d + n - 1) / n);
        break;
    }
    default:
        return TVariant::Null();
    }
    // The end day itself still counts, whatever time of day the end holds.
    if (!endDate.IsNull() && DateOf(r).Value > DateOf(endDate.AsDateTime()).Value)
        return TVariant::Null();
    return DateOf(r);
}

TVariant TCalendarEvent::GetNextOccurrence(TDateTime day) const
{
    // GetOccurrence takes the start as a plain date and cannot see that it is missing, so this has
    // to be settled first.
    if (IsAttrNull(QStringLiteral("StartDate")))
        return TVariant::Null();
    return GetOccurrence(CalendarEventDateOrNull(*this, "EndDate"), PeriodicityValue(), day, StartDate,
                         CalendarEventDateOrNull(*this, "PeriodicityDays"));
}

// Asks for the first occurrence from that day on; the day has one exactly when the answer is the
// day itself.
bool TCalendarEvent::HasOccurrenceOn(TDateTime date) const
{
    const TVariant next = GetNextOccurrence(DateOf(date));
    return !next.IsNull() && next.AsDateTime().Value == DateOf(date).Value;
}

QString TCalendarEvent::GetPeriodText() const
{
    const TVariant p = PeriodicityValue();
    if (p.IsNull())
        return QString();
    const qint32 periodicity = p.AsInteger();
    QString word;
    // A custom step of one day reads the same as the daily periodicity.
    if (periodicity == ptCustom && PeriodicityDays == 1) {
        word = CalendarEventPeriodicityCaption(ptDaily);
    } else if (periodicity == ptCustom) {
        const QString every[] = {KTr("Каждый"), KTr("Каждые"), KTr("Каждые")};
        const QString days[] = {KTr("день"), KTr("дня"), KTr("дней")};
        // The index picks matching forms from both arrays, so 3 reads "Каждые 3 дня" and 5 reads
        // "Каждые 5 дней"; the two arrays must keep the same order of forms.
        const int form = GetDeclensionIndex(PeriodicityDays);
        word = Format(u"%s %d %s", {every[form], PeriodicityDays, days[form]});
    } else {
        word = CalendarEventPeriodicityCaption(periodicity);
    }
    QString detail;
    switch (periodicity) {
    case ptWeekly:
        detail = RuShortDayName(DayOfWeek(StartDate));
        break;
    case ptMonthly: {
        int y, m, d;
        DecodeDate(StartDate, y, m, d);
        detail = Format(KTr("%d числа"), {d});
        break;
    }
    case ptYearly:
        detail = FormatDateTime(u"mmm dd", StartDate);
        break;
    default:
        break;
    }
    const bool withDetail = periodicity == ptWeekly || periodicity == ptMonthly || periodicity == ptYearly;
    // The arguments are numbered, so the shorter pattern can skip the empty detail (1) while both
    // use the same list.
    return Format(withDetail ? KTr("%0:s, %1:s, с %2:s") : KTr("%0:s, с %2:s"), {word, detail, DateToStr(StartDate)});
}

// Compares with the values last passed to WriteState, with a missing number as NullMark and a
// missing date as 0; both places must use the same marks. The number of days counts only for a
// custom periodicity. A new event has nothing stored to differ from.
bool TCalendarEvent::IsPeriodChanged() const
{
    if (IsNew())
        return false;
    const TVariant p = PeriodicityValue();
    const qint32 periodicity = p.IsNull() ? NullMark : p.AsInteger();
    const qint32 days = IsAttrNull(QStringLiteral("PeriodicityDays")) ? NullMark : PeriodicityDays;
    const double start = IsAttrNull(QStringLiteral("StartDate")) ? 0 : StartDate.Value;
    return periodicity != m_loadedPeriodicity || (periodicity == ptCustom && days != m_loadedPeriodicityDays)
           || start != m_loadedStart;
}

bool TCalendarEvent::IsRangeNarrowed() const
{
    if (IsNew())
        return false;
    const double start = IsAttrNull(QStringLiteral("StartDate")) ? 0 : StartDate.Value;
    const double end = IsAttrNull(QStringLiteral("EndDate")) ? 0 : EndDate.Value;
    // True for a later start, an end where there was none, or an earlier end. An end moved from
    // day 100 to 90 narrows the range; moving it to 110 or removing it does not.
    return start > m_loadedStart || (m_loadedEnd == 0 && end != 0) || (end != 0 && m_loadedEnd > end);
}

bool TCalendarEvent::IsValid() const
{
    // An event stays valid through the whole of its last day, and without an end it stays valid
    // for good.
    return IsAttrNull(QStringLiteral("EndDate")) || DateOf(EndDate).Value >= Date().Value;
}

// The same rule as IsValid, as a query condition. The prefix is put straight before the field
// name, so it must bring its own dot. The result is an OR without outer brackets, which matters
// when it is joined to other conditions.
QString TCalendarEvent::GetValidCondition(const QString &prefix)
{
    const QString today = QLatin1Char('\'') + GetStorage()->FormatDate(Date()) + QLatin1Char('\'');
    return Format(u"%1:sEndDate IS NULL OR %1:sEndDate >= %0:s", {today, prefix});
}

// ---- Subjects ----

void TCalendarEvent::SetSubjectType(const QString &value)
{
    if (value == m_subjectType)
        return;
    // Stored before the switch, because SwitchSubjects reads the new type from here.
    m_subjectType = value;
    SwitchSubjects(IsDirectEdit());
}

void TCalendarEvent::SwitchSubjects(bool directEdit)
{
    if (Loading()) {
        // A row read afresh: the subjects are read again after it.
        m_current = nullptr;
        // Dropped without clearing them, so that reading a row does not count as deleting the
        // subjects.
        m_subjects.clear();
    } else if (m_current) {
        // The emptied collection stays in the list, so that DoAfterSave can still store the
        // deletion of the old subject.
        m_current->Clear();
    }
    m_current = nullptr;
    if (m_subjectType.isEmpty())
        return;
    const TCalendarEventSubjectClass *cls = GetCalendarEventSubjectRegistry().FindByType(m_subjectType);
    if (!cls) {
        // A direct edit to an unknown type is an error, while a value arriving otherwise only
        // leaves the event without a current subject.
        KernelAssert(!directEdit, QStringLiteral("No calendar event subject class of type %1").arg(m_subjectType));
        return;
    }
    // Going back to a type used before takes up its collection again, so there is never a second
    // one for the same class.
    for (const auto &c : m_subjects)
        if (c->ActualItemClass() == cls->StoredClass->Coated()) {
            m_current = c.get();
            return;
        }
    // The list holds pointers to the collections, so m_current stays valid when the list grows.
    m_subjects.push_back(std::make_unique<TParentedCollection>(this, cls->StoredClass->Coated()));
    m_current = m_subjects.back().get();
}

// Creates the subject if the current collection has none, so merely asking for it can change the
// event. Null means that no subject type is in force.
TCalendarEventSubject *TCalendarEvent::GetSubject()
{
    if (!m_current)
        return nullptr;
    if (!m_current->HasItem(0))
        m_current->Add();
    return static_cast<TCalendarEventSubject *>(m_current->GetItem(0));
}

QString TCalendarEvent::SubjectName() const
{
    // The text from the event's row serves until a subject is loaded; from then on the subject
    // answers, so that its edits show. Only the loaded count is asked, so showing a name does not
    // fetch the subject.
    QString text = m_cachedSubjectText;
    if (m_current && m_current->LoadedCount() > 0)
        text = static_cast<const TCalendarEventSubject *>(m_current->GetItem(0))->GetSubjectText();
    return text.isEmpty() ? UnnamedSubjectText() : text;
}

// Without a provider or a date this gives an empty date; IsCalcAttrNull is what tells that case
// apart.
TDateTime TCalendarEvent::NextDate() const
{
    const TVariant v = m_nextDateProvider ? m_nextDateProvider->GetNextDate(*this) : TVariant::Null();
    return v.IsNull() ? TDateTime() : v.AsDateTime();
}

bool TCalendarEvent::IsCalcAttrNull(const QString &name) const
{
    if (CalendarEventIs(name, "NextDate"))
        return !m_nextDateProvider || m_nextDateProvider->GetNextDate(*this).IsNull();
    // Never null, because SubjectName falls back to the unnamed text.
    if (CalendarEventIs(name, "SubjectName"))
        return false;
    return TVersionedObject::IsCalcAttrNull(name);
}

// Changes and pending deletions in any subject collection count as changes of the event, abandoned
// types included, even if the event's own attributes are untouched.
bool TCalendarEvent::HasOtherModifications() const
{
    for (const auto &c : m_subjects)
        if (c->Modified() || (c->DeleteManager() != nullptr))
            return true;
    return TVersionedObject::HasOtherModifications();
}

// ---- Edits ----

void TCalendarEvent::AttrChanged(int index)
{
    TVersionedObject::AttrChanged(index);
    // The next date depends on other attributes, so a change to them announces it too. The flag
    // and the name check stop that announcement from setting off another one.
    if (m_notifyingNextDate || AttrIndexIn(index, QStringLiteral("NextDate")))
        return;
    m_notifyingNextDate = true;
    NotifyAttrsChanged(QStringLiteral("NextDate"));
    m_notifyingNextDate = false;
}

void TCalendarEvent::AttrEdited(int index)
{
    TVersionedObject::AttrEdited(index);
    // A full assignment brings all values along; deriving one from another midway would overwrite
    // what was assigned.
    if (IsFullAssignInProgress())
        return;
    const QString name = AttrsInfo().Values.At(index)->Name;
    const bool once = IsOnce();
    if (CalendarEventIs(name, "StartDate")) {
        // For a one-time event the end always follows the start, even to Null. Otherwise the end
        // moves only when the start passes it: with the end on day 15, a start set to 20 moves the
        // end to 20, while a start set to 12 leaves it.
        const TVariant start = GetAttrValue(QStringLiteral("StartDate"));
        if (once)
            SetDerivedAttrValue(QStringLiteral("EndDate"), start);
        else if (!start.IsNull() && !IsAttrNull(QStringLiteral("EndDate"))
                 && DateOf(StartDate).Value > DateOf(EndDate).Value)
            SetDerivedAttrValue(QStringLiteral("EndDate"), start);
    } else if (CalendarEventIs(name, "EndDate")) {
        // The mirror of the case above: an end set before the start pulls the start back to it.
        const TVariant end = GetAttrValue(QStringLiteral("EndDate"));
        if (once)
            SetDerivedAttrValue(QStringLiteral("StartDate"), end);
        else if (!end.IsNull() && !IsAttrNull(QStringLiteral("StartDate"))
                 && DateOf(EndDate).Value < DateOf(StartDate).Value)
            SetDerivedAttrValue(QStringLiteral("StartDate"), end);
    } else if (CalendarEventIs(name, "Periodicity")) {
        const TVariant now = PeriodicityValue();
        // Equal means both Null or both the same code; the codes are read only when neither is
        // Null.
        const bool same = now.IsNull() == m_periodicityBefore.IsNull()
                          && (now.IsNull() || now.AsInteger() == m_periodicityBefore.AsInteger());
        if (same)
            return;
        // Becoming a one-time event sets the end to the start. Leaving that state clears the end,
        // which was only a copy of the start and would stop a weekly event after its first day.
        if (once)
            SetDerivedAttrValue(QStringLiteral("EndDate"), GetAttrValue(QStringLiteral("StartDate")));
        else if (!m_periodicityBefore.IsNull() && m_periodicityBefore.AsInteger() == ptOnce)
            SetDerivedAttrValue(QStringLiteral("EndDate"), TVariant::Null());
    }
}

// ---- Storage ----

QStringList TCalendarEvent::GetStoredFields(const TStoredRecordClass *cls, const IStoragePtr &storage)
{
    // The subject's template fields are selected with the event, so that DoAfterLoad can build the
    // text from the same row.
    return TVersionedObject::GetStoredFields(cls, storage)
           << GetCalendarEventSubjectRegistry().GetEventAliasMap().GetAliasedFields();
}

void TCalendarEvent::DoAfterLoad(const IReadDBObjectPtr &row)
{
    TVersionedObject::DoAfterLoad(row);
    if (m_current)
        m_current->Reload();
    // Emptied first, so that a type without a template, or a load without a row, does not keep the
    // previous text.
    m_cachedSubjectText.clear();
    const TCalendarEventSubjectRegistry &registry = GetCalendarEventSubjectRegistry();
    if (const TCalendarEventSubjectClass *cls = registry.FindByType(m_subjectType))
        if (cls->EventDisplayTemplate && row)
            m_cachedSubjectText =
                RenderCalendarSubjectText(cls->EventDisplayTemplate(), row, registry.GetEventAliasMap());
}

// Passes on the values that IsPeriodChanged and IsRangeNarrowed compare with, using the same marks
// for missing ones.
void TCalendarEvent::WriteState(TStoredRecordStateWriter &writer)
{
    TVersionedObject::WriteState(writer);
    const TVariant p = PeriodicityValue();
    writer.WriteFloat(m_loadedStart, IsAttrNull(QStringLiteral("StartDate")) ? 0 : StartDate.Value);
    writer.WriteFloat(m_loadedEnd, IsAttrNull(QStringLiteral("EndDate")) ? 0 : EndDate.Value);
    writer.WriteInteger(m_loadedPeriodicity, p.IsNull() ? NullMark : p.AsInteger());
    writer.WriteInteger(m_loadedPeriodicityDays,
                        IsAttrNull(QStringLiteral("PeriodicityDays")) ? NullMark : PeriodicityDays);
}

void TCalendarEvent::DoBeforeSave()
{
    TVersionedObject::DoBeforeSave();
    const TVariant p = PeriodicityValue();
    if (!p.IsNull() && p.AsInteger() == ptCustom && IsAttrNull(QStringLiteral("PeriodicityDays")))
        throw EFieldRequired(GetTableName(), this, QStringLiteral("PeriodicityDays"));
    // Has to run before the loaded values are written anew, since the comparison would then find
    // no difference.
    if (IsPeriodChanged() || IsRangeNarrowed())
        DeleteObsoleteReminders();
}

// Deletes this event's reminders that are not executed, and those marked deleted; executed ones
// that are not marked deleted stay. A changed period drops all of these, as their dates may no
// longer be occurrences. If only the range narrowed, just those outside it go: with the end moved
// from day 30 to 20, reminders generated for day 20 or earlier stay.
void TCalendarEvent::DeleteObsoleteReminders()
{
    QString where = QStringLiteral("CalendarEvent = :CalendarEvent");
    where = AndConditions(where, QStringLiteral("Executed = 0 OR Deleted = 1"));
    const bool narrowedOnly = !IsPeriodChanged();
    const bool withEnd = !IsAttrNull(QStringLiteral("EndDate"));
    if (narrowedOnly) {
        QString outside = QStringLiteral("GeneratedDate < :StartDate");
        if (withEnd)
            outside += QStringLiteral(" OR GeneratedDate > :EndDate");
        where = AndConditions(where, outside);
    }
    const IStoragePtr storage = ::GetStorage(Storage());
    IQueryPtr q = TCalendarRemind::StoredClass()->CreateSelectQuery(QString(), where, storage);
    q->SetParamValueByName(QStringLiteral("CalendarEvent"), Id());
    // The date parameters are set under the same conditions that put their names into the query
    // text.
    if (narrowedOnly) {
        q->SetParamValueByName(QStringLiteral("StartDate"), DateOf(StartDate));
        if (withEnd)
            q->SetParamValueByName(QStringLiteral("EndDate"), DateOf(EndDate));
    }
    auto reminders =
        TStoredRecordCollection::CreateInStorage<TStoredCollection>(storage, TCalendarRemind::CoatedClass());
    // The reminders are read into the collection, then cleared from it, and SaveAll carries the
    // deletions out in the event's own storage.
    reminders->OpenQuery(q);
    reminders->Clear();
    reminders->SaveAll();
}

// Subjects refer to their event, so they are stored only after the event itself has been.
void TCalendarEvent::DoAfterSave(bool wasNew)
{
    TVersionedObject::DoAfterSave(wasNew);
    // Deletions of an abandoned subject type first, then the current subject.
    for (const auto &c : m_subjects)
        if (c.get() != m_current)
            c->SaveAll();
    if (m_current)
        m_current->SaveAll();
}

namespace {
// The constant exists so that its initializer runs while statics are made. It registers the event
// class, names the attribute through which subjects refer to their event, and ties the event's id
// type to its stored class.
const bool CalendarEventRegistered = [] {
    const TCoatedClassRegistrar<TCalendarEvent> reg;
    GetParentedObjectRegistry().Register(TCalendarEventSubject::StaticClass(), QStringLiteral("CalendarEvent"));
    RegisterReferenceType(TypeInfoOf<pt::TCalendarEventId>(), TCalendarEvent::StoredClass());
    return true;
}();
} // namespace
